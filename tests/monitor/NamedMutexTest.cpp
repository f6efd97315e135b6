// The named mutexes "Tree_Update" and "CalibrateProgress" held by another process: the first guarded
// tree update or recount waits for its mutex and gives up, later ones only try it, the model keeps
// every change, and what was skipped is done once the mutex is had again; a mutex whose holder died
// is given back.
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/TestFolder.h"
#include "text/StringTable.h"

#include <map>
#include <thread>

namespace
{
struct NamedMutex : MainDialogFixture
{
    static std::wstring Holder(const wchar_t* mode, const wchar_t* name)
    {
        return L"\"" + TestExecutableFolder() + L"mutex_holder.exe\" " + mode + L" " + name;
    }

    // Whether another thread can have the mutex at once, so nobody holds it.
    static bool Free(const wchar_t* name)
    {
        bool free = false;
        std::thread other(
            [&]
            {
                HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
                const DWORD wait = mutex ? ::WaitForSingleObject(mutex, 0) : WAIT_FAILED;
                free = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
                if (free)
                    ::ReleaseMutex(mutex);
                if (mutex)
                    ::CloseHandle(mutex);
            });
        other.join();
        return free;
    }

    // A message from the host on link 5 with the given keys, delivered to its handler.
    void Report(CVOZadoraTestDlg::MessageHandler handler, const std::map<std::wstring, LONG>& ints,
                const std::map<std::wstring, std::wstring>& texts = {})
    {
        fake->ClearAnswers();
        for (const auto& [key, value] : ints)
            fake->Answer(DISPID_VZ_GET_INT_PARAM, key, Variant::Int4(value));
        for (const auto& [key, value] : texts)
            fake->Answer(DISPID_VZ_GET_STRING_PARAM, key, Variant::String(value));
        (dlg.get()->*handler)(L"", 5);
    }
};

using TreeUpdate = NamedMutex;
} // namespace

// The first update waits for the mutex and gives up; from then on updates only try it, and every item
// that they skipped is shown once the holder lets go, without a further event. A device that went
// meanwhile is not brought back.
TEST_F(TreeUpdate, AHolderCostsOneWaitAndEverySkippedItemIsShownOnceItLetsGo)
{
    CASHost* host = AddHost(1, 5, /*connected=*/false);
    host->m_strName = L"hall";
    dlg->m_tree.UpdateHostNode(host);
    ASSERT_EQ(Tree(), L"hall:1");

    ChildProcess holder(Holder(L"hold", L"Tree_Update"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    ULONGLONG start = ::GetTickCount64();
    dlg->OnConnected(200, 5);
    EXPECT_GE(::GetTickCount64() - start, 2900u) << "the first update waits for the mutex";
    EXPECT_TRUE(host->m_bConnected);
    EXPECT_EQ(Tree(), L"hall:1") << "the item was not updated";
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"SendRequest REMOTEMONITOR_LOGIN 5"})
        << "the rest of the event goes on";

    start = ::GetTickCount64();
    Report(&CVOZadoraTestDlg::OnCtrlParam, {{L"C_ID", 3}, {L"C_TYPE", 1}}, {{L"C_NAME", L"east"}});
    Report(&CVOZadoraTestDlg::OnCtrlStatus, {{L"C_ID", 3}, {L"C_STATUS", 6}});
    for (int32_t door = 0; door < 3; ++door)
        Report(&CVOZadoraTestDlg::OnDoorParam, {{L"C_ID", 3}, {L"D_ID", door}, {L"D_WORKMODE", 3}},
               {{L"D_NAME", L"door " + std::to_wstring(door)}});
    Report(&CVOZadoraTestDlg::OnDoorWorkMode, {{L"C_ID", 3}, {L"D_ID", 0}, {L"D_WORKMODE", 6}});
    Report(&CVOZadoraTestDlg::OnDoorStatus, {{L"C_ID", 3}, {L"D_ID", 1}, {L"D_STATUS", 2}});
    Report(&CVOZadoraTestDlg::OnRemoveMonitor, {{L"C_ID", 3}, {L"D_ID", 2}});
    EXPECT_LT(::GetTickCount64() - start, 2900u) << "no later update waits";
    EXPECT_EQ(Tree(), L"hall:1");
    EXPECT_EQ(dlg->m_mapHosts.Tally().m_nDoors, 2);

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    EXPECT_TRUE(PumpUntil([&] { return Tree() == L"hall:0+[east:2+[door 0:7,door 1:4]]"; }, 5000)) << Tree();
    EXPECT_TRUE(Free(L"Tree_Update"));
    dlg->OnConnectFailed(200, 5);
    EXPECT_EQ(Tree(), L"hall:1+[east:2+[door 0:7,door 1:4]]") << "updates are done at once again";
}

