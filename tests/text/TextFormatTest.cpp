#include "text/TextFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FormatCase
{
    const wchar_t* format;
    std::vector<CFormatArg> args;
    bool valid;
    const wchar_t* expected; // when valid
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << testing::PrintToString(std::wstring(c.format));
}

class TextFormatTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P(TextFormatTest, FormatsOnlyWithTheArgumentsGiven)
{
    const FormatCase& c = GetParam();
    std::wstring out;
    ASSERT_EQ(FormatText(c.format, c.args, out), c.valid) << c.format;
    if (c.valid)
        EXPECT_EQ(out, c.expected) << c.format;
}

const std::wstring kName = L"Gate";

INSTANTIATE_TEST_SUITE_P(
    Directives, TextFormatTest,
    testing::Values(
        FormatCase{L"plain", {}, true, L"plain"}, FormatCase{L"100%% sure", {}, true, L"100% sure"},
        FormatCase{L"Remove %s?", {kName}, true, L"Remove Gate?"},
        FormatCase{L"from %d to %d", {1, 65535}, true, L"from 1 to 65535"},
        FormatCase{L"%ls|%-6s|%6s|%.2s", {L"a", L"bc", L"de", L"xyz"}, true, L"a|bc    |    de|xy"},
        FormatCase{L"%05d|%-4d|%+d|% d|%i", {-42, 7, 3, 3, -1}, true, L"-0042|7   |+3| 3|-1"},
        FormatCase{L"%x|%X|%#x|%o|%u|%c", {255, 255, 255, 8, -1, 65}, true, L"ff|FF|0xff|10|4294967295|A"},
        FormatCase{L"%ld %lld %hd", {1, 2, 3}, true, L"1 2 3"},
        // h formats the value as a short, as printf does.
        FormatCase{
            L"%hd|%hu|%hx|%.0hd|%.0d", {70000, -1, 0x12345, 65536, 65536}, true, L"4464|65535|2345||65536"},
        FormatCase{L"%#o|%#o|%#.0o|%#.3o", {0, 8, 0, 8}, true, L"0|010|0|010"},
        FormatCase{L"%s", {static_cast<const wchar_t*>(nullptr)}, true, L"(null)"},
        // More directives than arguments: the rest stay as written, nothing is read.
        FormatCase{L"%s and %s, %d", {kName}, true, L"Gate and %s, %d"},
        FormatCase{L"%d%%", {}, true, L"%d%"},
        // Invalid: unknown, incomplete, pointer-writing, or an argument of the other type.
        FormatCase{L"50%", {}, false, nullptr}, FormatCase{L"%q", {1}, false, nullptr},
        FormatCase{L"%n", {1}, false, nullptr}, FormatCase{L"%p", {1}, false, nullptr},
        FormatCase{L"%*d", {1, 2}, false, nullptr}, FormatCase{L"%1$s", {kName}, false, nullptr},
        FormatCase{L"%hs", {kName}, false, nullptr}, FormatCase{L"%hc", {65}, false, nullptr},
        FormatCase{L"%d", {kName}, false, nullptr}, FormatCase{L"%s", {7}, false, nullptr},
        FormatCase{L"%99999999d", {1}, false, nullptr},
        // Widths and precisions are ASCII digits: a superscript is no digit, whatever iswdigit says.
        FormatCase{L"%²d", {5}, false, nullptr}, FormatCase{L"%5.¹d", {5}, false, nullptr}));
} // namespace
