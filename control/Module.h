#pragma once
// The DLL's own state: its instance handle and the count that DllCanUnloadNow reports.
// Every live COM object and every IClassFactory::LockServer holds one count.
#include <windows.h>

#include <string>

namespace vozadora
{

HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);
// The full path of VoZadora.ocx as loaded, for registration and the type library.
std::wstring ModulePath();

void ModuleLock();
void ModuleUnlock();
LONG ModuleLockCount();

// A non-copyable IUnknown reference count whose object holds the module while it lives and
// deletes itself, through the virtual destructor, when the count reaches 0.
class ModuleObject
{
public:
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;

protected:
    ModuleObject() { ModuleLock(); }
    virtual ~ModuleObject() { ModuleUnlock(); }

    ULONG AddRefImpl() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG ReleaseImpl()
    {
        const ULONG left = static_cast<ULONG>(::InterlockedDecrement(&m_refs));
        if (left == 0)
            delete this;
        return left;
    }

private:
    LONG m_refs = 1;
};

} // namespace vozadora