TEST_F(TreeUpdate, AMutexLeftByADeadHolderIsGivenBackAndThatUpdateSkipped)
{
    CASHost* host = AddHost(1, 5, /*connected=*/false);
    host->m_strName = L"hall";
    dlg->m_tree.UpdateHostNode(host);

    // The mutex outlives its dead holder only while another handle to it is open: the dialog's own,
    // kept since its first guarded update.
    ASSERT_TRUE(dlg->m_treeUpdate.Run([] {}));
    ChildProcess holder(Holder(L"abandon", L"Tree_Update"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    ASSERT_TRUE(holder.WaitExit());
    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:1") << "an abandoned wait does not count";
    EXPECT_TRUE(Free(L"Tree_Update")) << "the mutex the wait took over was released";

    EXPECT_TRUE(PumpUntil([&] { return Tree() == L"hall:0"; }, 5000)) << "the skipped update follows";
    EXPECT_TRUE(Free(L"Tree_Update"));
}

namespace
{
struct CalibrateMutex : NamedMutex
{
    CStringTable table; // English, from beside the test

    CASHost* HostWithDoors()
    {
        CASHost* host = AddHost(1, 5);
        auto controller = std::make_unique<CController>(1);
        for (int32_t id = 0; id < 4; ++id)
        {
            auto door = std::make_unique<CDoor>(1, id);
            door->SetWorkMode(id == 0 ? 6 : id < 3 ? 5 : 3); // 1 locked down, 2 force-unlocked
            controller->AddDoor(std::move(door));
        }
        host->AddController(std::move(controller));
        return host;
    }

    std::pair<int, int> Range() const
    {
        int lower = 0, upper = 0;
        dlg->m_progress.GetRange(lower, upper);
        return {lower, upper};
    }
};
} // namespace

// Another process that holds the name delays the first click by the wait's limit, after its requests
// have gone out, and later clicks not at all; the bar shows the new action, uncounted, until the holder
// lets go.
TEST_F(CalibrateMutex, AHolderCostsTheButtonsOneWaitAfterTheRequestsAndTheBarCatchesUpOnRelease)
{
    HostWithDoors();
    ChildProcess holder(Holder(L"hold", L"CalibrateProgress"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    ULONGLONG start = ::GetTickCount64();
    dlg->OnLockDown();
    const ULONGLONG waited = ::GetTickCount64() - start;
    EXPECT_GE(waited, 2900u) << "the recount waits for the mutex";
    EXPECT_LT(waited, 10000u) << "but not without limit";
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"SendRequest LOCK_DOWN 5"});
    EXPECT_EQ(dlg->m_progress.GetWindowText(), L"Lock Down ");
    EXPECT_EQ(dlg->m_progress.GetPos(), 0);
    EXPECT_EQ(Range(), std::make_pair(0, 100)) << "nothing was counted";
    EXPECT_EQ(dlg->m_nDoorTotal, 0);

    start = ::GetTickCount64();
    dlg->OnForceUnlock();
    EXPECT_LT(::GetTickCount64() - start, 2900u) << "no later recount waits";
    EXPECT_EQ(dlg->m_progress.GetWindowText(), L"Force Unlock ");

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    EXPECT_TRUE(PumpUntil([&] { return Range() == std::make_pair(0, 4); }, 5000)) << "the recount follows";
    EXPECT_EQ(dlg->m_progress.GetPos(), 2) << "counted for the action last asked for";
    EXPECT_TRUE(Free(L"CalibrateProgress"));
}

TEST_F(CalibrateMutex, AMutexLeftByADeadHolderIsGivenBackAndThatRecountSkipped)
{
    HostWithDoors();
    dlg->CalibrateProgress(); // opens the mutex, which then outlives its dead holder
    ChildProcess holder(Holder(L"abandon", L"CalibrateProgress"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    ASSERT_TRUE(holder.WaitExit());
    dlg->OnLockDown();
    EXPECT_EQ(Range(), std::make_pair(0, 4)) << "the range of the recount before";
    EXPECT_EQ(dlg->m_progress.GetPos(), 0) << "an abandoned wait does not count";
    EXPECT_TRUE(Free(L"CalibrateProgress")) << "the mutex the wait took over was released";

    EXPECT_TRUE(PumpUntil([&] { return dlg->m_progress.GetPos() == 1; }, 5000))
        << "the skipped recount follows";
}
