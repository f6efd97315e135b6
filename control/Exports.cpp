// The four exports of an in-process COM server (named through VoZadora.def) and the entry point.
#include "control/ClassFactory.h"
#include "control/Identity.h"
#include "control/LinkEngine.h"
#include "control/Module.h"
#include "control/Registration.h"

#include <new>

using namespace vozadora;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    // Thread notifications stay on: the statically linked runtime relies on them.
    if (reason == DLL_PROCESS_ATTACH)
        SetModuleInstance(instance);
    else if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    {
        // Only on FreeLibrary: at process exit the class goes with the process.
        UnregisterLinkWindowClass();
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != kClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return RegisterServer();
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return UnregisterServer();
}
