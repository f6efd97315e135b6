// Another process holds "Tree_Update" or "CalibrateProgress" while a real host, through the real
// control, reports its doors or a lock-down: the dialog keeps answering (the holder costs it one
// wait at most), the model takes every report, and once the holder lets go the tree and the bar catch
// up with the model without any further report.
#include "tests/e2e/EndToEndFixture.h"
#include "tests/support/AnswerWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostsimProcess.h"
#include "text/StringTable.h"

#include <cstdio>
#include <thread>

namespace
{
struct HeldMutex : MonitorEndToEnd
{
    // One simulated host of 3 controllers with 13 doors each.
    static constexpr wchar_t kShape[] = L"--hosts 1 --controllers 3 --doors 13";
    static constexpr long kDoors = 39;

    static std::wstring Holder(const wchar_t* name)
    {
        return L"\"" + TestExecutableFolder() + L"mutex_holder.exe\" hold " + name;
    }

    long DoorsKnown() const { return dlg->m_mapHosts.Tally().m_nDoors; }

    // The tree as DescribeTree would show it if it followed the model exactly.
    std::wstring ModelAsTree() const
    {
        std::wstring text;
        const auto item = [](const std::wstring& name, int image)
        { return name + L":" + std::to_wstring(image); };
        for (const auto& [hostId, host] : dlg->m_mapHosts)
        {
            text += (text.empty() ? L"" : L",") +
                    item(host->m_strName, host->m_bConnected ? CDoorTreeCtrl::IMAGE_HOST_CONNECTED
                                                             : CDoorTreeCtrl::IMAGE_HOST_DISCONNECTED);
            std::wstring controllers;
            for (const auto& [controllerId, controller] : host->m_mapControllers)
            {
                std::wstring doors;
                for (const auto& [doorId, door] : controller->m_mapDoors)
                    doors +=
                        (doors.empty() ? L"" : L",") + item(door->m_strName, CDoorTreeCtrl::DoorImage(*door));
                controllers += (controllers.empty() ? L"" : L",") +
                               item(controller->m_strName, controller->IsOnline()
                                                               ? CDoorTreeCtrl::IMAGE_CONTROLLER_ONLINE
                                                               : CDoorTreeCtrl::IMAGE_CONTROLLER_OFFLINE) +
                               (doors.empty() ? L"" : L"+[" + doors + L"]");
            }
            text += controllers.empty() ? L"" : L"+[" + controllers + L"]";
        }
        return text;
    }
    std::wstring Shown() const { return DescribeTree(Tree()); }
};
} // namespace

TEST_F(HeldMutex, TreeUpdateHeldWhileAHostReportsItsDoorsCostsOneWaitAndTheTreeCatchesUpOnRelease)
{
    HostsimProcess sim(kShape);
    ASSERT_EQ(sim.ports().size(), 1u);
    ASSERT_EQ(sim.ReadyCount("doors"), kDoors);
    ChildProcess holder(Holder(L"Tree_Update"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    AddHost(1, sim.ports()[0]);
    ASSERT_TRUE(dlg->Create());

    // Without the bound every one of the 40-odd guarded updates would wait 3 s, and this would run out.
    AnswerWatch held(dlg->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return DoorsKnown() == kDoors; }, 20000)) << DoorsKnown();
    held.Stop();
    EXPECT_LE(held.SlowAnswers(), 1) << "one wait for the mutex at most";
    EXPECT_LT(held.LongestMs(), 5000u);
    EXPECT_EQ(Shown(), L"") << "no guarded update was done, so not even the host has an item";

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    AnswerWatch released(dlg->m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return Shown() == ModelAsTree(); }, 10000)) << Shown();
    released.Stop();
    EXPECT_EQ(released.SlowAnswers(), 0);
    EXPECT_EQ(ChildItems(Tree(), ChildItems(Tree()).at(0)).size(), 3u);
    std::printf(
        "[ figures ] longest unanswered WM_NULL with Tree_Update held: %lu ms, after release: %lu ms\n",
        held.LongestMs(), released.LongestMs());
}

TEST_F(HeldMutex, CalibrateProgressHeldDuringALockDownDelaysOnlyTheBarWhichCatchesUpOnRelease)
{
    CStringTable table; // English, from beside the test
    HostsimProcess sim(std::wstring(kShape) + L" --fail 25 --door-delay 20");
    ASSERT_EQ(sim.ports().size(), 1u);
    const long done = kDoors - sim.ReadyCount("fail");
    ASSERT_GT(sim.ReadyCount("fail"), 0);
    AddHost(1, sim.ports()[0]);
    ASSERT_TRUE(dlg->Create());
    ASSERT_TRUE(PumpUntil([&] { return DoorsKnown() == kDoors && Shown() == ModelAsTree(); }, 20000));

    ChildProcess holder(Holder(L"CalibrateProgress"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    // The host sees the request while the button still waits for the mutex to count.
    ULONGLONG requestSeen = 0;
    std::thread host(
        [&]
        {
            if (sim.Command("wait 1 LOCK_DOWN 1 10000") == "OK 1")
                requestSeen = ::GetTickCount64();
        });
    dlg->OnLockDown();
    const ULONGLONG clickDone = ::GetTickCount64();
    host.join();
    EXPECT_NE(requestSeen, 0u);
    EXPECT_LT(requestSeen, clickDone) << "the request went out before the wait for the mutex";

    AnswerWatch held(dlg->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_mapHosts.Tally().m_nLockedDown == done; }, 20000));
    held.Stop();
    EXPECT_EQ(held.SlowAnswers(), 0) << "no recount waited again";
    EXPECT_EQ(dlg->m_progress.GetWindowText(), L"Lock Down ");
    EXPECT_EQ(dlg->m_progress.GetPos(), 0) << "no recount was done";
    EXPECT_EQ(Shown(), ModelAsTree()) << "the tree does not wait for the recount's mutex";

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_progress.GetPos() == done; }, 5000))
        << dlg->m_progress.GetPos();
    int lower = 0, upper = 0;
    dlg->m_progress.GetRange(lower, upper);
    EXPECT_EQ(upper, kDoors);
    EXPECT_DOUBLE_EQ(dlg->m_progress.Fraction(), static_cast<double>(done) / kDoors);
    std::printf(
        "[ figures ] longest unanswered WM_NULL with CalibrateProgress held, after the click: %lu ms\n",
        held.LongestMs());
}
