// Fuzz target for the way a string-table text becomes the text shown: escapes replaced, then
// printf-style directives formatted over typed arguments. The top bit of the first byte chooses:
//  - any text with any arguments: nothing beyond the arguments given is read (under libFuzzer the
//    address sanitizer watches them), a text without escapes or directives comes out as it went in,
//    escapes round-trip, a text given no argument keeps every directive as written, and the result
//    stays within what the widths allow;
//  - a text built from pieces whose result is known: every directive whose meaning C defines gives
//    what the C library's swprintf gives, and the text is refused exactly when a directive is invalid
//    (unknown, a width or precision beyond 1024, an 8-bit string or character) or its argument has
//    the other type.
#include "tests/support/FuzzInput.h"
#include "text/TextFormat.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr size_t kMaxField = 1024;

// Every "%%" as one '%', as a text formatted with no argument must read.
std::wstring CollapsePercents(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        out += text[i];
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%')
            ++i;
    }
    return out;
}

// The inverse of the escapes, for texts in which no backslash is followed by t, r or n: those are the
// texts the file can represent.
std::wstring Escape(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
    {
        if (c == L'\\')
            out += L"\\\\";
        else if (c == L'\t')
            out += L"\\t";
        else if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

bool Representable(const std::wstring& text)
{
    for (size_t at = text.find(L'\\'); at != std::wstring::npos; at = text.find(L'\\', at + 1))
        if (at + 1 < text.size() && (text[at + 1] == L't' || text[at + 1] == L'r' || text[at + 1] == L'n'))
            return false;
    return true;
}

// Arguments in an allocation of exactly their number, each text in one of its own, so that a read past
// either is a sanitizer report.
struct Arguments
{
    std::vector<std::unique_ptr<std::wstring>> texts;
    std::vector<CFormatArg> list;
    size_t longest = 6; // "(null)"

    void AddText(std::wstring text, bool null)
    {
        texts.push_back(std::make_unique<std::wstring>(std::move(text)));
        longest = std::max(longest, texts.back()->size());
        list.push_back(null ? CFormatArg(static_cast<const wchar_t*>(nullptr)) : CFormatArg(*texts.back()));
    }
    void AddValue(int value) { list.push_back(CFormatArg(value)); }
    std::vector<CFormatArg> Exact() const { return std::vector<CFormatArg>(list.begin(), list.end()); }
};

void CheckAnyText(std::uint8_t plan, FuzzInput& in)
{
    Arguments args;
    const int count = plan & 3;
    for (int i = 0; i < count; ++i)
    {
        if (plan >> (2 + i) & 1)
        {
            const std::uint8_t length = in.Byte();
            args.AddText(in.Text(length % 64), length == 0xFF);
        }
        else
            args.AddValue(static_cast<int>(in.Word32()));
    }
    const std::vector<CFormatArg> exact = args.Exact();
    const std::wstring raw = in.Rest();
    const std::wstring text = UnescapeText(raw);

    const bool plain = raw.find_first_of(L"\\%") == std::wstring::npos;
    Require(!plain || FormatTableText(raw, exact) == raw,
            "a text without escapes or directives stays as it is");
    Require(raw.find(L'\\') != std::wstring::npos || text == raw,
            "a text without backslashes is not unescaped");
    Require(text.size() <= raw.size(), "unescaping never lengthens a text");
    Require(!Representable(raw) || UnescapeText(Escape(raw)) == raw, "escaping and unescaping round-trip");

    const std::wstring bare = FormatTableText(raw, {});
    Require(bare == text || bare == CollapsePercents(text),
            "without arguments every directive stays as written");

    const std::wstring formatted = FormatTableText(raw, exact);
    Require(formatted.size() <= text.size() + exact.size() * (kMaxField + 2 + args.longest),
            "a directive gives at most its width, precision or argument");
}

// One directive of a built text, with what its argument and C's swprintf make of it.
struct Piece
{
    std::wstring written;  // as it stands in the text
    std::wstring standard; // the same in C's spelling, for swprintf
    wchar_t conversion = 0;
    bool parses = true;  // false: invalid whatever the arguments
    bool defined = true; // false: C leaves the result open, so it is not compared
    bool narrow = false;
    bool unsignedSign = false;      // '+' or blank on an unsigned conversion, where they mean nothing
    bool alternateNoDigits = false; // %#o with a precision of 0
};

// A decimal field from a choice of 1 to 255: mostly small, sometimes around the 1024 limit, and
// sometimes a digit of another script, which printf does not read as a digit.
std::wstring Field(std::uint8_t choice, FuzzInput& in, bool& parses)
{
    static const wchar_t kOtherDigits[] = {0x00B2, 0x00B3, 0x00B9, 0x0660, 0x06F5, 0x0967, 0xFF15};
    if (choice == 0xFF)
    {
        parses = false;
        return std::wstring(1, kOtherDigits[in.Byte() % std::size(kOtherDigits)]);
    }
    if (choice >= 200)
    {
        const size_t value = 1000 + (choice - 200);
        parses = parses && value <= kMaxField;
        return std::to_wstring(value);
    }
    return std::to_wstring(choice % 40);
}

Piece BuildDirective(FuzzInput& in)
{
    Piece p;
    const std::uint8_t flagBits = in.Byte();
    const std::uint8_t width = in.Byte();
    const std::uint8_t precision = in.Byte();
    const std::uint8_t length = in.Byte() % 4;
    p.conversion = L"diuxXocs"[in.Byte() % 8];
    const bool integer = p.conversion != L'c' && p.conversion != L's';

    std::wstring flags;
    const wchar_t* order = L"-+ #0";
    for (int i = 0; i < 5; ++i)
    {
        const int bit = (i + flagBits / 32) % 5;
        if (flagBits >> bit & 1)
            flags += order[bit];
    }
    // C leaves '#' open except for x, X and o, and '0' and '+' and blank for characters and strings.
    for (wchar_t flag : flags)
        if ((flag == L'#' && p.conversion != L'x' && p.conversion != L'X' && p.conversion != L'o') ||
            (!integer && flag != L'-'))
            p.defined = false;
    p.unsignedSign = integer && p.conversion != L'd' && p.conversion != L'i' &&
                     flags.find_first_of(L"+ ") != std::wstring::npos;

    std::wstring fields;
    if (width != 0)
        fields += Field(width, in, p.parses);
    if (precision != 0)
    {
        const std::wstring digits = precision == 1 ? L"" : Field(precision, in, p.parses);
        fields += L'.' + digits;
        p.alternateNoDigits = p.conversion == L'o' && flags.find(L'#') != std::wstring::npos &&
                              (digits.empty() || digits == L"0");
        p.defined = p.defined && p.conversion != L'c';
    }
    static const wchar_t* kLengths[] = {L"", L"h", L"l", L"ll"};
    // The arguments are 32-bit values whatever the length letter says, so C's spelling drops l and ll;
    // h narrows an integer, and names an 8-bit string or character, which the formatter refuses.
    p.narrow = length == 1;
    if (p.narrow && !integer)
        p.parses = false;
    p.written = L"%" + flags + fields + kLengths[length] + p.conversion;
    p.standard = L"%" + flags + fields + (length == 1 ? L"h" : L"") + (integer ? L"" : L"l") + p.conversion;
    return p;
}

// Where mingw's swprintf departs from C, the Windows build cannot compare; glibc's follows C here.
bool ReferenceDeparts(const Piece& p, const CFormatArg& arg)
{
#ifdef _WIN32
    const unsigned value =
        p.narrow ? static_cast<unsigned short>(arg.Value()) : static_cast<unsigned>(arg.Value());
    return p.unsignedSign                          // it adds the blank
           || (p.conversion == L'c' && value == 0) // it pads for a null character but leaves it out
           || (p.alternateNoDigits && value == 0); // it prints nothing, where C prints "0"
#else
    (void)p;
    (void)arg;
    return false;
#endif
}

std::wstring Standard(const Piece& p, const CFormatArg& arg)
{
    wchar_t buffer[4 * kMaxField];
    int n = -1;
    if (p.conversion == L's')
        n = std::swprintf(buffer, std::size(buffer), p.standard.c_str(), arg.Text());
    else if (p.conversion == L'c')
        n = std::swprintf(buffer, std::size(buffer), p.standard.c_str(), static_cast<wint_t>(arg.Value()));
    else if (p.conversion == L'd' || p.conversion == L'i')
        n = std::swprintf(buffer, std::size(buffer), p.standard.c_str(), static_cast<int>(arg.Value()));
    else
        n = std::swprintf(buffer, std::size(buffer), p.standard.c_str(), static_cast<unsigned>(arg.Value()));
    Require(n >= 0, "swprintf formats every directive built here");
    return std::wstring(buffer, static_cast<size_t>(n));
}

void CheckAgainstPrintf(FuzzInput& in)
{
    Arguments args;
    std::wstring format, expected;
    bool valid = true, comparable = true, argumentsLeft = true;
    for (int pieces = 0; pieces < 16 && !in.Empty(); ++pieces)
    {
        if (in.Byte() % 4 == 0)
        {
            for (wchar_t c : in.Text(in.Byte() % 16))
            {
                format += c == L'%' ? L"%%" : std::wstring(1, c);
                expected += c;
            }
            continue;
        }
        const Piece p = BuildDirective(in);
        format += p.written;
        valid = valid && p.parses;
        const std::uint8_t given = in.Byte();
        argumentsLeft = argumentsLeft && given != 0xFE;
        if (!argumentsLeft)
        {
            expected += p.written; // past the last argument a directive stays as written
            continue;
        }
        // 0xFF gives an argument of the other type.
        const bool text = (p.conversion == L's') != (given == 0xFF);
        valid = valid && given != 0xFF;
        if (text)
        {
            std::wstring value = in.Text(in.Byte() % 48);
            for (wchar_t& c : value)
                c = c == 0 ? L'z' : c;
            args.AddText(std::move(value), false);
        }
        else
            args.AddValue(static_cast<int>(p.conversion == L'c' ? in.Word32() & 0xFFFF : in.Word32()));
        comparable = comparable && p.defined && (!valid || !ReferenceDeparts(p, args.list.back()));
        if (valid && comparable)
            expected += Standard(p, args.list.back());
    }

    const std::vector<CFormatArg> exact = args.Exact();
    std::wstring out;
    const bool formatted = FormatText(format, exact, out);
    if (formatted != valid || (valid && comparable && out != expected))
    {
        PrintText("text", format);
        PrintText("formatted", out);
        PrintText(valid ? "expected" : "expected a refusal", expected);
    }
    Require(formatted == valid, "a text is refused exactly when a directive is invalid");
    Require(!valid || !comparable || out == expected, "each directive formats as swprintf does");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t plan = in.Byte();
    if (plan & 0x80)
        CheckAgainstPrintf(in);
    else
        CheckAnyText(plan, in);
    return 0;
}
