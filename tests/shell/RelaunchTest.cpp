#include "ShellTestSupport.h"
#include "shell/Relaunch.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace
{
bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IniFileExists()
{
    return ::GetFileAttributesA(AgentIniFile().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every case runs against the real agent service. It starts only KestraneUnderTest.exe, so a frame
// proves that the event was signalled and the entry started. What goes to the shell is cmd.exe writing
// a marker file.
class Relaunch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartAgent());
        CloseRunningInstance();
        ::DeleteFileW(ReportFile().c_str());
        DeleteAgentIniFile();
        wchar_t temp[MAX_PATH]{};
        ::GetTempPathW(MAX_PATH, temp);
        m_strMarker =
            std::wstring(temp) + L"kestrane-agent-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
        ::DeleteFileW(m_strMarker.c_str());
    }
    void TearDown() override
    {
        CloseRunningInstance();
        ::DeleteFileW(ReportFile().c_str());
        ::DeleteFileW(m_strMarker.c_str());
    }

    std::wstring MarkerCommand() const { return L"/c echo started>\"" + m_strMarker + L"\""; }
    bool MarkerAppears() const
    {
        return WaitUntil([&] { return FileExists(m_strMarker); });
    }

    MachineStateLock m_lock;
    std::wstring m_strMarker;
};

struct IniCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> startupAndEarlierEntries; // "section.key" = value
    const char* entrySection;
    const char* count;
    std::vector<const char*> untouchedSections;
};

class RelaunchEntry : public Relaunch, public testing::WithParamInterface<IniCase>
{
};

