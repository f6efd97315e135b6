#include "PlantedControl.h"
#include "ShellTestSupport.h"
#include "shell/AutoStart.h"
#include "shell/MainWindow.h"
#include "shell/Relaunch.h"
#include "shell/VOZadoraTestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
std::optional<std::wstring> RunValue(DWORD* type = nullptr, DWORD* bytes = nullptr)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RegKey owner(key);
    wchar_t data[1024]{};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD valueType = 0;
    if (::RegQueryValueExW(key, kAutoStartValue, nullptr, &valueType, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (type)
        *type = valueType;
    if (bytes)
        *bytes = size;
    std::wstring text(data, size / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

void SetRunValue(const std::wstring& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    RegKey owner(key);
    ::RegSetValueExW(key, kAutoStartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

// A window of this test process with the frame's title, as any program could show; it ignores WM_CLOSE,
// which stays in the queue for the test to find.
class ForeignFrame
{
public:
    ForeignFrame()
        : m_hWnd(::CreateWindowExW(0, L"STATIC", kMainFrameTitle, WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr))
    {
    }
    ~ForeignFrame() { ::DestroyWindow(m_hWnd); }
    ForeignFrame(const ForeignFrame&) = delete;
    ForeignFrame& operator=(const ForeignFrame&) = delete;

    bool WasAskedToClose()
    {
        MSG message{};
        return ::PeekMessageW(&message, m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

private:
    HWND m_hWnd;
};

// The instance mutex, owned by this thread (a mutex that exists already is not owned by creating it).
KernelHandle OwnInstanceMutex()
{
    KernelHandle mutex(::CreateMutexW(nullptr, FALSE, kInstanceMutex));
    return mutex && ::WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0 ? std::move(mutex)
                                                                           : KernelHandle();
}

DWORD WindowProcessId(HWND window)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Kestrane started as a process, through its test variant. Every case ends with no instance running
// and no autostart value left behind.
class StartupProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        CloseRunningInstance();
        ::DeleteFileW(ReportFile().c_str());
        ::SetEnvironmentVariableW(L"KESTRANE_TEST_ADMIN", nullptr);
        ::SetEnvironmentVariableW(L"KESTRANE_TEST_LANGUAGE", nullptr);
        ::SetEnvironmentVariableW(L"KESTRANE_TEST_FAKE_CONTROL", L"1");
    }
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"KESTRANE_TEST_FAKE_CONTROL", nullptr);
        CloseRunningInstance();
        SetAutoStart(FALSE);
        ::DeleteFileW(ReportFile().c_str());
    }

    static KernelHandle Start(const std::wstring& arguments, const wchar_t* folder = nullptr)
    {
        return StartProcess(UnderTestPath(),
                            Quoted(UnderTestPath()) + (arguments.empty() ? L"" : L" " + arguments), folder);
    }

    MachineStateLock m_lock;
};

struct CommandLineCase
{
    const char* name;
    bool quotedPath;
    const wchar_t* arguments;
    bool minimized;
};

class StartupArguments : public StartupProcess, public testing::WithParamInterface<CommandLineCase>
{
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(StartupArguments, BecomeTheArgumentTextAndTheMinimisedFlag)
{
    const CommandLineCase& c = GetParam();
    const std::wstring path = UnderTestPath();
    const std::wstring commandLine =
        (c.quotedPath ? Quoted(path) : path) + (*c.arguments ? std::wstring(L" ") + c.arguments : L"");
    KernelHandle process = StartProcess(path, commandLine);
    ASSERT_TRUE(process);
    ASSERT_NE(WaitForFrame(), nullptr);
    CloseRunningInstance();
    EXPECT_EQ(WaitForExit(process.get()), 0u);

    const std::wstring expectedText = c.quotedPath && *c.arguments ? c.arguments : commandLine;
    EXPECT_EQ(ReportLines(), std::vector<std::wstring>{expectedText + (c.minimized ? L"|1" : L"|0")});
}

INSTANTIATE_TEST_SUITE_P(Processes, StartupArguments,
                         testing::Values(CommandLineCase{"SwitchInsideLongerWord", true, L"/minimized now",
                                                         true},
                                         CommandLineCase{"SwitchInCapitals", true, L"/MINIMIZE", false},
                                         CommandLineCase{"QuotedPathAlone", true, L"", false},
                                         CommandLineCase{"UnquotedPath", false, L"/minimize", true}),
                         [](const testing::TestParamInfo<CommandLineCase>& info)
                         { return std::string(info.param.name); });

TEST_F(StartupProcess, RunningInstanceWritesTheAutostartValueAndStaysHidden)
{
    SetRunValue(L"stale");
    KernelHandle process = Start(L"");
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(::IsWindowVisible(frame));

    DWORD type = 0, bytes = 0;
    const std::wstring expected = Quoted(UnderTestPath()) + L" /minimize";
    EXPECT_EQ(RunValue(&type, &bytes), expected);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Written with the byte count of the characters alone; the registry itself adds the terminating NUL
    // that the writer did not count (so does Wine), so the stored size may be one character more.
    EXPECT_TRUE(bytes == expected.size() * sizeof(wchar_t) ||
                bytes == (expected.size() + 1) * sizeof(wchar_t))
        << bytes;

    CloseRunningInstance();
    EXPECT_EQ(WaitForExit(process.get()), 0u);
}

TEST_F(StartupProcess, RightToLeftLanguageMirrorsTheProcessWindows)
{
    for (const auto& [language, mirrored] : {std::pair{L"0x0401", true}, std::pair{L"0x0407", false}})
    {
        ::SetEnvironmentVariableW(L"KESTRANE_TEST_LANGUAGE", language);
        KernelHandle process = Start(L"");
        HWND frame = WaitForFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ((::GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, mirrored)
            << testing::PrintToString(std::wstring(language));
        CloseRunningInstance();
        EXPECT_EQ(WaitForExit(process.get()), 0u);
    }
}

TEST_F(StartupProcess, SecondStartHandsOverAndEnds)
{
    KernelHandle first = Start(L"/minimize");
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = MainDialogOf(frame)) != nullptr; }));
    EXPECT_FALSE(::IsWindowVisible(dialog));
    SetRunValue(L"kept");

    KernelHandle second = Start(L"");
    EXPECT_EQ(WaitForExit(second.get()), 0u);
    EXPECT_EQ(::WaitForSingleObject(first.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the first one still runs";
    EXPECT_EQ(::FindWindowW(nullptr, kMainFrameTitle), frame);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != 0; })) << "its main dialog is shown";
    EXPECT_FALSE(::IsWindowVisible(frame)) << "the frame itself is never shown";
    EXPECT_EQ(RunValue(), L"kept") << "the hand-over leaves the autostart value alone";

    // Hidden again by its close box, the dialog is the pop-up that the next hand-over shows.
    ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); }));
    KernelHandle third = Start(L"");
    EXPECT_EQ(WaitForExit(third.get()), 0u);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != 0; }));
}

