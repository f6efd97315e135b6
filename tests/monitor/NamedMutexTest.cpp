// The named mutexes "Tree_Update" and "CalibrateProgress" held by another process: a guarded tree
// update or recount waits for its mutex, gives up and leaves the model's change in place; a mutex whose
// holder died is given back.
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"
#include "text/StringTable.h"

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
};

using TreeUpdate = NamedMutex;
} // namespace

TEST_F(TreeUpdate, AnUpdateSkipsWhileAnotherProcessHoldsTheMutexAndTheModelKeepsTheChange)
{
    CASHost* host = AddHost(1, 5, /*connected=*/false);
    host->m_strName = L"hall";
    dlg->m_tree.UpdateHostNode(host);
    ASSERT_EQ(Tree(), L"hall:1");

    ChildProcess holder(Holder(L"hold", L"Tree_Update"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    const ULONGLONG start = ::GetTickCount64();
    dlg->OnConnected(200, 5);
    const ULONGLONG waited = ::GetTickCount64() - start;
    EXPECT_GE(waited, 2900u) << "the update waits for the mutex";
    EXPECT_TRUE(host->m_bConnected);
    EXPECT_EQ(Tree(), L"hall:1") << "the item was not updated";
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"SendRequest REMOTEMONITOR_LOGIN 5"})
        << "the rest of the event goes on";

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:0");
    EXPECT_TRUE(Free(L"Tree_Update"));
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

    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:0");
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
            door->SetWorkMode(id == 0 ? 6 : 3);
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

// Another process that holds the name delays the button by the wait's limit; the requests still go
// out and the bar shows the new action, uncounted.
TEST_F(CalibrateMutex, AHolderDelaysTheButtonBy3SecondsAtMostAndTheRequestsStillGoOut)
{
    HostWithDoors();
    ChildProcess holder(Holder(L"hold", L"CalibrateProgress"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    const ULONGLONG start = ::GetTickCount64();
    dlg->OnLockDown();
    const ULONGLONG waited = ::GetTickCount64() - start;
    EXPECT_GE(waited, 2900u) << "the recount waits for the mutex";
    EXPECT_LT(waited, 10000u) << "but not without limit";
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"SendRequest LOCK_DOWN 5"});
    EXPECT_EQ(dlg->m_progress.GetWindowText(), L"Lock Down ");
    EXPECT_EQ(dlg->m_progress.GetPos(), 0);
    EXPECT_EQ(Range(), std::make_pair(0, 100)) << "nothing was counted";
    EXPECT_EQ(dlg->m_nDoorTotal, 0);

    holder.CloseInput();
    ASSERT_TRUE(holder.WaitExit());
    dlg->CalibrateProgress();
    EXPECT_EQ(Range(), std::make_pair(0, 4));
    EXPECT_EQ(dlg->m_progress.GetPos(), 1);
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

    dlg->CalibrateProgress();
    EXPECT_EQ(dlg->m_progress.GetPos(), 1);
}
