#include "bench/scale/Probe.h"
#include "bench/scale/Shape.h"

Probe::Probe(HWND target) : m_target(target)
{
    m_thread = ::CreateThread(nullptr, 0, &Probe::Run, this, 0, nullptr);
}

Probe::~Probe()
{
    Stop();
}

void Probe::Stop()
{
    m_stop = true;
    if (!m_thread)
        return;
    // The probe may be waiting for its answer: keep answering sent messages until it has ended.
    while (::MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0)
    {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ::CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD WINAPI Probe::Run(void* self)
{
    static_cast<Probe*>(self)->Loop();
    return 0;
}

void Probe::Loop()
{
    double next = Now();
    while (!m_stop)
    {
        const double sent = Now();
        DWORD_PTR answer = 0;
        // A bound far above anything worth reporting, so a hung window still ends the probe.
        ::SendMessageTimeoutW(m_target, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
        const double ms = (Now() - sent) * 1000.0;
        ++m_probes;
        m_late += ms > 100.0 ? 1 : 0;
        if (ms > m_longestMs)
        {
            m_longestMs = ms;
            m_longestAt = sent;
        }
        next = (next + 0.010 > Now()) ? next + 0.010 : Now();
        const double wait = next - Now();
        if (wait > 0)
            ::Sleep(static_cast<DWORD>(wait * 1000.0));
    }
}
