// Lock down with the real client control against simulated hosts: the request reaches every host, the
// bar counts exactly the doors that switched, filter 0 shows exactly the others, and the hosts that
// owe an answer to the request stay connected.
#include "res/resource.h"
#include "tests/e2e/EndToEndFixture.h"
#include "tests/support/HostsimProcess.h"
#include "text/StringTable.h"

#include <cwchar>
#include <regex>
#include <set>
#include <tuple>

namespace
{
using DoorKey = std::tuple<int32_t, int32_t, int32_t>; // host, controller, door

struct Emergency : MonitorEndToEnd
{
    // Connects to every host of the simulator and waits until all their doors are known.
    bool ConnectAll(HostsimProcess& sim)
    {
        for (size_t i = 0; i < sim.ports().size(); ++i)
            AddHost(static_cast<int32_t>(i + 1), sim.ports()[i]);
        if (!dlg->Create())
            return false;
        const long doors = sim.ReadyCount("doors");
        return PumpUntil([&] { return dlg->m_mapHosts.Tally().m_nDoors == doors; }, 20000);
    }

    bool EveryHostReceived(HostsimProcess& sim, const std::string& what)
    {
        for (size_t i = 1; i <= sim.ports().size(); ++i)
            if (sim.Command("wait " + std::to_string(i) + " " + what) != "OK 1")
                return false;
        return true;
    }

    bool AllStampsClear() const
    {
        for (const auto& [id, host] : dlg->m_mapHosts)
            if (host->m_dwAliveStamp != 0)
                return false;
        return true;
    }

    bool AllConnected() const
    {
        for (const auto& [id, host] : dlg->m_mapHosts)
            if (!host->m_bConnected)
                return false;
        return true;
    }

    // The doors that the tree shows, by their ids.
    std::set<DoorKey> ShownDoors() const
    {
        std::set<DoorKey> doors;
        for (const auto& [hostId, host] : dlg->m_tree.m_mapNodes)
            for (const auto& [controllerId, controller] : host->mapChildren)
                for (const auto& [doorId, door] : controller->mapChildren)
                    doors.emplace(hostId, controllerId, doorId);
        return doors;
    }
};

// "OK [{"host":1,"ctrl":2,"door":6,"onEmergency":"fail"},...]"
std::set<DoorKey> HeldDoors(const std::string& answer)
{
    std::set<DoorKey> doors;
    const std::regex door(R"re("host":(\d+),"ctrl":(\d+),"door":(\d+))re");
    for (auto it = std::sregex_iterator(answer.begin(), answer.end(), door); it != std::sregex_iterator();
         ++it)
        doors.emplace(std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]));
    return doors;
}
} // namespace

TEST_F(Emergency, LockDownReachesEveryHostTheBarReachesFullAndEveryHostStaysConnected)
{
    g_pfnTickCount = [] { return s_now; };
    s_now = 1000;
    HostsimProcess sim(L"--hosts 3 --controllers 2 --doors 4 --door-delay 5");
    ASSERT_EQ(sim.ports().size(), 3u);
    const long doors = sim.ReadyCount("doors");
    ASSERT_EQ(doors, 24);
    ASSERT_TRUE(ConnectAll(sim));
    dlg->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer); // the test runs the keep-alive passes itself

    dlg->OnLockDown();
    EXPECT_TRUE(EveryHostReceived(sim, "LOCK_DOWN"));
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_progress.GetPos() == doors; }, 15000))
        << dlg->m_progress.GetPos();
    int lower = 0, upper = 0;
    dlg->m_progress.GetRange(lower, upper);
    EXPECT_EQ(upper, doors);
    EXPECT_EQ(dlg->m_progress.Percent(), 100);

    // Each request is answered at once, which clears the stamp it set: 35 s after the click, with a
    // keep-alive pass every 10 s, no host has been taken for lost.
    EXPECT_TRUE(PumpUntil([&] { return AllStampsClear(); }));
    for (DWORD after : {10000, 20000, 30000, 35000})
    {
        s_now = 1000 + after;
        dlg->KeepAlivePass();
        EXPECT_TRUE(PumpUntil([&] { return AllStampsClear(); })) << after;
    }
    EXPECT_TRUE(AllConnected());
    EXPECT_TRUE(EveryHostReceived(sim, "REMOTEMONITOR_LOGIN")) << "no host was reconnected";
}

