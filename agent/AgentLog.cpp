/*
 * Finds the log beside the running executable and appends stamped UTF-8 lines to it. Before each
 * write, a file of kMaxLogBytes or more is renamed to "<name>.old". Each append opens the file
 * anew, and a failure to open only drops that line.
 */
#include "AgentLog.h"
#include "framework/Handles.h"

#include <windows.h>
#include <cstdio>

namespace agent
{
std::wstring DefaultLogFile()
{
    wchar_t path[MAX_PATH]{};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the name was cut short, so the folder counts as unknown.
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring file(path, length);
    const size_t slash = file.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1) + L"OrvStartupAgent.log";
}

void AppendLog(const std::wstring& logFile, const std::wstring& text)
{
    if (logFile.empty())
        return;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    // The size is checked before writing, so a file may pass kMaxLogBytes by one line; the next
    // append moves it aside.
    if (::GetFileAttributesExW(logFile.c_str(), GetFileExInfoStandard, &attributes) &&
        (attributes.nFileSizeHigh != 0 || attributes.nFileSizeLow >= kMaxLogBytes))
        ::MoveFileExW(logFile.c_str(), (logFile + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);

    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    wchar_t stamp[32]{};
    std::swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    std::wstring line = stamp;
    for (wchar_t c : text)
        line += c < L' ' ? L'?' : c;
    line += L"\r\n";
    // Three UTF-8 bytes per UTF-16 unit is always enough: a surrogate pair takes two units and
    // four bytes.
    std::string utf8(line.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, line.c_str(),
                                                          static_cast<int>(line.size()), utf8.data(),
                                                          static_cast<int>(utf8.size()), nullptr, nullptr)));
    KernelHandle file(::CreateFileW(logFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    DWORD written = 0;
    ::WriteFile(file.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}
} // namespace agent
