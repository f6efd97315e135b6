// Kestrane.exe as it ships, staged in a folder of its own with the client control and the string
// table, against simulated hosts: seen from outside, through its windows, its host list file and what
// the hosts receive. It takes the machine-wide names (instance mutex, frame title, Run value) and
// registers the control, so it takes turns with the other tests that use them.
#include "model/HostListFormat.h"
#include "res/resource.h"
#include "shell/AutoStart.h"
#include "tests/support/HostDialogSteps.h"
#include "tests/support/HostsimProcess.h"
#include "tests/support/RegistryTurn.h"
#include "tests/support/RunningInstance.h"
#include "tests/support/ScratchAppFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
bool Enabled(HWND dialog, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

LRESULT TreeItems(HWND dialog)
{
    return ::SendMessageW(::GetDlgItem(dialog, IDC_DOOR_TREE), TVM_GETCOUNT, 0, 0);
}

struct HostDialogSearch
{
    HWND owner;
    HWND found;
};

BOOL CALLBACK MatchHostDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<HostDialogSearch*>(param);
    if (::GetWindow(window, GW_OWNER) != search->owner || !::IsWindowVisible(window) || !IsHostDialog(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The host dialog that the main dialog of the other process has open.
HWND OpenHostDialog(HWND mainDialog)
{
    HostDialogSearch search{mainDialog, nullptr};
    ::EnumWindows(&MatchHostDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HostListRecord Record(int32_t id, std::u16string name, std::u16string user, LONG port)
{
    return {id, std::move(name), user, user, u"127.0.0.1", static_cast<int32_t>(port)};
}

class KestraneProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FindFrame(), nullptr) << "another instance runs";
        for (const wchar_t* file : {L"Kestrane.exe", L"VoZadora.ocx"})
            ASSERT_TRUE(
                ::CopyFileW((TestExecutableFolder() + file).c_str(), m_folder.File(file).c_str(), FALSE));
    }

    void TearDown() override
    {
        // An instance that a failed test left running is closed the way the uninstaller does it.
        if (m_instance && ::WaitForSingleObject(m_instance.get(), 0) == WAIT_TIMEOUT)
        {
            KernelHandle closer = Start(L"/uninstall");
            if (WaitForExit(m_instance.get()) == STILL_ACTIVE)
                ::TerminateProcess(m_instance.get(), 1);
            if (WaitForExit(closer.get()) == STILL_ACTIVE)
                ::TerminateProcess(closer.get(), 1);
        }
        m_instance.reset();
        SetAutoStart(FALSE);
        // Start-up registered the staged control, which goes with the folder.
        ModuleHandle control(::LoadLibraryW(m_folder.File(L"VoZadora.ocx").c_str()));
        using Export = HRESULT(WINAPI*)();
        if (auto unregister =
                control ? reinterpret_cast<Export>(::GetProcAddress(control.get(), "DllUnregisterServer"))
                        : nullptr)
            unregister();
    }

    KernelHandle Start(const std::wstring& arguments) const
    {
        const std::wstring program = m_folder.File(L"Kestrane.exe");
        return StartProcess(program, Quoted(program) + (arguments.empty() ? L"" : L" " + arguments));
    }

    static HWND WaitForDialog()
    {
        HWND frame = WaitForFrame();
        HWND dialog = nullptr;
        WaitUntil([&] { return frame && (dialog = MainDialogOf(frame)) != nullptr; });
        return dialog;
    }

    std::wstring HostListFile() const { return m_folder.File(L"BrevantKestraneHosts"); }
    void WriteHosts(const std::vector<HostListRecord>& records) const
    {
        const std::vector<uint8_t> bytes = WriteHostList(records);
        std::ofstream(HostListFile().c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<HostListRecord> ReadHosts() const
    {
        std::ifstream file(HostListFile().c_str(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        return ReadHostList(bytes);
    }

    MachineStateLock m_lock;
    RegistryTurn m_registry;
    ScratchAppFolder m_folder;
    KernelHandle m_instance;
};
} // namespace

// The sample's "operator" may do both emergency actions, its "guard" only force-unlock.
TEST_F(KestraneProcess, FirstStartConnectsEveryHostAndTheButtonsFollowTheLastLogin)
{
    HostsimProcess sim;
    ASSERT_EQ(sim.ports().size(), 3u);
    // The third host answers everything 400 ms late, so its login is the last.
    ASSERT_EQ(sim.Command("delay 3 400"), "OK");
    WriteHosts({Record(1, u"North", u"guard", sim.ports()[0]), Record(2, u"Store", u"guard", sim.ports()[1]),
                Record(3, u"Office", u"operator", sim.ports()[2])});

    m_instance = Start(L"");
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; })) << "a start without /minimize";

    EXPECT_TRUE(WaitUntil([&] { return !Enabled(dialog, IDC_LOCK_DOWN); })) << "a guard logged in";
    EXPECT_TRUE(Enabled(dialog, IDC_FORCE_UNLOCK));
    EXPECT_EQ(sim.Command("wait 1 REMOTEMONITOR_LOGIN"), "OK 1");
    EXPECT_EQ(sim.Command("wait 2 REMOTEMONITOR_LOGIN"), "OK 1");
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dialog, IDC_LOCK_DOWN); })) << "then the operator";
    EXPECT_TRUE(Enabled(dialog, IDC_FORCE_UNLOCK));
    // 3 hosts, 7 controllers, 39 doors.
    EXPECT_TRUE(WaitUntil([&] { return TreeItems(dialog) == 49; })) << TreeItems(dialog);
}

