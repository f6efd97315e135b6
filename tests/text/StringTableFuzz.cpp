// Fuzz target for the string-table file, read through the profile functions (so it runs under Wine,
// in the mutation loop). The first byte chooses a byte-order mark (bit 0) and the system language
// (bits 1 to 3); the rest is the file. For two fixed keys and the first two sections of the file:
//  - the language code has at most two characters;
//  - a text without escapes or directives comes out exactly as the file holds it, and a key the file
//    has no text for gives an empty text;
//  - with no argument a text is never longer than the 1023 characters a lookup reads, and with any
//    arguments it stays within what the widths allow.
#include "shell/Seams.h"
#include "tests/support/FuzzInput.h"
#include "text/StringTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
constexpr size_t kLongestText = 1023;
constexpr size_t kMaxField = 1024;
const LANGID kLanguages[] = {0x0409, 0x0407, 0x0401, 0x040C, 0x0411, 0x0C0A, 0x0000, 0xFFFF};

// One folder for the whole run, removed with the process's static objects.
class FuzzFolder
{
public:
    FuzzFolder()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"kestrane-string-fuzz-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_path.c_str(), nullptr);
        m_file = m_path + L"\\BrevantKestrane.StringTable";
    }
    ~FuzzFolder()
    {
        ::DeleteFileW(m_file.c_str());
        ::RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& path() const { return m_path; }
    const std::wstring& file() const { return m_file; }

private:
    std::wstring m_path;
    std::wstring m_file;
};

FuzzFolder g_folder;
LANGID g_language = 0;

std::wstring Folder()
{
    return g_folder.path();
}

LANGID Language()
{
    return g_language;
}

std::wstring ProfileText(const std::wstring& section, const std::wstring& key)
{
    wchar_t text[kLongestText + 1];
    const DWORD length =
        ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", text,
                                   static_cast<DWORD>(std::size(text)), g_folder.file().c_str());
    return std::wstring(text, length);
}

// Two keys asked for whatever the file holds, and the first two sections the file names.
std::vector<std::wstring> KeysToLookUp()
{
    std::vector<std::wstring> keys = {L"ORV_IDS_APP_NAME", L"LANGUAGE"};
    std::vector<wchar_t> names(65536);
    const DWORD length = ::GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()),
                                                          g_folder.file().c_str());
    for (const wchar_t* name = names.data(); name < names.data() + length && *name && keys.size() < 4;
         name += wcslen(name) + 1)
        keys.emplace_back(name);
    return keys;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t plan = in.Byte();
    {
        std::ofstream file(std::filesystem::path(g_folder.file()), std::ios::binary | std::ios::trunc);
        if (plan & 1)
            file.write("\xFF\xFE", 2);
        if (size > 1)
            file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    g_language = kLanguages[(plan >> 1) % std::size(kLanguages)];
    g_pfnExecutableFolder = &Folder;
    g_pfnSystemLanguage = &Language;
    CStringTable table;
    g_pfnExecutableFolder = &ExecutableFolder;
    g_pfnSystemLanguage = &SystemDefaultLanguage;

    const std::wstring& language = table.GetLanguage();
    Require(language.size() <= 2, "the language code has at most two characters");
    CStringTable::IsRightToLeft();

    const std::wstring longArgument(kMaxField + 100, L'w');
    for (const std::wstring& key : KeysToLookUp())
    {
        std::wstring raw = ProfileText(key, language);
        if (raw.empty())
            raw = ProfileText(key, L"EN");
        const std::wstring text = CStringTable::Format(key.c_str());
        Require(!raw.empty() || text.empty(), "a key without a text gives an empty text");
        Require(raw.find_first_of(L"\\%") != std::wstring::npos || text == raw,
                "a text without escapes or directives stays as the file holds it");
        Require(text.size() <= kLongestText, "a text given no argument is never longer than the file's");

        const size_t bound = kLongestText + 2 * (kMaxField + 2 + longArgument.size());
        Require(CStringTable::Format(key.c_str(), longArgument, 65535).size() <= bound &&
                    CStringTable::Format(key.c_str(), -1, longArgument).size() <= bound,
                "a text with arguments stays within what the widths allow");
    }
    return 0;
}
