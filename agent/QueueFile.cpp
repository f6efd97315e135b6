/*
 * Opens the queue file once, keeps the handle only if it refers to a plain file at the very path
 * given, and does all reading and rewriting through it. The constructor's checks run in order, and
 * the first that fails sets the reason and leaves m_file empty. Read and Replace expect a valid
 * object.
 */
#include "QueueFile.h"

#include <cwctype>
#include <vector>

namespace agent
{
namespace
{
// The full long form of `path`, in the shape GetFinalPathNameByHandleW gives, without its "\\?\".
std::wstring LongFullPath(const std::wstring& path)
{
    // 32768 wide characters is the longest extended path, so one call with this buffer suffices.
    std::vector<wchar_t> full(32768);
    if (!::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr))
        return {};
    std::vector<wchar_t> longer(32768);
    const DWORD length = ::GetLongPathNameW(full.data(), longer.data(), static_cast<DWORD>(longer.size()));
    return length && length < longer.size() ? std::wstring(longer.data(), length) : std::wstring(full.data());
}

std::wstring FinalPath(HANDLE file)
{
    std::vector<wchar_t> path(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (!length || length >= path.size())
        return {};
    std::wstring final(path.data(), length);
    // VOLUME_NAME_DOS results start with "\\?\"; dropping it gives the form LongFullPath returns.
    if (final.compare(0, 4, L"\\\\?\\") == 0)
        final.erase(0, 4);
    return final;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    // Case is folded per character with towupper; an empty path never matches, so a failed lookup
    // rejects the file.
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}
} // namespace

QueueFile::QueueFile(const std::wstring& path, std::wstring& why)
{
    // Without following a link at the end of the path, and with no sharing of delete or rename, so the
    // checked file stays the one at this path for the whole pass.
    KernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
    {
        const DWORD error = ::GetLastError();
        // A missing file or folder only means nothing was queued, so no reason is given and the
        // caller logs nothing.
        why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                  ? std::wstring()
                  : L"cannot be opened (error " + std::to_wstring(error) + L")";
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info))
        why = L"cannot be examined";
    else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        why = L"is a link or a folder";
    else if (info.nNumberOfLinks != 1)
        why = L"has " + std::to_wstring(info.nNumberOfLinks) + L" names (a hard link)";
    else if (!SamePath(FinalPath(file.get()), LongFullPath(path)))
        why = L"is reached through a link, at \"" + FinalPath(file.get()) + L"\"";
    else
        m_file = std::move(file);
}

std::string QueueFile::Read()
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_file.get(), &size) || size.QuadPart > kMaxBytes)
        return {};
    // The pointer is moved to the start below so the read begins at byte 0 whatever was done with
    // the handle before.
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ::SetFilePointer(m_file.get(), 0, nullptr, FILE_BEGIN);
    if (!content.empty() &&
        !::ReadFile(m_file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
        return {};
    content.resize(read);
    return content;
}

bool QueueFile::Replace(const std::string& content)
{
    DWORD written = 0;
    // SetEndOfFile cuts off any old content past the new, and FlushFileBuffers writes the result
    // through before the caller releases its mutex.
    return ::SetFilePointer(m_file.get(), 0, nullptr, FILE_BEGIN) == 0 &&
           (content.empty() || (::WriteFile(m_file.get(), content.data(), static_cast<DWORD>(content.size()),
                                            &written, nullptr) &&
                                written == content.size())) &&
           ::SetEndOfFile(m_file.get()) && ::FlushFileBuffers(m_file.get());
}
} // namespace agent
