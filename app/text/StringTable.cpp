/*
 * Looks up user-visible texts in an INI-style file beside the executable through the Windows
 * profile functions. Each constructed table becomes the current one, linked to the one it replaced
 * through m_pPrevious. The constructor maps the system language id to a two-letter language and
 * reads that language's right-to-left flag. The static helpers read text from the current table
 * and pass it to FormatTableText with the caller's arguments.
 */
#include "text/StringTable.h"
#include "framework/Wnd.h"
#include "shell/Seams.h"

#include <cwchar>

namespace
{
CStringTable* g_current = nullptr;

const wchar_t kFileName[] = L"BrevantKestrane.StringTable";
const wchar_t kLanguageSection[] = L"LANGUAGE";
const wchar_t kFallbackLanguage[] = L"EN";
// A text longer than this arrives cut to one character less.
constexpr DWORD kTextBuffer = 1024;

std::wstring ReadProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, DWORD size,
                               const std::wstring& file)
{
    std::wstring value(size, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section, key, fallback, value.data(), size, file.c_str());
    // The call returns the number of characters copied without the terminator, so this trims the
    // unused part of the buffer.
    value.resize(length);
    return value;
}
} // namespace

CStringTable::CStringTable() : m_strLanguage(kFallbackLanguage), m_pPrevious(g_current)
{
    g_current = this;
    // Without the executable's folder there is no file to read; a path relative to nothing would
    // make the profile functions look elsewhere.
    const std::wstring folder = g_pfnExecutableFolder();
    if (folder.empty())
        return;
    m_strFilePath = folder + L"\\" + kFileName;

    wchar_t languageId[8];
    // The entry name is the id as four lowercase hex digits, e.g. id 1033 gives "0x0409"; a 16-bit
    // id plus "0x" and the terminator always fits the 8 characters.
    std::swprintf(languageId, 8, L"0x%04x", static_cast<unsigned>(g_pfnSystemLanguage()));
    m_strLanguage =
        ReadProfileString(kLanguageSection, languageId, kFallbackLanguage, MAX_PATH, m_strFilePath);
    // Only two characters are kept; they name the entry for each text and for the right-to-left
    // flag.
    if (m_strLanguage.size() > 2)
        m_strLanguage.resize(2);
    m_nRightToLeft = static_cast<int>(
        ::GetPrivateProfileIntW(kLanguageSection, m_strLanguage.c_str(), 0, m_strFilePath.c_str()));
}

CStringTable::~CStringTable()
{
    // Hands the current role back to the previous table, but only while this table is still the
    // current one.
    if (g_current == this)
        g_current = m_pPrevious;
}

CStringTable* CStringTable::Current()
{
    return g_current;
}

std::wstring CStringTable::ReadText(LPCWSTR key) const
{
    if (!key || m_strFilePath.empty())
        return {};
    // The key names the section and the language names the entry; an empty result, whether missing
    // or written empty, falls back to the English entry.
    std::wstring text = ReadProfileString(key, m_strLanguage.c_str(), L"", kTextBuffer, m_strFilePath);
    if (text.empty())
        text = ReadProfileString(key, kFallbackLanguage, L"", kTextBuffer, m_strFilePath);
    return text;
}

std::wstring CStringTable::FormatArgs(LPCWSTR key, std::span<const CFormatArg> args)
{
    const CStringTable* table = Current();
    return table ? FormatTableText(table->ReadText(key), args) : std::wstring();
}

void CStringTable::SetDlgItemTextArgs(HWND dialog, int id, LPCWSTR key, std::span<const CFormatArg> args)
{
    if (!dialog)
        return;
    ::SetDlgItemTextW(dialog, id, FormatArgs(key, args).c_str());
}

BOOL CStringTable::IsRightToLeft()
{
    const CStringTable* table = Current();
    return table && table->m_nRightToLeft > 0;
}

HWND CStringTable::DialogHandle(CWnd* dialog)
{
    return dialog ? dialog->m_hWnd : nullptr;
}
