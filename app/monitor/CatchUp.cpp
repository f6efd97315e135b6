#include "ui/VOZadoraTestDlg.h"

// The tree updates that follow a connection step or a device message, and the recount, each under its
// named mutex. The model has changed before; what could not be shown for want of the mutex is
// remembered and shown later, so the tree and the bar always catch up with the model. Once another
// process has held a mutex past one full wait, nothing waits for it again until it has been had, so
// that process can hold up the dialog by one wait at most.

void CVOZadoraTestDlg::GuardedTreeUpdate(const CASHost* host, const CController* controller,
                                         const CDoor* door)
{
    if (!host || m_treeUpdate.Run([&] { ShowTreeNode(host, controller, door); }))
        return;
    constexpr int64_t none = PendingTreeUpdates::kNone;
    m_pendingTree.Mark({host->m_nID, controller ? controller->m_nID : none, door ? door->m_nID : none});
    ScheduleCatchUp();
}

void CVOZadoraTestDlg::ShowTreeNode(const CASHost* host, const CController* controller, const CDoor* door)
{
    if (door)
        m_tree.UpdateDoorNode(host, controller, door);
    else if (controller)
        m_tree.UpdateControllerNode(host, controller);
    else
        m_tree.UpdateHostNode(host);
}

void CVOZadoraTestDlg::ShowPendingNode(const PendingTreeUpdates::Key& key)
{
    const CASHost* host = FindHost(static_cast<int32_t>(key.nHost));
    if (!host)
        return;
    if (key.nController == PendingTreeUpdates::kNone)
    {
        ShowTreeNode(host, nullptr, nullptr);
        return;
    }
    const CController* controller = host->FindController(static_cast<int32_t>(key.nController));
    if (!controller)
        return;
    const CDoor* door = nullptr;
    if (key.nDoor != PendingTreeUpdates::kNone &&
        !(door = controller->FindDoor(static_cast<int32_t>(key.nDoor))))
        return;
    ShowTreeNode(host, controller, door);
}

// Never waits: this is work that can be done at the next tick as well. The two mutexes are taken one
// after the other, never together.
void CVOZadoraTestDlg::CatchUp()
{
    if (!m_pendingTree.Empty())
        m_treeUpdate.TryRun(
            [&]
            {
                for (size_t n = 0; n < kCatchUpBatch && !m_pendingTree.Empty(); ++n)
                    ShowPendingNode(m_pendingTree.TakeFirst());
            });
    if (m_bRecountPending && m_calibrate.TryRun([&] { CountDoorsDone(); }))
        m_bRecountPending = false;
    ScheduleCatchUp();
}

void CVOZadoraTestDlg::ScheduleCatchUp()
{
    UINT interval = 0;
    // Items left over while the mutex can be had follow soon; the timer's low priority lets the
    // dialog's other messages go first.
    if (!m_pendingTree.Empty() && !m_treeUpdate.HeldElsewhere())
        interval = kBatchIntervalMs;
    else if (!m_pendingTree.Empty() || m_bRecountPending)
        interval = kProbeIntervalMs;
    if (interval == m_nCatchUpIntervalMs)
        return; // setting the timer again would restart its count, and a stream of skips would starve it
    if (interval && !SetTimer(kCatchUpTimer, interval))
        interval = 0; // no window yet: the next skip tries again
    else if (!interval)
        KillTimer(kCatchUpTimer);
    m_nCatchUpIntervalMs = interval;
}
