#pragma once
// A folder of its own that stands in for the executable's folder (through the seam) while it lives,
// so what the application keeps beside itself (the host list file) is never shared between tests. It
// starts with a copy of the string table beside the test, and goes with everything in it.
#include "shell/Seams.h"
#include "tests/support/TestFolder.h"

#include <windows.h>

#include <string>

class ScratchAppFolder
{
public:
    ScratchAppFolder()
    {
        static LONG counter = 0;
        m_strFolder = TestExecutableFolder() + L"scratch-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(::InterlockedIncrement(&counter));
        ::CreateDirectoryW(m_strFolder.c_str(), nullptr);
        ::CopyFileW((TestExecutableFolder() + L"BrevantKestrane.StringTable").c_str(),
                    (m_strFolder + L"\\BrevantKestrane.StringTable").c_str(), FALSE);
        s_folder = m_strFolder;
        g_pfnExecutableFolder = [] { return s_folder; };
    }
    ~ScratchAppFolder()
    {
        g_pfnExecutableFolder = &ExecutableFolder;
        Remove(m_strFolder);
    }
    ScratchAppFolder(const ScratchAppFolder&) = delete;
    ScratchAppFolder& operator=(const ScratchAppFolder&) = delete;

    // Without a trailing backslash, as the seam answers.
    const std::wstring& Path() const { return m_strFolder; }
    std::wstring File(const wchar_t* name) const { return m_strFolder + L"\\" + name; }

private:
    static void Remove(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(path);
                else
                {
                    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileW(path.c_str());
                }
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
    }

    static inline std::wstring s_folder;
    std::wstring m_strFolder;
};
