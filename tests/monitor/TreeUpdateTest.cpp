// The "Tree_Update" mutex held by another process: a guarded tree update waits for it, gives up and
// leaves the model's change in place; a mutex whose holder died is given back.
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <thread>

namespace
{
struct TreeUpdate : MainDialogFixture
{
    static std::wstring Holder(const wchar_t* mode)
    {
        return L"\"" + TestExecutableFolder() + L"mutex_holder.exe\" " + mode + L" Tree_Update";
    }

    // Whether another thread can have the mutex at once, so nobody holds it.
    static bool Free()
    {
        bool free = false;
        std::thread other(
            [&]
            {
                HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Tree_Update");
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
} // namespace

TEST_F(TreeUpdate, AnUpdateSkipsWhileAnotherProcessHoldsTheMutexAndTheModelKeepsTheChange)
{
    CASHost* host = AddHost(1, 5, /*connected=*/false);
    host->m_strName = L"hall";
    dlg->m_tree.UpdateHostNode(host);
    ASSERT_EQ(Tree(), L"hall:1");

    ChildProcess holder(Holder(L"hold"));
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
    EXPECT_TRUE(Free());
}

TEST_F(TreeUpdate, AMutexLeftByADeadHolderIsGivenBackAndThatUpdateSkipped)
{
    CASHost* host = AddHost(1, 5, /*connected=*/false);
    host->m_strName = L"hall";
    dlg->m_tree.UpdateHostNode(host);

    // The mutex outlives its dead holder only while another handle to it is open: the dialog's own,
    // kept since its first guarded update.
    ASSERT_TRUE(dlg->m_treeUpdate.Run([] {}));
    ChildProcess holder(Holder(L"abandon"));
    ASSERT_EQ(holder.ReadLine(10000), "HELD");
    ASSERT_TRUE(holder.WaitExit());
    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:1") << "an abandoned wait does not count";
    EXPECT_TRUE(Free()) << "the mutex the wait took over was released";

    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:0");
    EXPECT_TRUE(Free());
}
