#pragma once
// How a text from the string-table file becomes the text shown: its escapes replaced, then formatted
// printf-style over arguments whose types are known. The text decides which directives it holds, so
// no directive may read an argument the caller did not give or read one as another type: the
// arguments are typed values, never a C variadic list. Portable: no Windows headers.
#include <span>
#include <string>

// One argument: an integer or a wide string.
class CFormatArg
{
public:
    CFormatArg(int value) : m_bText(false), m_nValue(value) {}
    CFormatArg(long value) : m_bText(false), m_nValue(value) {}
    CFormatArg(unsigned int value) : m_bText(false), m_nValue(static_cast<long long>(value)) {}
    CFormatArg(unsigned long value) : m_bText(false), m_nValue(static_cast<long long>(value)) {}
    CFormatArg(const wchar_t* text) : m_bText(true), m_pszText(text) {}
    CFormatArg(const std::wstring& text) : m_bText(true), m_pszText(text.c_str()) {}

    bool IsText() const { return m_bText; }
    long long Value() const { return m_nValue; }
    const wchar_t* Text() const { return m_pszText; }

private:
    bool m_bText;
    long long m_nValue = 0;
    const wchar_t* m_pszText = nullptr;
};

// Formats with the wide rules: %s a wide string, %d/%i/%u/%x/%X/%o/%c an integer, %% a percent sign;
// flags (- + blank # 0), a width and a precision in ASCII digits, and the length letters h (the value
// as a short), l and ll (the 32-bit value, as every argument is). A directive past the last argument
// stays in the result as written. Returns false, leaving `out` unspecified, on an invalid directive:
// an unknown or incomplete one, %hs or %hc (8-bit text), or one whose argument has the other type.
bool FormatText(const std::wstring& format, std::span<const CFormatArg> args, std::wstring& out);

// Replaces, one after the other over the whole text: two backslashes by one, then backslash t, r and n
// by tab, carriage return and line feed. So two backslashes followed by n end up as a line feed.
std::wstring UnescapeText(std::wstring text);

// The text as shown: unescaped, then formatted with the arguments; the unescaped text as it stands when
// a directive is invalid.
std::wstring FormatTableText(const std::wstring& raw, std::span<const CFormatArg> args);
