#pragma once
// A named kernel mutex around a step that every running dialog, in any process, takes in turn. A
// step that cannot have the mutex within 3000 ms is skipped, so no other process can hang the
// application by holding the name; the handle is opened once and kept.
#include "framework/Handles.h"

class CNamedMutex
{
public:
    explicit CNamedMutex(const wchar_t* name) : m_pszName(name) {}

    // Runs step while holding the mutex; false when it was skipped.
    template <class Step> bool Run(Step&& step)
    {
        if (!Acquire())
            return false;
        Releaser release{m_handle.get()};
        step();
        return true;
    }

    static constexpr DWORD kWaitMs = 3000;

private:
    struct Releaser
    {
        HANDLE mutex;
        ~Releaser() { ::ReleaseMutex(mutex); }
    };

    // True when this thread now holds the mutex for a step.
    bool Acquire();

    const wchar_t* m_pszName;
    KernelHandle m_handle;
};
