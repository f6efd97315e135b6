/*
 * Builds Kestrane's main dialog with one host per simulator port, then measures phases by running
 * an application-like message loop until a condition holds, while a Probe times how long the
 * dialog's thread leaves it unanswered. Start creates the dialog and must come before LockDown and
 * TreeSize. Stop destroys the dialog, and nothing that reads m_dlg may follow it. Start also
 * records heap and private-byte growth for OwnGrowth and PrivateGrowth.
 */
#include "bench/scale/KestraneRun.h"
#include "bench/scale/Probe.h"
#include "tests/support/ControlFile.h"
#include "ui/VOZadoraTestDlg.h"

KestraneRun::KestraneRun(HMODULE ocx, const Shape& shape, const std::vector<LONG>& ports)
    : m_shape(shape), m_ocx(ocx), m_dlg(std::make_unique<CVOZadoraTestDlg>())
{
    // The factory captures this, so the object must outlive the dialog. It does, because m_dlg is
    // a member and is destroyed with the object at the latest.
    m_dlg->m_clientHost.SetControlFactory([this] { return CreateControlFromFile(m_ocx); });
    int32_t id = 0;
    for (LONG port : ports)
    {
        // The pre-increment numbers hosts from 1. Ports {5001, 5002} become "Host 1" and "Host 2"
        // with ids 1 and 2.
        auto host = std::make_unique<CASHost>(++id);
        host->m_strName = L"Host " + std::to_wstring(id);
        host->m_strAddress = L"127.0.0.1";
        host->m_nPort = port;
        host->m_strUser = L"operator";
        host->m_strPassword = L"operator";
        m_dlg->AddHost(std::move(host));
    }
}

KestraneRun::~KestraneRun() = default;

// The application's own loop: keyboard navigation for dialogs, then translation and dispatch.
template <class Done> PhaseResult KestraneRun::Pump(Done done, DWORD timeoutMs)
{
    PhaseResult result;
    // The probe's thread starts at construction and sends WM_NULL to the dialog. This loop answers
    // those sent messages while it peeks and waits.
    Probe probe(m_dlg->m_hWnd);
    const double start = Now();
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    MSG msg;
    while (!done())
    {
        if (::GetTickCount64() > end)
            break;
        // With no message queued, it waits at most 50 ms, so done() and the timeout are checked
        // again at least that often.
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
        // Messages that IsDialogMessageW handled, such as Tab or arrow navigation, must not be
        // dispatched a second time.
        if (root == m_dlg->m_hWnd && ::IsDialogMessageW(root, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // done() is asked once more, so a timeout leaves seconds at -1.
    if (done())
        result.seconds = Now() - start;
    // Stop has to run here, on the dialog's thread, because it answers the probe's last pending
    // message.
    probe.Stop();
    result.longestAnswerMs = probe.longestMs();
    result.longestAnswerAt = probe.longestAt();
    result.probes = probe.probes();
    result.late = probe.late();
    return result;
}

PhaseResult KestraneRun::Start(DWORD timeoutMs)
{
    const HeapUse ownBefore = OperatorNewUse();
    const int64_t privateBefore = PrivateBytes();
    const double start = Now();
    if (!m_dlg->Create())
        return {};
    ::SetWindowPos(m_dlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    const UINT items = static_cast<UINT>(m_shape.TreeItems());
    auto allShown = [&]
    {
        if (m_dlg->m_tree.GetCount() < items)
            return false;
        for (const auto& [id, host] : m_dlg->m_mapHosts)
            if (!host->m_bConnected)
                return false;
        return true;
    };
    PhaseResult result = Pump(allShown, timeoutMs);
    // Replaces the pump's time with the time measured from before Create, so the dialog's creation
    // and its first connect pass count too. A timeout keeps the -1.
    if (result.seconds >= 0)
        result.seconds = Now() - start;
    result.from = start;
    result.to = Now();
    const HeapUse ownAfter = OperatorNewUse();
    m_ownGrowth = {ownAfter.bytes - ownBefore.bytes, ownAfter.blocks - ownBefore.blocks};
    m_privateGrowth = PrivateBytes() - privateBefore;
    return result;
}

SIZE KestraneRun::TreeSize() const
{
    RECT r{};
    ::GetWindowRect(m_dlg->m_tree.m_hWnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

double KestraneRun::Stop()
{
    const double start = Now();
    // Resetting the pointer destroys the dialog, and the time taken is what this returns.
    m_dlg.reset();
    return Now() - start;
}

PhaseResult KestraneRun::LockDown(DWORD timeoutMs)
{
    CVOZadoraTestDlg& dlg = *m_dlg;
    const int32_t doors = static_cast<int32_t>(m_shape.Doors());
    // The button's action; done when the bar has counted the last door.
    const double start = Now();
    dlg.OnLockDown();
    // The condition is tested after every message, so the result ends at the first moment the
    // counter reaches the door count.
    PhaseResult result = Pump([&] { return dlg.m_nDoorsDone >= doors; }, timeoutMs);
    if (result.seconds >= 0)
        result.seconds = Now() - start;
    result.from = start;
    result.to = Now();
    return result;
}
