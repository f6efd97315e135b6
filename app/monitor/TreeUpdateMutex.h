#pragma once
// The named mutex "Tree_Update" around the tree updates that follow a connection step or a device
// message. An update that cannot have the mutex within 3000 ms is skipped: the model keeps its
// change and the item shows it at its next update. The handle is opened once and kept.
#include "framework/Handles.h"

class CTreeUpdateMutex
{
public:
    // Runs update while holding the mutex; false when it was skipped.
    template <class Update> bool Run(Update&& update)
    {
        if (!Acquire())
            return false;
        Releaser release{m_handle.get()};
        update();
        return true;
    }

    static constexpr DWORD kWaitMs = 3000;

private:
    struct Releaser
    {
        HANDLE mutex;
        ~Releaser() { ::ReleaseMutex(mutex); }
    };

    // True when this thread now holds the mutex for an update.
    bool Acquire();

    KernelHandle m_handle;
};