void PrintTo(const IniCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(RelaunchEntry, IsAppendedUnderTheMutexAndStartedByTheAgent)
{
    const IniCase& c = GetParam();
    for (const auto& [sectionKey, value] : c.startupAndEarlierEntries)
    {
        const size_t dot = sectionKey.find('.');
        ::WritePrivateProfileStringA(sectionKey.substr(0, dot).c_str(), sectionKey.substr(dot + 1).c_str(),
                                     value.c_str(), AgentIniFile().c_str());
    }
    // Holding the agent's mutex on this thread keeps the agent away until the entry has been read back;
    // RunElevated on the same thread takes the mutex recursively.
    KernelHandle mutex(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
    ASSERT_TRUE(mutex);
    ASSERT_EQ(::WaitForSingleObject(mutex.get(), 10000), WAIT_OBJECT_0);

    const std::wstring program = UnderTestPath();
    EXPECT_EQ(RunElevated(program.c_str(), L"/minimize /Service"), kHandedToAgent);
    EXPECT_EQ(ReadIni(c.entrySection, "ExePath"), ToAnsi(program));
    EXPECT_EQ(ReadIni(c.entrySection, "CmdLine"), "/minimize /Service");
    EXPECT_EQ(ReadIni("Startup", "Count"), c.count);
    for (const char* section : c.untouchedSections)
        EXPECT_EQ(ReadIni(section, "Tag"), "earlier") << section;

    ::ReleaseMutex(mutex.get());
    EXPECT_NE(WaitForFrame(), nullptr) << "the agent was signalled and started the entry";
}

INSTANTIATE_TEST_SUITE_P(
    Ini, RelaunchEntry,
    testing::Values(
        IniCase{"NoFileYet", {}, "AP0", "1", {}},
        IniCase{
            "AfterThreeEntries",
            {{"Startup.Count", "3"}, {"AP0.Tag", "earlier"}, {"AP1.Tag", "earlier"}, {"AP2.Tag", "earlier"}},
            "AP3",
            "4",
            {"AP0", "AP1", "AP2"}},
        IniCase{"NegativeCountCountsAsZero", {{"Startup.Count", "-5"}}, "AP0", "1", {}}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST_F(Relaunch, StartsNothingWithoutFileOrWithEmptyParameters)
{
    const std::wstring cmd = SystemCmdPath();
    EXPECT_EQ(RunElevated(cmd.c_str(), L""), kNothingStarted);
    EXPECT_EQ(RunElevated(L"", L"/c exit"), kNothingStarted);
    EXPECT_EQ(RunElevated(nullptr, L"/c exit"), kNothingStarted);
    EXPECT_FALSE(IniFileExists());
}

TEST_F(Relaunch, AbandonedMutexIsTakenOver)
{
    KernelHandle mutex(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
    ASSERT_TRUE(mutex);
    std::thread([&] { ::WaitForSingleObject(mutex.get(), INFINITE); }).join();

    EXPECT_EQ(RunElevated(UnderTestPath().c_str(), L"/Service"), kHandedToAgent);
    EXPECT_NE(WaitForFrame(), nullptr);
    EXPECT_EQ(::WaitForSingleObject(mutex.get(), 10000), WAIT_OBJECT_0) << "RunElevated left the mutex free";
    ::ReleaseMutex(mutex.get());
}

// Whoever holds the INI mutex (any account can) holds a relaunch up only for its bound; then no entry
// is written, so the agent has nothing to start and the shell must. A request to uninstall goes to the
// shell too: the agent refuses it.
TEST_F(Relaunch, WithoutAWrittenEntryTheShellStartsIt)
{
    KernelHandle held(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
    ASSERT_TRUE(held);
    KernelHandle taken(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    KernelHandle letGo(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Let go after a while in any case, so a relaunch that waits without a bound ends and fails.
    std::thread holder(
        [&]
        {
            ::WaitForSingleObject(held.get(), INFINITE);
            ::SetEvent(taken.get());
            ::WaitForSingleObject(letGo.get(), 30000);
            ::ReleaseMutex(held.get());
        });
    ASSERT_EQ(::WaitForSingleObject(taken.get(), 10000), WAIT_OBJECT_0);

    const std::wstring cmd = SystemCmdPath();
    EXPECT_EQ(RunElevated(cmd.c_str(), MarkerCommand().c_str()), kHandedToShell);
    EXPECT_TRUE(MarkerAppears());
    ::SetEvent(letGo.get());
    holder.join();

    ::DeleteFileW(m_strMarker.c_str());
    EXPECT_EQ(RunElevated(cmd.c_str(), (MarkerCommand() + L" & rem /uninstall").c_str()), kHandedToShell);
    EXPECT_TRUE(MarkerAppears());
    EXPECT_EQ(ReadIni("Startup", "Count"), "<missing>");
}

TEST_F(Relaunch, StoppedAgentLeavesItToTheShell)
{
    ASSERT_TRUE(StopAgent());
    const std::wstring cmd = SystemCmdPath();
    EXPECT_EQ(RunElevated(cmd.c_str(), MarkerCommand().c_str()), kHandedToShell);
    EXPECT_TRUE(MarkerAppears());
    EXPECT_FALSE(IniFileExists()) << "no INI access";
}

// An INI file that cannot be written (here a folder stands in its place) takes no entry, so the agent
// would start nothing: the shell does.
TEST_F(Relaunch, UnwritableIniFileLeavesItToTheShell)
{
    ASSERT_TRUE(::CreateDirectoryA(AgentIniFile().c_str(), nullptr));
    const std::wstring cmd = SystemCmdPath();
    EXPECT_EQ(RunElevated(cmd.c_str(), MarkerCommand().c_str()), kHandedToShell);
    EXPECT_TRUE(MarkerAppears());
    ::RemoveDirectoryA(AgentIniFile().c_str());
}

// The agent's INI file is in the ANSI code page: a path that page cannot hold would reach the agent as
// another path, so it goes to the shell, which takes it whole.
// A character that the code page only approximates (a with macron written as a plain a) counts as
// not held either: the approximated path would name another file.
TEST_F(Relaunch, PathOutsideTheCodePageGoesToTheShell)
{
    wchar_t temp[MAX_PATH]{};
    ::GetTempPathW(MAX_PATH, temp);
    for (const wchar_t* name : {L"\x0416\x4E2D-cmd.exe", L"\x0101-cmd.exe"})
    {
        ::DeleteFileW(m_strMarker.c_str());
        const std::wstring copy = std::wstring(temp) + name;
        ASSERT_TRUE(::CopyFileW(SystemCmdPath().c_str(), copy.c_str(), FALSE));
        EXPECT_EQ(RunElevated(copy.c_str(), MarkerCommand().c_str()), kHandedToShell);
        EXPECT_TRUE(MarkerAppears());
        EXPECT_EQ(ReadIni("Startup", "Count"), "<missing>");
        WaitUntil([&] { return ::DeleteFileW(copy.c_str()) != FALSE; });
    }
}

// The agent reads its file in the ANSI code page. A text that would come back different goes to the
// shell, including a lone surrogate under a UTF-8 code page, which converts without a default character.
TEST(RelaunchText, LossyConversionIsNoticed)
{
    const struct
    {
        UINT codePage;
        const wchar_t* text;
        bool converted;
        bool lossy;
    } cases[] = {
        {1252, L"C:\\Kestrane\\Kestrane.exe", true, false},
        {1252, L"C:\\\x0101\\Kestrane.exe", true, true}, // a with macron has only a best fit
        {1252, L"C:\\\x4E2D\\Kestrane.exe", true, true},
        {CP_UTF8, L"C:\\\x4E2D\\Kestrane.exe", true, false},
        {CP_UTF8, L"C:\\\xD800\\Kestrane.exe", true, true},  // a lone high surrogate
        {CP_UTF8, L"C:\\\xDC00x\\Kestrane.exe", true, true}, // a lone low surrogate
        {1252, L"", false, false},
    };
    for (const auto& c : cases)
    {
        std::string converted;
        bool lossy = false;
        EXPECT_EQ(ToCodePage(c.text, c.codePage, converted, lossy), c.converted)
            << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(lossy, c.lossy) << testing::PrintToString(std::wstring(c.text)) << " in " << c.codePage;
    }
}

// "EnableLUA" missing or 0 means UAC off: no elevation is needed whatever the account. With it on, the
// token decides; Wine gives every process a full administrator token, so the answer stays yes.
TEST(AdminRights, FollowUacSettingThenToken)
{
    MachineStateLock lock;
    const char* policies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    HKEY rawKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, policies, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &rawKey,
                                nullptr),
              ERROR_SUCCESS);
    RegKey key(rawKey);
    DWORD original = 0, size = sizeof(original);
    const bool hadValue = ::RegQueryValueExA(key.get(), "EnableLUA", nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(&original), &size) == ERROR_SUCCESS;

    const struct
    {
        std::optional<DWORD> enableLua; // none: the value is missing
        BOOL uacOn;
    } cases[] = {{std::nullopt, FALSE}, {0, FALSE}, {1, TRUE}};
    for (const auto& c : cases)
    {
        if (c.enableLua)
            ::RegSetValueExA(key.get(), "EnableLUA", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&*c.enableLua), 4);
        else
            ::RegDeleteValueA(key.get(), "EnableLUA");
        EXPECT_EQ(IsUacEnabled(), c.uacOn);
        EXPECT_TRUE(HasAdminRights());
    }
    if (hadValue)
        ::RegSetValueExA(key.get(), "EnableLUA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&original), 4);
    else
        ::RegDeleteValueA(key.get(), "EnableLUA");
    EXPECT_TRUE(IsWindowsVistaOrLater());
}
} // namespace
