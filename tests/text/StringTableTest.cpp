/*
 * Tests CStringTable against a fixture table written into a fresh temporary folder, and against
 * the shipped table copied beside the test executable. Each fixture case writes the file in a
 * chosen encoding (or not at all) and points the executable-folder and system-language seams at it
 * through SeamOverride. Only then does it build a CStringTable, so the table sees the overridden
 * folder and language. The parameterised cases cover language choice, the right-to-left flag,
 * escapes, argument formatting and cutting long values. The plain tests cover SetDlgItemText, the
 * state with no table alive, and whether the shipped file has every key in every language it
 * lists.
 */
#include "shell/Seams.h"
#include "text/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace
{
// The seams point at a fixture folder and a chosen system language for as long as this lives.
class SeamOverride
{
public:
    // The lambdas capture nothing, so they can convert to the seams' function pointers; the values
    // they return therefore live in static members shared by every override, and only one override
    // should be alive at a time.
    SeamOverride(std::wstring folder, LANGID language)
    {
        s_folder = std::move(folder);
        s_language = language;
        g_pfnExecutableFolder = [] { return s_folder; };
        g_pfnSystemLanguage = [] { return s_language; };
    }
    // Puts the real functions back but leaves the static values as they are; nothing reads them
    // once the seams stop pointing at the lambdas.
    ~SeamOverride()
    {
        g_pfnExecutableFolder = &ExecutableFolder;
        g_pfnSystemLanguage = &SystemDefaultLanguage;
    }

private:
    static inline std::wstring s_folder;
    static inline LANGID s_language = 0;
};

enum class Encoding
{
    Utf16,
    Ansi,
    Absent
};

// Two calls: the first, with no buffer, returns the byte count, and the second fills a string of
// exactly that size; characters the active code page lacks come out as its default character.
std::string ToAnsi(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

// Same two-call pattern in the other direction, decoding with the active code page.
std::wstring FromAnsi(const std::string& bytes)
{
    const int size =
        ::MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// A fresh, empty folder per fixture, removed afterwards: no file of an earlier case can answer.
class FixtureFolder
{
public:
    // The process id and the performance counter together give each fixture a folder name no other
    // fixture in this or another test process uses.
    FixtureFolder()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        m_path = std::wstring(temp) + L"kestrane-strings-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(now.QuadPart);
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    // Only the one table file WriteFixture creates is deleted, so the folder goes away only if
    // nothing else was left in it.
    ~FixtureFolder()
    {
        ::DeleteFileW((m_path + L"\\BrevantKestrane.StringTable").c_str());
        ::RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

// Absent leaves the folder empty, Ansi writes code-page bytes with no byte-order mark, and Utf16
// writes a little-endian mark followed by the raw wide characters.
void WriteFixture(const std::wstring& folder, Encoding encoding, const std::wstring& text)
{
    if (encoding == Encoding::Absent)
        return;
    std::ofstream file(std::filesystem::path(folder + L"\\BrevantKestrane.StringTable"), std::ios::binary);
    if (encoding == Encoding::Ansi)
    {
        file << ToAnsi(text);
        return;
    }
    file.write("\xFF\xFE", 2);
    // Two bytes per character, the size of wchar_t on Windows, so the units go out as they sit in
    // memory.
    file.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
}

// 1500 characters, more than the 1023 the LongValueIsCut case expects to survive.
const std::wstring kLongText(1500, L'x');

// In the file, \\ is one backslash: "C:\\temp" becomes C:\temp and then a tab, as the order of the
// replacements says.
const std::wstring kFixture = L"[LANGUAGE]\r\n"
                              L"0x0409=EN\r\n"
                              L"0x0407=DE\r\n"
                              L"0x0401=ARA\r\n"
                              L"AR=1\r\n"
                              L"[ORV_GREETING]\r\n"
                              L"EN=Hello\r\n"
                              L"DE=Grüß dich\r\n"
                              L"AR=مرحبا\r\n"
                              L"[orv_only_en]\r\n"
                              L"en = English only \r\n"
                              L"[ORV_ESCAPES]\r\n"
                              L"EN=a\\nb|c\\td|e\\rf|g\\\\nh|C:\\\\temp|x\\\\\\\\y\r\n"
                              L"[ORV_NAME]\r\n"
                              L"EN=Remove “%s”?\r\n"
                              L"[ORV_RANGE]\r\n"
                              L"EN=From %d to %d.\r\n"
                              L"[ORV_TWO_NAMES]\r\n"
                              L"EN=%s and %s\r\n"
                              L"[ORV_INVALID]\r\n"
                              L"EN=50% off\\n%q %s\r\n"
                              L"[ORV_PERCENT]\r\n"
                              L"EN=100%%\r\n"
                              L"[ORV_QUOTED]\r\n"
                              L"EN=\"  spaced  \"\r\n"
                              L"[ORV_LONG]\r\n"
                              L"EN=" +
                              kLongText + L"\r\n";

// One fixture lookup: how the file is written, the language the seam reports, the key and
// arguments formatted, and the language code, right-to-left flag and text expected back.
struct LookupCase
{
    const char* name;
    Encoding encoding;
    LANGID systemLanguage;
    const wchar_t* key;
    std::vector<CFormatArg> args;
    const wchar_t* language;
    BOOL rightToLeft;
    std::wstring expected;
};

// Gives each case's failure messages its readable name instead of a byte dump of the struct.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class StringTableLookup : public testing::TestWithParam<LookupCase>
{
};

// The fixture is written and the seams set before the table is constructed, because the table is
// expected to report the language chosen from them.
TEST_P(StringTableLookup, ChoosesLanguageAndFormatsText)
{
    const LookupCase& c = GetParam();
    FixtureFolder fixture;
    const std::wstring& folder = fixture.path();
    WriteFixture(folder, c.encoding, kFixture);
    SeamOverride seams(folder, c.systemLanguage);
    CStringTable table;

    EXPECT_EQ(table.GetFilePath(), folder + L"\\BrevantKestrane.StringTable");
    EXPECT_EQ(table.GetLanguage(), c.language);
    EXPECT_EQ(CStringTable::IsRightToLeft(), c.rightToLeft);
    // An 8-bit file holds only what the code page can represent, so the expected text takes the
    // same round trip and any unmappable character compares as its replacement.
    const std::wstring expected = c.encoding == Encoding::Ansi ? FromAnsi(ToAnsi(c.expected)) : c.expected;
    EXPECT_EQ(CStringTable::FormatArgs(c.key, c.args), expected);
}

const std::wstring kGate = L"Gate 1";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StringTableLookup,
    testing::Values(
        LookupCase{
            "SystemLanguage", Encoding::Utf16, 0x0407, L"ORV_GREETING", {}, L"DE", FALSE, L"Grüß dich"},
        LookupCase{"EightBitFile", Encoding::Ansi, 0x0407, L"ORV_GREETING", {}, L"DE", FALSE, L"Grüß dich"},
        LookupCase{"LanguageNotListed", Encoding::Utf16, 0x0411, L"ORV_GREETING", {}, L"EN", FALSE, L"Hello"},
        LookupCase{
            "ThreeLetterCodeIsCut", Encoding::Utf16, 0x0401, L"ORV_GREETING", {}, L"AR", TRUE, L"مرحبا"},
        LookupCase{"EnglishFallbackAnyCase",
                   Encoding::Utf16,
                   0x0407,
                   L"ORV_ONLY_EN",
                   {},
                   L"DE",
                   FALSE,
                   L"English only"},
        LookupCase{"UnknownKey", Encoding::Utf16, 0x0407, L"ORV_NOWHERE", {}, L"DE", FALSE, L""},
        LookupCase{"MissingFile", Encoding::Absent, 0x0407, L"ORV_GREETING", {}, L"EN", FALSE, L""},
        LookupCase{"Escapes",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_ESCAPES",
                   {},
                   L"EN",
                   FALSE,
                   L"a\nb|c\td|e\rf|g\nh|C:\temp|x\\\\y"},
        LookupCase{"StringArgument",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_NAME",
                   {kGate},
                   L"EN",
                   FALSE,
                   L"Remove “Gate 1”?"},
        LookupCase{"IntegerArguments",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_RANGE",
                   {1, 65535},
                   L"EN",
                   FALSE,
                   L"From 1 to 65535."},
        LookupCase{"MoreDirectivesThanArguments",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_TWO_NAMES",
                   {kGate},
                   L"EN",
                   FALSE,
                   L"Gate 1 and %s"},
        LookupCase{"InvalidDirectiveLeavesTextUnformatted",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_INVALID",
                   {kGate},
                   L"EN",
                   FALSE,
                   L"50% off\n%q %s"},
        LookupCase{"LiteralPercent", Encoding::Utf16, 0x0409, L"ORV_PERCENT", {}, L"EN", FALSE, L"100%"},
        LookupCase{
            "QuotesAroundValue", Encoding::Utf16, 0x0409, L"ORV_QUOTED", {}, L"EN", FALSE, L"  spaced  "},
        LookupCase{"LongValueIsCut",
                   Encoding::Utf16,
                   0x0409,
                   L"ORV_LONG",
                   {},
                   L"EN",
                   FALSE,
                   kLongText.substr(0, 1023)}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Every call but the one with no dialog overwrites the label, even when the key is unknown and the
// text is empty.
TEST(StringTable, SetDlgItemTextReplacesTheControlTextEvenWithNothingFound)
{
    FixtureFolder fixture;
    WriteFixture(fixture.path(), Encoding::Utf16, kFixture);
    SeamOverride seams(fixture.path(), 0x0409);
    CStringTable table;

    // A hidden popup STATIC window stands in for the dialog, with the label as its child with id
    // 100.
    HWND dialog =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND label = ::CreateWindowExW(0, L"STATIC", L"from the resource", WS_CHILD, 0, 0, 50, 20, dialog,
                                   reinterpret_cast<HMENU>(100), nullptr, nullptr);
    auto text = [&]
    {
        wchar_t buffer[64]{};
        ::GetWindowTextW(label, buffer, 64);
        return std::wstring(buffer);
    };

    // The trailing argument fills the %s of ORV_NAME, as in the StringArgument case.
    CStringTable::SetDlgItemText(dialog, 100, L"ORV_NAME", L"Door");
    EXPECT_EQ(text(), L"Remove “Door”?");
    // With no dialog there is no control to change, so the label keeps the text from the call
    // before.
    CStringTable::SetDlgItemText(static_cast<HWND>(nullptr), 100, L"ORV_GREETING");
    EXPECT_EQ(text(), L"Remove “Door”?");
    // An unknown key formats as an empty string, and that still replaces "Remove “Door”?".
    CStringTable::SetDlgItemText(dialog, 100, L"ORV_NOWHERE");
    EXPECT_EQ(text(), L"");
    ::DestroyWindow(dialog);
}

// Relies on every earlier test having destroyed its table: with none alive, Format yields an empty
// text and the layout is left to right.
TEST(StringTable, WithoutAnInstanceEveryTextIsEmpty)
{
    ASSERT_EQ(CStringTable::Current(), nullptr);
    EXPECT_EQ(CStringTable::Format(L"ORV_IDS_OK"), L"");
    EXPECT_FALSE(CStringTable::IsRightToLeft());
}

// The shipped file, copied beside this test: every key has its own text in every language it lists,
// and the formatted keys take their arguments.
TEST(ShippedStringTable, EveryLanguageHasEveryKey)
{
    // Uses the real ExecutableFolder, not the seam, because no override is alive yet.
    const std::wstring file = ExecutableFolder() + L"\\BrevantKestrane.StringTable";
    std::ifstream bytes(std::filesystem::path(file), std::ios::binary);
    char bom[2]{};
    bytes.read(bom, 2);
    ASSERT_EQ(std::string(bom, 2), "\xFF\xFE") << "UTF-16 LE with byte-order mark";

    // The section comes back as null-terminated key=value strings, followed by one more null; the
    // loop stops at that empty string or at the returned length.
    std::vector<wchar_t> section(65536);
    const DWORD length = ::GetPrivateProfileSectionW(L"LANGUAGE", section.data(), 65536, file.c_str());
    // emplace keeps the first id read for each code, so when several ids share a code, the first
    // one listed is tried.
    std::map<std::wstring, LANGID> languages; // code -> one system language that chooses it
    for (const wchar_t* entry = section.data(); entry < section.data() + length && *entry;
         entry += wcslen(entry) + 1)
    {
        const std::wstring line = entry;
        const size_t equals = line.find(L'=');
        // Only lines starting with 0x are language mappings; flags such as AR=1 are skipped.
        // wcstoul in base 16 accepts the 0x prefix and stops at the '='.
        if (line.rfind(L"0x", 0) == 0 && equals != std::wstring::npos)
            languages.emplace(line.substr(equals + 1),
                              static_cast<LANGID>(std::wcstoul(line.c_str(), nullptr, 16)));
    }
    EXPECT_GE(languages.size(), 5u);

    const wchar_t* keys[] = {L"ORV_IDS_APP_NAME",
                             L"ORV_IDS_OK",
                             L"ORV_IDS_CANCEL",
                             L"ORV_IDS_CONNECTED",
                             L"ORV_IDS_CONNECTING",
                             L"ORV_IDS_DISCONNECTED",
                             L"ORV_IDS_CONFIRM_HOST_DELETE_TITLE",
                             L"ORV_IDS_CONFIRM_HOST_DELETE_MSG",
                             L"ORV_IDS_PARSE_INT_RANGE",
                             L"ORV_IDD_ABOUT_DLG",
                             L"ORV_IDD_ADDHOST_DLG",
                             L"ORV_IDD_EDITHOST_DLG",
                             L"ORV_IDC_HOSTNAME_LABEL",
                             L"ORV_IDC_ADDRESS_LABEL",
                             L"ORV_IDC_PORT_LABEL",
                             L"ORV_IDC_USERNAME_LABEL",
                             L"ORV_IDC_PASSWORD_LABEL",
                             L"ORV_ID_APP_ABOUT",
                             L"ORV_ID_APP_EXIT",
                             L"ORV_ID_LOCK_DOWN",
                             L"ORV_ID_FORCE_UNLOCK",
                             L"ORV_ID_DEVICE_ADD_HOST",
                             L"ORV_ID_DEVICE_REMOVE_HOST",
                             L"ORV_ID_DEVICE_RECONNECT",
                             L"ORV_ID_FILTER",
                             L"ORV_ID_LOCK",
                             L"ORV_ID_UNLOCK"};
    int rightToLeft = 0;
    for (const auto& [code, languageId] : languages)
    {
        // Each language id is set in turn as the system language, with the shipped folder; the
        // previous override and table are gone by then.
        SeamOverride seams(ExecutableFolder(), languageId);
        CStringTable table;
        // Stops the test at once if an id does not choose its own code, since every key check
        // below would then read the wrong column.
        ASSERT_EQ(table.GetLanguage(), code);
        rightToLeft += CStringTable::IsRightToLeft() ? 1 : 0;
        for (const wchar_t* key : keys)
        {
            wchar_t text[1024]{};
            ::GetPrivateProfileStringW(key, code.c_str(), L"", text, 1024, file.c_str());
            EXPECT_NE(text[0], L'\0') << "no text for " << testing::PrintToString(std::wstring(key)) << " in "
                                      << testing::PrintToString(code);
            // Compared with the unescaped raw value: a key given no argument must not be changed
            // by formatting.
            EXPECT_EQ(CStringTable::Format(key), UnescapeText(text))
                << "a key without arguments formats as is";
        }
        EXPECT_NE(CStringTable::Format(L"ORV_IDS_CONFIRM_HOST_DELETE_MSG", L"North gate").find(L"North gate"),
                  std::wstring::npos);
        const std::wstring range = CStringTable::Format(L"ORV_IDS_PARSE_INT_RANGE", 1, 65535);
        // "65535" contains no digit 1, so find("1") lands on the first argument, and the check
        // requires it to come first in each language.
        EXPECT_LT(range.find(L"1"), range.find(L"65535")) << testing::PrintToString(range);
    }
    // At least one shipped language must be right to left, so the mirrored path is exercised.
    EXPECT_GE(rightToLeft, 1);
}
} // namespace
