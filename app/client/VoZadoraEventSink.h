#pragma once
// CVoZadoraEventSink: the IDispatch that the client control calls for each of its events. It turns
// each call into one of the control host's five event handlers, with the arguments coerced to the
// types of the event. Reference counted for the control's sake; the control host detaches it
// before it goes, so a late call finds no host and does nothing.
#include <windows.h>
#include <oaidl.h>

class CVoZadoraDlg;

class CVoZadoraEventSink final : public IDispatch
{
public:
    explicit CVoZadoraEventSink(CVoZadoraDlg* host) : m_pHost(host) {}
    CVoZadoraEventSink(const CVoZadoraEventSink&) = delete;
    CVoZadoraEventSink& operator=(const CVoZadoraEventSink&) = delete;

    void Detach() { m_pHost = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = ::InterlockedDecrement(&m_nRefs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) override;

private:
    ~CVoZadoraEventSink() = default;

    LONG m_nRefs = 1;
    CVoZadoraDlg* m_pHost;
};
