#pragma once
// Watches a window's thread answer: from a thread of its own it sends the window WM_NULL every
// 10 ms and keeps how long the longest send waited for its answer, and how many were slow: long
// enough to be a wait for a held named mutex (3 s), which a busy machine's hiccup is not. A thread
// that is blocked (in a wait, say) answers nothing until it returns, so the longest wait is the
// longest time the window could not be used. Only the time between the watch's start and Stop
// counts: the window's thread must pump messages all that time.
#include "tests/support/PumpMessages.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

class AnswerWatch
{
public:
    explicit AnswerWatch(HWND window)
        : m_thread(
              [this, window]
              {
                  while (!m_bStop)
                  {
                      const ULONGLONG start = ::GetTickCount64();
                      DWORD_PTR result = 0;
                      ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
                      const auto waited = static_cast<DWORD>(::GetTickCount64() - start);
                      m_longestMs = std::max<DWORD>(m_longestMs, waited);
                      m_slow += waited > kSlowMs ? 1 : 0;
                      ::Sleep(10);
                  }
                  m_bDone = true;
              })
    {
    }
    ~AnswerWatch() { Stop(); }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Ends the watch; call it on the window's thread, which answers the last send meanwhile.
    void Stop()
    {
        m_bStop = true;
        PumpUntil([this] { return m_bDone.load(); }, 70000);
        if (m_thread.joinable())
            m_thread.join();
    }
    static constexpr DWORD kSlowMs = 2500;

    DWORD LongestMs() const { return m_longestMs; }
    int SlowAnswers() const { return m_slow; }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDone{false};
    std::atomic<DWORD> m_longestMs{0};
    std::atomic<int> m_slow{0};
    std::thread m_thread;
};
