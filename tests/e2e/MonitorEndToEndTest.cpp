// The main dialog with the real client control against real simulated hosts over loopback: hosts
// connect, log in and fill the tree; a host that dies or stops answering is shown and reconnected.
#include "shell/Seams.h"
#include "tests/support/ControlFile.h"
#include "tests/support/HostsimProcess.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TreeInspector.h"
#include "ui/VOZadoraTestDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <fstream>

namespace
{
const wchar_t kNorthGate[] =
    L"North Gate:0+[Gate house:2+[Main gate:5,Side gate:5,Barrier in:5,Barrier out:5],"
    L"Guard post:2+[Post door:5,Post window:5,Locker room:5,Armoury:5,Roof hatch:5]]";
const wchar_t kTestHall[] = L"Test Hall:0+[East:2+[Lobby:5,Stairs:4,Loading bay:5],West:2+[Garage:5,Roof:5]]";

class MonitorEndToEnd : public testing::Test
{
protected:
    static inline DWORD s_now = 1000;

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
        m_ocx = ::LoadLibraryW((TestExecutableFolder() + L"VoZadora.ocx").c_str());
        ASSERT_NE(m_ocx, nullptr);
        dlg = std::make_unique<CVOZadoraTestDlg>();
        dlg->m_clientHost.SetControlFactory([this] { return CreateControlFromFile(m_ocx); });
    }

    void TearDown() override
    {
        dlg.reset();
        g_pfnTickCount = &SystemTickCount;
        ::CoUninitialize();
    }

    void AddHost(int32_t id, LONG port)
    {
        auto host = std::make_unique<CASHost>(id);
        host->m_strName = L"host " + std::to_wstring(id);
        host->m_strAddress = L"127.0.0.1";
        host->m_nPort = port;
        host->m_strUser = L"operator";
        host->m_strPassword = L"operator";
        ASSERT_TRUE(dlg->AddHost(std::move(host)));
    }

    HWND Tree() const { return dlg->m_tree.m_hWnd; }
    std::wstring Host(const std::wstring& name) const
    {
        for (HTREEITEM item : ChildItems(Tree()))
            if (ItemText(Tree(), item) == name)
                return ItemText(Tree(), item) + L":" + std::to_wstring(ItemImage(Tree(), item)) + L"+[" +
                       DescribeTree(Tree(), item) + L"]";
        return L"(no host " + name + L")";
    }
    // Pumps until the tree shows the host as given.
    bool Shows(const std::wstring& expected, DWORD timeoutMs = 15000)
    {
        const std::wstring name = expected.substr(0, expected.find(L':'));
        return PumpUntil([&] { return Host(name) == expected; }, timeoutMs);
    }

    static std::wstring Installation()
    {
        return L"--file \"" + TestExecutableFolder() + L"installation.json\"";
    }

    std::unique_ptr<CVOZadoraTestDlg> dlg;

private:
    HMODULE m_ocx = nullptr;
};

// An installation file written for one test and deleted after it.
class TemporaryInstallation
{
public:
    explicit TemporaryInstallation(const std::string& json)
    {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        m_path =
            std::wstring(folder) + L"kestrane-e2e-" + std::to_wstring(::GetCurrentProcessId()) + L".json";
        std::ofstream(m_path.c_str(), std::ios::binary) << json;
    }
    ~TemporaryInstallation() { ::DeleteFileW(m_path.c_str()); }
    std::wstring Argument() const { return L"--file \"" + m_path + L"\""; }

private:
    std::wstring m_path;
};
} // namespace

TEST_F(MonitorEndToEnd, HostsConnectLogInAndShowTheirControllersAndDoors)
{
    HostsimProcess sim; // the built-in sample: three hosts
    ASSERT_EQ(sim.ports().size(), 3u);
    for (size_t i = 0; i < sim.ports().size(); ++i)
        AddHost(static_cast<int32_t>(i + 1), sim.ports()[i]);
    ASSERT_TRUE(dlg->Create()); // its first connect pass runs at once

    EXPECT_TRUE(Shows(kNorthGate)) << Host(L"North Gate");
    // 3 hosts, 7 controllers, 39 doors.
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_tree.GetCount() == 49; }, 15000)) << dlg->m_tree.GetCount();
    for (const char* host : {"1", "2", "3"})
        EXPECT_EQ(sim.Command(std::string("wait ") + host + " REMOTEMONITOR_LOGIN"), "OK 1") << host;
    for (const auto& [id, host] : dlg->m_mapHosts)
        EXPECT_TRUE(host->m_bConnected) << id;
}

