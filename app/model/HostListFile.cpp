#include "model/HostListFile.h"
#include "framework/Handles.h"
#include "framework/SecurityAttributes.h"

#include <algorithm>

const wchar_t kHostListAccess[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

namespace
{
bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at < bytes.size())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, chunk, &written, nullptr) || written == 0)
            return false;
        at += written;
    }
    return ::FlushFileBuffers(file) != 0;
}

// Gives an existing file the descriptor's access list; the descriptor is marked protected, so nothing
// that the folder passes on widens it.
bool Restrict(const std::wstring& path, PSECURITY_DESCRIPTOR descriptor)
{
    return ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
}
} // namespace

CHostListFile::ReadResult CHostListFile::Read(std::vector<HostListRecord>& records)
{
    records.clear();
    m_bKeepUnreadFile = true;
    KernelHandle file(::CreateFileW(m_strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        {
            m_bKeepUnreadFile = false;
            return ReadResult::Missing;
        }
        return ReadResult::Failed;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > kHostListReadLimit)
        return ReadResult::Failed;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t at = 0;
    while (at < bytes.size())
    {
        DWORD read = 0;
        if (!::ReadFile(file.get(), bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &read, nullptr))
            return ReadResult::Failed;
        if (read == 0)
            break; // the file shrank since its size was taken: what is there is the file
        at += read;
    }
    bytes.resize(at);
    records = ReadHostList(bytes);
    m_bKeepUnreadFile = false;
    return ReadResult::Loaded;
}

BOOL CHostListFile::Write(const std::vector<HostListRecord>& records)
{
    if (m_bKeepUnreadFile)
        return FALSE;
    CSddlAttributes access(kHostListAccess);
    if (!access.get())
        return FALSE; // never write the passwords under the folder's access list

    // A temporary file left by an earlier failure goes first, so the new one is created with our
    // access list rather than inheriting whatever the old one had.
    const std::wstring temporary = GetTemporaryPath();
    ::DeleteFileW(temporary.c_str());
    KernelHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, access.get(), CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return FALSE;
    const bool written = WriteAll(file.get(), WriteHostList(records));
    file.reset();

    bool replaced = false;
    if (written)
    {
        // The replace keeps the replaced file's access list, which an older version may have left open.
        Restrict(m_strPath, access.descriptor());
        replaced = ::ReplaceFileW(m_strPath.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr) != 0;
        // No old file, or one the replace removed before it failed: the new one takes its name; an
        // old file that is still there is never overwritten this way.
        if (!replaced && !Exists(m_strPath))
            replaced = ::MoveFileExW(temporary.c_str(), m_strPath.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (replaced)
            Restrict(m_strPath, access.descriptor());
    }
    // The temporary file goes unless it is the only (and whole) copy of the list.
    if (!replaced && (!written || Exists(m_strPath)))
        ::DeleteFileW(temporary.c_str());
    return replaced ? TRUE : FALSE;
}