TEST_F(Emergency, TheBarStopsAtTheDoorsThatSwitchedAndFilterZeroShowsExactlyTheOthers)
{
    HostsimProcess sim; // the sample: some doors fail, some ignore the request
    ASSERT_EQ(sim.ports().size(), 3u);
    const long n = sim.ReadyCount("doors");
    const long k = sim.ReadyCount("fail") + sim.ReadyCount("ignore");
    const std::set<DoorKey> held = HeldDoors(sim.Command("held *"));
    ASSERT_GT(k, 0);
    ASSERT_EQ(held.size(), static_cast<size_t>(k));
    ASSERT_TRUE(ConnectAll(sim));

    dlg->OnLockDown();
    EXPECT_TRUE(EveryHostReceived(sim, "LOCK_DOWN"));
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_progress.GetPos() == n - k; }, 15000))
        << dlg->m_progress.GetPos();
    PumpFor(1500); // the hosts have switched all their doors by now
    EXPECT_EQ(dlg->m_progress.GetPos(), n - k);
    EXPECT_DOUBLE_EQ(dlg->m_progress.Fraction(), static_cast<double>(n - k) / static_cast<double>(n));

    dlg->OnDoorFilter(ID_FILTER_UNLOCK);
    EXPECT_EQ(ShownDoors(), held);
    dlg->OnDoorFilter(ID_FILTER_UNLOCK);
    EXPECT_EQ(ShownDoors().size(), static_cast<size_t>(n));
}

// A generated installation whose doors partly fail and partly ignore the requests: each action ends
// with the bar at the share of the doors that switched and its filter on exactly the others.
TEST_F(Emergency, ForceUnlockThenLockDownOfAGeneratedInstallationStopAtTheDoorsThatHoldBack)
{
    HostsimProcess sim(L"--hosts 2 --controllers 3 --doors 5 --fail 10 --ignore 10 --seed 4 --door-delay 1");
    ASSERT_EQ(sim.ports().size(), 2u);
    const long n = sim.ReadyCount("doors");
    const long k = sim.ReadyCount("fail") + sim.ReadyCount("ignore");
    const std::set<DoorKey> held = HeldDoors(sim.Command("held *"));
    ASSERT_EQ(n, 30);
    ASSERT_GT(sim.ReadyCount("fail"), 0);
    ASSERT_GT(sim.ReadyCount("ignore"), 0);
    ASSERT_EQ(held.size(), static_cast<size_t>(k));
    ASSERT_TRUE(ConnectAll(sim));

    const struct
    {
        void (CVOZadoraTestDlg::*press)();
        const char* request;
        UINT filter; // the filter on the doors that did not get there
    } actions[] = {{&CVOZadoraTestDlg::OnForceUnlock, "FORCE_UNLOCK", ID_FILTER_LOCK},
                   {&CVOZadoraTestDlg::OnLockDown, "LOCK_DOWN", ID_FILTER_UNLOCK}};
    for (const auto& action : actions)
    {
        SCOPED_TRACE(action.request);
        (dlg.get()->*action.press)();
        EXPECT_TRUE(EveryHostReceived(sim, action.request));
        EXPECT_TRUE(PumpUntil([&] { return dlg->m_progress.GetPos() == n - k; }, 15000))
            << dlg->m_progress.GetPos();
        PumpFor(500); // 15 doors a host, 1 ms apart: every report is in by now
        EXPECT_EQ(dlg->m_progress.GetPos(), n - k);
        EXPECT_DOUBLE_EQ(dlg->m_progress.Fraction(), static_cast<double>(n - k) / static_cast<double>(n));

        dlg->OnDoorFilter(action.filter);
        EXPECT_EQ(ShownDoors(), held);
        dlg->OnDoorFilter(action.filter);
        EXPECT_EQ(ShownDoors().size(), static_cast<size_t>(n));
    }
}

// Not part of the suite: shows the main dialog in the middle of a lock-down of the sample, for a
// screenshot. KESTRANE_SHOW_MS sets how long (default 20 s), KESTRANE_SHOW_HEIGHT a window height.
TEST_F(Emergency, DISABLED_ShowALockDownUnderWay)
{
    CStringTable table;
    HostsimProcess sim(L"--door-delay 700");
    ASSERT_TRUE(ConnectAll(sim));
    wchar_t value[16] = {};
    if (::GetEnvironmentVariableW(L"KESTRANE_SHOW_HEIGHT", value, 16))
        ::SetWindowPos(dlg->m_hWnd, nullptr, 0, 0, CVOZadoraTestDlg::kTrackWidth,
                       std::wcstol(value, nullptr, 10), SWP_NOMOVE | SWP_NOZORDER);
    ::SetWindowPos(dlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    dlg->OnLockDown();
    PumpFor(3000);
    dlg->OnDoorFilter(ID_FILTER_UNLOCK);
    dlg->m_tree.SendMessage(WM_VSCROLL, SB_TOP);
    PumpFor(::GetEnvironmentVariableW(L"KESTRANE_SHOW_MS", value, 16) ? std::wcstoul(value, nullptr, 10)
                                                                      : 20000);
}
