/*
 * Hands out new VoZadoraCtrl instances, refusing aggregation, and lets a client hold the module
 * loaded through LockServer's lock count.
 */
#include "control/ClassFactory.h"

#include "control/VoZadoraCtrl.h"

#include <new>

namespace vozadora
{

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory)
    {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* control = new (std::nothrow) VoZadoraCtrl();
    if (!control)
        return E_OUTOFMEMORY;
    // The caller's reference comes from QueryInterface; the following Release drops the one from
    // creation, so a failed query leaves the control unheld.
    const HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock)
{
    // Each lock must be matched by an unlock.
    if (lock)
        ModuleLock();
    else
        ModuleUnlock();
    return S_OK;
}

} // namespace vozadora