TEST_F(MonitorEndToEnd, ADeadHostShowsItsLastDevicesAndIsClearedAndFilledWhenItReturns)
{
    const LONG port = UnusedLoopbackPort();
    auto sim = std::make_unique<HostsimProcess>(Installation(), port);
    ASSERT_EQ(sim->ports(), std::vector<LONG>{port});
    AddHost(1, port);
    ASSERT_TRUE(dlg->Create());
    ASSERT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");

    EXPECT_EQ(sim->Command("die"), "OK");
    ASSERT_TRUE(sim->WaitExit());
    std::wstring dead = kTestHall;
    dead.replace(dead.find(L":0+"), 3, L":1+");
    EXPECT_TRUE(Shows(dead)) << Host(L"Test Hall");

    // The host comes back on its port with other devices: the old ones go, the new ones come.
    TemporaryInstallation returned(R"({"users":[{"name":"operator","password":"operator","privilege":384}],
        "hosts":[{"name":"Test Hall","controllers":[{"id":5,"name":"North","doors":[{"id":1,"name":"Gate"}]}]}]})");
    sim = std::make_unique<HostsimProcess>(returned.Argument(), port);
    ASSERT_EQ(sim->ports(), std::vector<LONG>{port});
    EXPECT_TRUE(Shows(L"Test Hall:0+[North:2+[Gate:5]]")) << Host(L"Test Hall");
}

TEST_F(MonitorEndToEnd, AHostThatStopsAnsweringKeepAliveIsReconnected)
{
    g_pfnTickCount = [] { return s_now; };
    HostsimProcess sim(Installation());
    ASSERT_EQ(sim.ports().size(), 1u);
    AddHost(1, sim.ports()[0]);
    ASSERT_TRUE(dlg->Create());
    dlg->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer); // the test runs the keep-alive passes itself
    ASSERT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");

    // An answering host: its answer clears the stamp.
    s_now = 1000;
    dlg->KeepAlivePass();
    CASHost* host = dlg->FindHost(1);
    EXPECT_TRUE(PumpUntil([&] { return host->m_dwAliveStamp == 0; }));

    ASSERT_EQ(sim.Command("keepalive 1 off"), "OK");
    dlg->KeepAlivePass();
    ASSERT_EQ(sim.Command("wait 1 CHECK_ALIVE 2"), "OK 2");
    s_now += 20001;
    dlg->KeepAlivePass();
    // The link is dropped, reported closed and opened again by a connect pass.
    EXPECT_TRUE(PumpUntil([&] { return !host->m_bConnected; }));
    EXPECT_TRUE(PumpUntil([&] { return host->m_bConnected; }));
    EXPECT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");
    EXPECT_EQ(sim.Command("wait 1 REMOTEMONITOR_LOGIN 2"), "OK 2");
}

// Not part of the suite: shows the main dialog with the sample installation connected for a while,
// for a screenshot. KESTRANE_SHOW_MS sets how long (default 20 s).
TEST_F(MonitorEndToEnd, DISABLED_ShowTheSampleInstallation)
{
    HostsimProcess sim;
    ASSERT_EQ(sim.ports().size(), 3u);
    for (size_t i = 0; i < sim.ports().size(); ++i)
        AddHost(static_cast<int32_t>(i + 1), sim.ports()[i]);
    ASSERT_TRUE(dlg->Create());
    ::SetWindowPos(dlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_tree.GetCount() == 49; }, 15000));
    ASSERT_EQ(sim.Command("workmode 1 1 1 6"), "OK");
    ASSERT_EQ(sim.Command("workmode 1 2 0 5"), "OK");
    ASSERT_EQ(sim.Command("door-status 1 1 2 2"), "OK");
    PumpFor(500);
    dlg->m_tree.SelectItem(FindItem(Tree(), {L"North Gate", L"Gate house", L"Main gate"}));
    dlg->m_tree.SetFocus();
    dlg->m_tree.SendMessage(WM_VSCROLL, SB_TOP);
    wchar_t rect[64];
    RECT r{};
    dlg->GetWindowRect(&r);
    swprintf(rect, 64, L"dialog at %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    ::OutputDebugStringW(rect);
    std::wprintf(L"%ls", rect);
    std::fflush(stdout);
    wchar_t ms[16] = {};
    PumpFor(::GetEnvironmentVariableW(L"KESTRANE_SHOW_MS", ms, 16) ? std::wcstoul(ms, nullptr, 10) : 20000);
}
