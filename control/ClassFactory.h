#pragma once
// The class object of the control: creates VoZadoraCtrl instances, no aggregation.
#include "control/Module.h"

#include <unknwn.h>

namespace vozadora
{

class ClassFactory final : public IClassFactory, private ModuleObject
{
public:
    ClassFactory() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;
};

} // namespace vozadora