TEST_F(StartupProcess, UninstallWithoutInstanceDeletesTheAutostartValue)
{
    SetRunValue(L"to be removed");
    KernelHandle process = Start(L"/uninstall");
    EXPECT_EQ(WaitForExit(process.get()), 0u);
    EXPECT_EQ(RunValue(), std::nullopt);
    EXPECT_EQ(::FindWindowW(nullptr, kMainFrameTitle), nullptr);
}

TEST_F(StartupProcess, UninstallClosesTheRunningInstanceThenDeletesTheAutostartValue)
{
    KernelHandle first = Start(L"");
    ASSERT_NE(WaitForFrame(), nullptr);
    ASSERT_TRUE(RunValue());
    // Created after the frame, so it is the first window of that title to be found.
    ForeignFrame foreign;

    KernelHandle uninstaller = Start(L"/uninstall");
    EXPECT_EQ(WaitForExit(uninstaller.get()), 0u);
    EXPECT_EQ(::WaitForSingleObject(first.get(), 0), WAIT_OBJECT_0) << "ended before the uninstaller did";
    EXPECT_EQ(WaitForExit(first.get()), 0u);
    EXPECT_EQ(RunValue(), std::nullopt) << "the value would name what the uninstaller deletes";
    EXPECT_FALSE(foreign.WasAskedToClose());
}

// Anyone can hold the instance mutex and show a window with the frame's title that ignores WM_CLOSE:
// "/uninstall" then waits for the mutex only so long, and leaves the foreign window alone.
TEST_F(StartupProcess, UninstallIgnoresAForeignFrameAndWaitsForAHeldMutexOnlySoLong)
{
    ForeignFrame foreign;
    KernelHandle mutex = OwnInstanceMutex();
    ASSERT_TRUE(mutex);
    SetRunValue(L"kept");
    KernelHandle process = Start(L"/uninstall");
    EXPECT_EQ(WaitForExit(process.get(), kInstanceMutexWaitMs + 10000), 0u);
    ::TerminateProcess(process.get(), 1);
    EXPECT_FALSE(foreign.WasAskedToClose());
    EXPECT_EQ(RunValue(), L"kept");
    EXPECT_EQ(FindFrame(), nullptr);
    ::ReleaseMutex(mutex.get());
}