TEST_F(KestraneProcess, ASecondStartBringsTheHiddenWindowToTheFront)
{
    m_instance = Start(L"/minimize");
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(::IsWindowVisible(dialog));

    KernelHandle second = Start(L"");
    EXPECT_EQ(WaitForExit(second.get()), 0u);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) && ::GetForegroundWindow() == dialog; }))
        << ::IsWindowVisible(dialog);
    EXPECT_EQ(::WaitForSingleObject(m_instance.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(KestraneProcess, UninstallClosesTheInstanceAndARestartConnectsTheHostAddedThroughItsDialog)
{
    HostsimProcess sim(L"--file \"" + TestExecutableFolder() + L"installation.json\"");
    ASSERT_EQ(sim.ports().size(), 1u);
    const LONG port = sim.ports()[0];
    m_instance = Start(L""); // no host list yet
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    // Clicked as an operator would, once the dialog is shown: found earlier, it may not have its
    // buttons yet, and a click that names no button is taken for a menu command.
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));

    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ADD_HOST, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_ADD_HOST)));
    HWND hostDialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (hostDialog = OpenHostDialog(dialog)) != nullptr; }));
    FillHostDialog(hostDialog, {L"Hall", L"127.0.0.1", std::to_wstring(port), L"operator", L"operator"});
    EXPECT_EQ(sim.Command("wait 1 REMOTEMONITOR_LOGIN"), "OK 1") << "the next connect pass logs it in";

    KernelHandle closer = Start(L"/uninstall");
    EXPECT_EQ(WaitForExit(closer.get()), 0u);
    EXPECT_EQ(WaitForExit(m_instance.get(), 0), 0u) << "the instance ended first, by its own exit";
    EXPECT_EQ(FindFrame(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return sim.Links(1) == 0; }));
    // Saved at the exit with the name that the host reported in place of the one typed in.
    EXPECT_EQ(ReadHosts(), std::vector<HostListRecord>{Record(1, u"Test Hall", u"operator", port)});

    m_instance = Start(L"/minimize");
    ASSERT_NE(WaitForDialog(), nullptr);
    EXPECT_EQ(sim.Command("wait 1 REMOTEMONITOR_LOGIN 2"), "OK 2") << "the restart connects the kept host";
}
