#pragma once
// How long the user-interface thread leaves a window unanswered: another thread sends WM_NULL every
// 10 ms and records how long each answer took. The longest of them is the longest time an operator's
// click or a repaint would have waited.
#include <windows.h>

#include <atomic>

class Probe
{
public:
    explicit Probe(HWND target);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Stops the probing; the figures are final afterwards. Answers the last probe meanwhile, so it
    // must be called on the target's thread.
    void Stop();
    double longestMs() const { return m_longestMs; }
    // When the longest answer was asked for, on the monotonic clock (to find it in a profile).
    double longestAt() const { return m_longestAt; }
    long probes() const { return m_probes; }
    // Answers that took longer than 100 ms.
    long late() const { return m_late; }

private:
    static DWORD WINAPI Run(void* self);
    void Loop();

    HWND m_target;
    std::atomic<bool> m_stop{false};
    double m_longestMs = 0;
    double m_longestAt = 0;
    long m_probes = 0;
    long m_late = 0;
    HANDLE m_thread = nullptr;
};
