#pragma once
// A named kernel mutex around a step that every running dialog, in any process, takes in turn. The
// handle is opened once and kept. A step that cannot have the mutex is skipped, and its caller keeps
// what it skipped for later. No other process can hang the application by holding the name: a
// first wait gives up after 3000 ms, and from then on the mutex counts as held elsewhere, so later
// steps only try it without waiting until one of them has it again.
#include "framework/Handles.h"

class CNamedMutex
{
public:
    explicit CNamedMutex(const wchar_t* name) : m_pszName(name) {}

    // Runs step while holding the mutex; false when it was skipped.
    template <class Step> bool Run(Step&& step) { return RunAfter(m_bHeldElsewhere ? 0 : kWaitMs, step); }
    // As Run, but never waits: for work that may as well be done later.
    template <class Step> bool TryRun(Step&& step) { return RunAfter(0, step); }

    // Whether the last try found the mutex taken (or its name taken by another kind of object), so
    // steps do not wait for it.
    bool HeldElsewhere() const { return m_bHeldElsewhere; }

    static constexpr DWORD kWaitMs = 3000;

private:
    struct Releaser
    {
        HANDLE mutex;
        ~Releaser() { ::ReleaseMutex(mutex); }
    };

    template <class Step> bool RunAfter(DWORD waitMs, Step& step)
    {
        if (!Acquire(waitMs))
            return false;
        Releaser release{m_handle.get()};
        step();
        return true;
    }

    // True when this thread now holds the mutex for a step.
    bool Acquire(DWORD waitMs);

    const wchar_t* m_pszName;
    KernelHandle m_handle;
    bool m_bHeldElsewhere = false;
};
