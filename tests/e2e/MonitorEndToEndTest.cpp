// The main dialog with the real client control against real simulated hosts over loopback: hosts
// connect, log in and fill the tree; a host that dies or stops answering is shown and reconnected.
#include "tests/e2e/EndToEndFixture.h"
#include "tests/support/HostsimProcess.h"
#include "tests/support/LoopbackPort.h"
#include "text/StringTable.h"

#include <cstdio>
#include <cwchar>

namespace
{
const wchar_t kNorthGate[] =
    L"North Gate:0+[Gate house:2+[Main gate:5,Side gate:5,Barrier in:5,Barrier out:5],"
    L"Guard post:2+[Post door:5,Post window:5,Locker room:5,Armoury:5,Roof hatch:5]]";
const wchar_t kTestHall[] = L"Test Hall:0+[East:2+[Lobby:5,Stairs:4,Loading bay:5],West:2+[Garage:5,Roof:5]]";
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
    dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer); // the test runs the connect passes itself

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
    dlg->ConnectAllHosts();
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
    dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer); // and the connect passes after the first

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
    EXPECT_TRUE(PumpUntil([&] { return !host->m_bConnected && host->m_nLinkNo == 0; }));
    dlg->ConnectAllHosts();
    EXPECT_TRUE(PumpUntil([&] { return host->m_bConnected; }));
    EXPECT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");
    EXPECT_EQ(sim.Command("wait 1 REMOTEMONITOR_LOGIN 2"), "OK 2");
}

TEST_F(MonitorEndToEnd, ARefusedLoginDropsTheLinkUntilTheHostAcceptsAgain)
{
    HostsimProcess sim(Installation());
    ASSERT_EQ(sim.ports().size(), 1u);
    ASSERT_EQ(sim.Command("login 1 refuse"), "OK");
    AddHost(1, sim.ports()[0]);
    ASSERT_TRUE(dlg->Create());
    dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer); // the test runs the connect passes itself
    dlg->ConnectAllHosts();

    EXPECT_TRUE(Received(sim, 1, "REMOTEMONITOR_LOGIN"));
    CASHost* host = dlg->FindHost(1);
    EXPECT_TRUE(PumpUntil([&] { return host->m_nLinkNo == 0 && sim.Links(1) == 0; }));
    EXPECT_FALSE(host->m_bConnected);
    EXPECT_EQ(Host(L"host 1"), L"host 1:1+[]") << "shown disconnected, with no devices";
    EXPECT_EQ(host->m_nPrivilege, 0u);
    EXPECT_TRUE(dlg->m_btnLockDown.IsWindowEnabled()) << "a refusal leaves the buttons alone";

    ASSERT_EQ(sim.Command("login 1 accept"), "OK");
    dlg->ConnectAllHosts();
    EXPECT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");
    EXPECT_EQ(host->m_nPrivilege, 384u);
}

// The host asks for a door, a controller or itself to be taken off the monitor (and forgets them).
TEST_F(MonitorEndToEnd, RemoveMonitorTakesADoorOrAControllerOffTheTreeAndReconnectsForTheWholeHost)
{
    HostsimProcess sim(Installation());
    ASSERT_EQ(sim.ports().size(), 1u);
    AddHost(1, sim.ports()[0]);
    ASSERT_TRUE(dlg->Create());
    ASSERT_TRUE(Shows(kTestHall)) << Host(L"Test Hall");
    dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer); // the test runs the connect passes itself

    ASSERT_EQ(sim.Command("remove 1 1 1"), "OK"); // Stairs
    EXPECT_TRUE(Shows(L"Test Hall:0+[East:2+[Lobby:5,Loading bay:5],West:2+[Garage:5,Roof:5]]"))
        << Host(L"Test Hall");
    ASSERT_EQ(sim.Command("remove 1 2"), "OK"); // West with its doors
    EXPECT_TRUE(Shows(L"Test Hall:0+[East:2+[Lobby:5,Loading bay:5]]")) << Host(L"Test Hall");
    EXPECT_EQ(dlg->m_mapHosts.Tally().m_nDoors, 2);

    ASSERT_EQ(sim.Command("remove 1 -1"), "OK");
    CASHost* host = dlg->FindHost(1);
    EXPECT_TRUE(PumpUntil([&] { return host->m_nLinkNo == 0; })) << "the link is dropped";
    dlg->ConnectAllHosts();
    EXPECT_TRUE(Received(sim, 1, "REMOTEMONITOR_LOGIN", 2)) << "the host is logged in again";
    EXPECT_TRUE(Shows(L"Test Hall:0+[East:2+[Lobby:5,Loading bay:5]]")) << Host(L"Test Hall");
    EXPECT_TRUE(host->m_bConnected);
}

// Not part of the suite: shows the main dialog with the sample installation connected for a while,
// for a screenshot. KESTRANE_SHOW_MS sets how long (default 20 s).
TEST_F(MonitorEndToEnd, DISABLED_ShowTheSampleInstallation)
{
    CStringTable table;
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
