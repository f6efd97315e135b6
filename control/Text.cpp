/*
 * Converts between UTF-16 and UTF-8 with the Win32 code-page functions, each in two passes: one to
 * measure the output, one to fill a buffer of exactly that size.
 */
#include "control/Text.h"

#include <windows.h>

namespace vozadora
{

// Unpaired surrogates become U+FFFD, so whatever a caller passes, the wire gets valid UTF-8.
std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // If the conversion fails, n is 0 and the result is empty.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

BSTR BstrFromUtf8(std::string_view text)
{
    const int size = static_cast<int>(text.size());
    // Empty text still yields an allocated, zero-length BSTR rather than null, so null means only
    // that allocation failed.
    const int n = size ? ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0) : 0;
    BSTR out = ::SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (out && n)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out, n);
    return out;
}

} // namespace vozadora
