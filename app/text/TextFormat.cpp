/*
 * Implements a small printf-like formatter and the backslash unescaping for string-table texts.
 * FormatText copies literal text and turns %% into %. For each other directive, ParseDirective
 * fills a Directive with flags, width, precision and size, and FormatInteger, FormatString or Pad
 * then render the next argument. A malformed directive, or an argument of the wrong kind, fails
 * the whole format, and FormatTableText then returns the unescaped text unformatted.
 */
#include "text/TextFormat.h"

#include <string_view>

namespace
{
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    // The next search starts after the inserted text, so a replacement is never rescanned; e.g.
    // replacing two backslashes by one in four backslashes leaves two.
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Widths and precisions beyond this are refused rather than allowed to build huge texts.
constexpr int kMaxField = 1024;

struct Directive
{
    bool leftAlign = false, plus = false, blank = false, alternate = false, zeroPad = false;
    int width = -1;
    int precision = -1;
    bool narrow = false; // h: the value is a short
    wchar_t conversion = 0;
};

// printf reads widths and precisions in ASCII digits only. The C library's iswdigit also accepts other
// scripts' digits and superscripts, which would turn "%²d" into a width of 130.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads a decimal field; false when it is longer than kMaxField allows.
bool ReadNumber(const std::wstring& text, size_t& pos, int& value)
{
    value = 0;
    while (pos < text.size() && IsDigit(text[pos]))
    {
        value = value * 10 + (text[pos++] - L'0');
        // The check runs after every digit, so value stays below 10*1024+10 and cannot overflow;
        // e.g. 1025 is refused at its final digit.
        if (value > kMaxField)
            return false;
    }
    return true;
}

// Parses the directive after its '%' at `pos`; on success `pos` is past its conversion letter.
bool ParseDirective(const std::wstring& text, size_t& pos, Directive& d)
{
    // Flags may repeat and come in any order; a leading 0 counts as a flag, so "%05d" gives
    // zeroPad and a width of 5.
    for (; pos < text.size(); ++pos)
    {
        const wchar_t c = text[pos];
        if (c == L'-')
            d.leftAlign = true;
        else if (c == L'+')
            d.plus = true;
        else if (c == L' ')
            d.blank = true;
        else if (c == L'#')
            d.alternate = true;
        else if (c == L'0')
            d.zeroPad = true;
        else
            break;
    }
    if (pos < text.size() && IsDigit(text[pos]) && !ReadNumber(text, pos, d.width))
        return false;
    if (pos < text.size() && text[pos] == L'.')
    {
        ++pos;
        // A '.' with no digits after it reads as a precision of 0.
        if (!ReadNumber(text, pos, d.precision))
            return false;
    }
    if (pos < text.size() && text[pos] == L'h')
    {
        d.narrow = true;
        ++pos;
    }
    else if (pos < text.size() && text[pos] == L'l')
    {
        // The l and ll prefixes are accepted but ignored; values are still taken as 32 bits.
        ++pos;
        if (pos < text.size() && text[pos] == L'l')
            ++pos;
    }
    // A directive cut off by the end of the text is invalid.
    if (pos >= text.size())
        return false;
    d.conversion = text[pos++];
    switch (d.conversion)
    {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
        return true;
    case L'c':
    case L's':
        return !d.narrow; // %hc and %hs name 8-bit text, which no caller passes
    default:
        return false;
    }
}

std::wstring Digits(unsigned long long value, unsigned base, bool upper)
{
    const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring text;
    do
    {
        // Digits are prepended from the least significant; the do-while yields "0" for zero.
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::wstring Pad(std::wstring body, const Directive& d, size_t signLength, bool zeroAllowed)
{
    if (d.width < 0 || body.size() >= static_cast<size_t>(d.width))
        return body;
    const size_t fill = static_cast<size_t>(d.width) - body.size();
    if (d.leftAlign)
        return body + std::wstring(fill, L' ');
    if (d.zeroPad && zeroAllowed)
        return body.insert(signLength, fill, L'0');
    return std::wstring(fill, L' ') + body;
}

std::wstring FormatInteger(long long value, const Directive& d)
{
    std::wstring sign;
    std::wstring digits;
    if (d.conversion == L'd' || d.conversion == L'i')
    {
        // Only the low 32 or 16 bits count; e.g. %hd of 40000 prints -25536.
        const int v = d.narrow ? static_cast<short>(value) : static_cast<int>(value);
        if (v < 0)
            sign = L"-";
        else if (d.plus)
            sign = L"+";
        else if (d.blank)
            sign = L" ";
        digits =
            Digits(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), 10,
                   false);
    }
    else
    {
        const unsigned v = d.narrow ? static_cast<unsigned short>(value) : static_cast<unsigned>(value);
        const unsigned base = d.conversion == L'o' ? 8 : d.conversion == L'u' ? 10 : 16;
        digits = Digits(v, base, d.conversion == L'X');
        if (d.alternate && v != 0 && base == 16)
            sign = d.conversion == L'X' ? L"0X" : L"0x";
    }
    // A precision of 0 prints nothing for the value 0 as it is formatted (a short of 65536 too).
    if (d.precision == 0 && digits == L"0")
        digits.clear();
    else if (d.precision > 0 && digits.size() < static_cast<size_t>(d.precision))
        digits.insert(0, static_cast<size_t>(d.precision) - digits.size(), L'0');
    // The alternate octal form only makes sure the number starts with a zero.
    if (d.alternate && d.conversion == L'o' && (digits.empty() || digits[0] != L'0'))
        digits.insert(0, L"0");
    // Any precision disables zero padding, so the width is filled with blanks.
    return Pad(sign + digits, d, sign.size(), d.precision < 0);
}

std::wstring FormatString(const wchar_t* text, const Directive& d)
{
    std::wstring body = text ? text : L"(null)";
    // A precision limits how many characters of the text are kept.
    if (d.precision >= 0 && body.size() > static_cast<size_t>(d.precision))
        body.resize(static_cast<size_t>(d.precision));
    return Pad(body, d, 0, false);
}
} // namespace

bool FormatText(const std::wstring& format, std::span<const CFormatArg> args, std::wstring& out)
{
    out.clear();
    size_t next = 0;
    size_t pos = 0;
    while (pos < format.size())
    {
        const size_t percent = format.find(L'%', pos);
        out.append(format, pos, percent == std::wstring::npos ? std::wstring::npos : percent - pos);
        if (percent == std::wstring::npos)
            break;
        pos = percent + 1;
        if (pos < format.size() && format[pos] == L'%')
        {
            out += L'%';
            ++pos;
            continue;
        }
        Directive d;
        if (!ParseDirective(format, pos, d))
            return false;
        if (next >= args.size())
        {
            // With no argument left, the directive is copied as written, from its '%' through its
            // conversion letter.
            out.append(format, percent, pos - percent);
            continue;
        }
        const CFormatArg& arg = args[next++];
        // Text arguments fit only %s; numeric ones fit every other conversion, %c included.
        if (arg.IsText() != (d.conversion == L's'))
            return false;
        if (d.conversion == L's')
            out += FormatString(arg.Text(), d);
        else if (d.conversion == L'c')
            out += Pad(std::wstring(1, static_cast<wchar_t>(arg.Value())), d, 0, false);
        else
            out += FormatInteger(arg.Value(), d);
    }
    return true;
}

std::wstring UnescapeText(std::wstring text)
{
    // Doubled backslashes are collapsed first, so a written backslash pair followed by n becomes a
    // newline rather than a backslash and an n.
    ReplaceAll(text, L"\\\\", L"\\");
    ReplaceAll(text, L"\\t", L"\t");
    ReplaceAll(text, L"\\r", L"\r");
    ReplaceAll(text, L"\\n", L"\n");
    return text;
}

std::wstring FormatTableText(const std::wstring& raw, std::span<const CFormatArg> args)
{
    const std::wstring text = UnescapeText(raw);
    std::wstring formatted;
    // A failed format falls back to the unescaped text, with its directives left as written.
    return FormatText(text, args, formatted) ? formatted : text;
}
