#pragma once
// Message pumping for tests that wait on windows, timers or the control's events.
#include <windows.h>

#include <algorithm>
#include <functional>

// Pumps this thread's messages until the condition holds or the time is up; the condition's last answer.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            if (done())
                return true;
        }
        if (done())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)),
                                    QS_ALLINPUT);
    }
}

// Pumps for a while regardless: to show that something does not happen.
inline void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}
