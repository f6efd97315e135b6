/*
 * Measures agent::IniText against the Windows profile functions on identical bytes. One test
 * compares each lookup with GetPrivateProfileStringA. The other edits the text and reads the saved
 * result back through that function. Each run uses a temp file named after the process id, deleted
 * in TearDown.
 */
#include "IniText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// The system's profile functions are the measure: the agent must read the file as the writers, which
// use them, meant it.
class IniText : public testing::Test
{
protected:
    void SetUp() override
    {
        char temp[MAX_PATH]{};
        ::GetTempPathA(MAX_PATH, temp);
        m_strFile = std::string(temp) + "ini-text-" + std::to_string(::GetCurrentProcessId()) + ".ini";
    }
    void TearDown() override { ::DeleteFileA(m_strFile.c_str()); }

    // Binary mode keeps the mixed \r\n and \n line endings exactly as given.
    void Write(const std::string& text) { std::ofstream(m_strFile.c_str(), std::ios::binary) << text; }
    std::string Profile(const char* section, const char* key)
    {
        char value[256]{};
        // The call returns the count of characters copied, without the terminator, so the string
        // takes exactly that many. A missing key gives the default "" and 0.
        return std::string(
            value, ::GetPrivateProfileStringA(section, key, "", value, sizeof value, m_strFile.c_str()));
    }

    std::string m_strFile;
};

TEST_F(IniText, ReadsAsTheProfileFunctionsDo)
{
    // The traps are a key before any section, a commented header, padded key and value, a quoted
    // value, a repeated key, a line without '=', a repeated section and a final header without
    // newline.
    const std::string text = "Count=9\r\n"
                             "; [AP9]\r\n"
                             "[Startup]\r\n"
                             "  count =  2  \r\n"
                             "[ ap0 ]\n"
                             "ExePath=\"C:\\Program Files\\K.exe\"\r\n"
                             "CmdLine=/Service /minimize\r\n"
                             "CmdLine=second\r\n"
                             "\r\n"
                             "[AP1]\r\n"
                             "ExePath=\"half\r\n"
                             "NoEquals\r\n"
                             "[ap0]\r\n"
                             "ExePath=shadowed\r\n"
                             "[Empty]";
    Write(text);
    const agent::IniText ini(text);
    // Headers come back trimmed, in file order, duplicates kept; the commented line is not one.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Startup", "ap0", "AP1", "ap0", "Empty"}));
    const struct
    {
        const char* section;
        const char* key;
    } reads[] = {{"Startup", "Count"}, {"AP0", "exepath"}, {"AP0", "CmdLine"}, {"AP1", "ExePath"},
                 {"AP1", "NoEquals"},  {"AP9", "ExePath"}, {"Empty", "x"},     {"Startup", "Missing"}};
    for (const auto& read : reads)
        EXPECT_EQ(ini.Value(read.section, read.key), Profile(read.section, read.key))
            << read.section << "/" << read.key;
}

TEST_F(IniText, EditsReadBackThroughTheProfileFunctions)
{
    agent::IniText ini("[Startup]\r\nCount=2\r\nOther=kept\r\n\r\n[AP0]\r\nExePath=a\r\n[Keep]\r\nx=1\r\n"
                       "[ap1]\r\nExePath=b\r\n");
    // The predicate matches three-byte names starting with a or A, so AP0 and ap1 go; Startup and
    // Keep stay.
    ini.RemoveSections([](std::string_view name) { return name.size() == 3 && (name[0] | 0x20) == 'a'; });
    ini.SetValue("startup", "count", "0");
    ini.SetValue("Keep", "y", "2");
    ini.SetValue("New", "z", "3");
    Write(ini.Text());
    EXPECT_EQ(Profile("Startup", "Count"), "0");
    EXPECT_EQ(Profile("Startup", "Other"), "kept");
    EXPECT_EQ(Profile("AP0", "ExePath"), "");
    EXPECT_EQ(Profile("AP1", "ExePath"), "");
    EXPECT_EQ(Profile("Keep", "x"), "1");
    EXPECT_EQ(Profile("Keep", "y"), "2");
    EXPECT_EQ(Profile("New", "z"), "3");
    // The key takes SetValue's spelling while the header keeps its own. y lands after x inside
    // Keep, and New goes at the end.
    EXPECT_EQ(ini.Text(),
              "[Startup]\r\ncount=0\r\nOther=kept\r\n\r\n[Keep]\r\nx=1\r\ny=2\r\n[New]\r\nz=3\r\n");
}
} // namespace
