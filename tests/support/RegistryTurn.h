#pragma once
// The control's registration is machine-wide: tests that change it or rely on it take turns, also
// across processes (CTest runs several at once). Kestrane registers the control beside itself at
// every start, so a test that starts it takes its turn too.
#include "framework/Handles.h"

#include <windows.h>

class RegistryTurn
{
public:
    RegistryTurn() : m_mutex(::CreateMutexW(nullptr, FALSE, L"Global\\Kestrane VoZadora registration"))
    {
        ::WaitForSingleObject(m_mutex.get(), 60000);
    }
    ~RegistryTurn() { ::ReleaseMutex(m_mutex.get()); }
    RegistryTurn(const RegistryTurn&) = delete;
    RegistryTurn& operator=(const RegistryTurn&) = delete;

private:
    KernelHandle m_mutex;
};
