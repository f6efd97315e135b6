/*
 * Keeps the DLL's instance handle and an interlocked lock count, and finds the module's file path
 * by growing a buffer until the whole name fits.
 */
#include "control/Module.h"

namespace vozadora
{
namespace
{
HINSTANCE g_instance = nullptr;
LONG g_locks = 0;
} // namespace

HINSTANCE ModuleInstance()
{
    return g_instance;
}
void SetModuleInstance(HINSTANCE instance)
{
    g_instance = instance;
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    // A result equal to the buffer size means the name was cut short: with 260 characters and a
    // 300-character path, the buffer doubles to 520 and the call repeats.
    for (;;)
    {
        const DWORD n = ::GetModuleFileNameW(g_instance, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
        {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void ModuleLock()
{
    ::InterlockedIncrement(&g_locks);
}
void ModuleUnlock()
{
    ::InterlockedDecrement(&g_locks);
}
LONG ModuleLockCount()
{
    return ::InterlockedCompareExchange(&g_locks, 0, 0);
}

} // namespace vozadora
