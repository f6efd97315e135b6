// The door tree's batch of changes. A burst of reports (a host logging in, a lock-down) changes
// thousands of items; the control recomputes and repaints once for all of them, when the messages
// that were waiting have been handled, and every 300 ms while a burst goes on. Showing the rows again
// makes the control measure every label added since it last showed them, so a longer wait would leave
// the window unanswered for longer at once.
#include "ui/DoorTreeCtrl.h"

namespace
{
// Posted to the tree itself: the batch may end once the messages before it are handled.
constexpr UINT kEndOfBatch = WM_APP + 0x3A1;
// A burst that goes on longer than this is shown as far as it has come.
constexpr ULONGLONG kLongestBatchMs = 300;
} // namespace

LRESULT CDoorTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kEndOfBatch)
    {
        OnEndOfBatch();
        return 0;
    }
    return CTreeCtrl::WindowProc(msg, wParam, lParam);
}

// False when no end can be scheduled (no window, or a full queue): the change is then shown at once.
// A batch that has gone on for too long is shown here as far as it came, and goes on as a new one.
bool CDoorTreeCtrl::ScheduleEndOfBatch()
{
    if (m_bEndPosted)
    {
        // Behind a long queue the end comes late, so a long burst is not left to it alone.
        if (::GetTickCount64() - m_nBatchStart >= kLongestBatchMs)
            ShowBurstSoFar();
        return true;
    }
    if (!m_hWnd || !PostMessage(kEndOfBatch))
        return false;
    m_bEndPosted = true;
    m_nBatchStart = ::GetTickCount64();
    return true;
}

void CDoorTreeCtrl::BeginStructuralChange()
{
    if (!ScheduleEndOfBatch() || m_bRedrawOff)
        return;
    SendMessage(WM_SETREDRAW, FALSE);
    m_bRedrawOff = true;
    m_bRepaint = true;
}

void CDoorTreeCtrl::RequestRepaint()
{
    if (ScheduleEndOfBatch())
        m_bRepaint = true;
    else if (m_hWnd)
        Invalidate();
}

void CDoorTreeCtrl::OnEndOfBatch()
{
    m_bEndPosted = false;
    const bool moreQueued = (HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) != 0;
    const bool longBurst = ::GetTickCount64() - m_nBatchStart >= kLongestBatchMs;
    if (moreQueued && !longBurst && PostMessage(kEndOfBatch))
    {
        m_bEndPosted = true;
        return;
    }
    if (longBurst)
        ShowBurstSoFar();
    else
        FlushChanges();
}

void CDoorTreeCtrl::ShowBurstSoFar()
{
    FlushChanges();
    // In a long burst the queue never empties, so the paint would wait for its end.
    ::UpdateWindow(m_hWnd);
    m_nBatchStart = ::GetTickCount64();
}

void CDoorTreeCtrl::FlushChanges()
{
    if (m_bRedrawOff)
    {
        m_bRedrawOff = false;
        SendMessage(WM_SETREDRAW, TRUE);
    }
    if (std::exchange(m_bRepaint, false))
        Invalidate();
}