// An instance that is shutting down has no frame left but still holds the mutex for a moment: a start
// then waits for it and becomes the new instance.
TEST_F(StartupProcess, StartDuringAShutdownBecomesTheNextInstance)
{
    KernelHandle mutex = OwnInstanceMutex();
    ASSERT_TRUE(mutex);
    KernelHandle next = Start(L"");
    ::Sleep(500);
    ::ReleaseMutex(mutex.get());
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WindowProcessId(frame), ::GetProcessId(next.get()));
    CloseRunningInstance();
    EXPECT_EQ(WaitForExit(next.get()), 0u);
}

// Started elevated in a folder that holds a planted VoZadora.ocx (none lies beside the executable),
// start-up must not load it: the file is looked for beside the executable only.
TEST_F(StartupProcess, ControlFileIsNeverLoadedFromTheWorkingFolder)
{
    ASSERT_EQ(::GetFileAttributesW((TestFolder() + L"\\VoZadora.ocx").c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t temp[MAX_PATH]{};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"kestrane-planted-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring marker = folder + L"\\" + kPlantedMarker;
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW((TestFolder() + L"\\PlantedControl.dll").c_str(),
                            (folder + L"\\VoZadora.ocx").c_str(), FALSE));

    KernelHandle process = Start(L"", folder.c_str());
    ASSERT_NE(WaitForFrame(), nullptr);
    CloseRunningInstance();
    EXPECT_EQ(WaitForExit(process.get()), 0u);
    EXPECT_EQ(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted file was loaded";
    {
        ModuleHandle planted(::LoadLibraryW((folder + L"\\VoZadora.ocx").c_str()));
        EXPECT_NE(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES)
            << "a planted file that loads";
    }

    ::DeleteFileW(marker.c_str());
    ::DeleteFileW((folder + L"\\VoZadora.ocx").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(StartupProcess, AbandonedInstanceMutexIsTakenOver)
{
    KernelHandle crashed = Start(L"");
    ASSERT_NE(WaitForFrame(), nullptr);
    // Held here so the mutex outlives its owner and is left abandoned.
    KernelHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex));
    ASSERT_TRUE(mutex);
    ::TerminateProcess(crashed.get(), 9);
    ASSERT_EQ(WaitForExit(crashed.get()), 9u);

    KernelHandle next = Start(L"");
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WindowProcessId(frame), ::GetProcessId(next.get()));
    CloseRunningInstance();
    EXPECT_EQ(WaitForExit(next.get()), 0u);
}

TEST_F(StartupProcess, WithoutRightsRelaunchesOnceThroughTheShell)
{
    ASSERT_TRUE(StopAgent());
    ::SetEnvironmentVariableW(L"KESTRANE_TEST_ADMIN", L"0");
    KernelHandle first = Start(L"--probe");
    EXPECT_EQ(WaitForExit(first.get()), 0u);
    HWND frame = WaitForFrame();
    ASSERT_NE(frame, nullptr) << "the relaunched process became the instance";
    EXPECT_NE(WindowProcessId(frame), ::GetProcessId(first.get()));
    CloseRunningInstance();
    EXPECT_EQ(ReportLines(), (std::vector<std::wstring>{L"--probe|0", L"--probe /Service|0"}));
}

TEST_F(StartupProcess, WithoutRightsRelaunchesThroughTheAgentService)
{
    ASSERT_TRUE(StartAgent());
    ::SetEnvironmentVariableW(L"KESTRANE_TEST_ADMIN", L"0");
    KernelHandle first = Start(L"");
    EXPECT_EQ(WaitForExit(first.get()), 0u);
    ASSERT_NE(WaitForFrame(), nullptr) << "the agent started the executable again";
    CloseRunningInstance();
    // The quoted path alone has no quote-blank: the argument text is the whole command line, and the
    // parameters are that text followed by " /Service", of which the agent passes on the switch alone.
    const std::wstring path = Quoted(UnderTestPath());
    EXPECT_EQ(ReportLines(), (std::vector<std::wstring>{path + L"|0", L"/Service|0"}));
}
} // namespace
