#pragma once
// A stand-in for the client control at its IDispatch seam. It records every method call with its
// dispatch id and arguments, answers from a script, takes one event sink through its connection
// point, and fires events at that sink the way a control does.
#include "framework/Com.h"

#include <ocidl.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct FakeCall
{
    DISPID dispid;
    // Each argument as "type:value", left to right: "I2:200", "I4:5", "BSTR:VERSION"; a null text is
    // "BSTR(null)".
    std::vector<std::wstring> args;

    bool operator==(const FakeCall&) const = default;
};
void PrintTo(const FakeCall& call, std::ostream* os);

class FakeControl final : public IDispatch, public IConnectionPointContainer, public IConnectionPoint
{
public:
    static ComPtr<FakeControl> Make();

    std::vector<FakeCall> m_calls;

    // The answer to a method, for calls whose first argument is `key` (empty: any call of the method).
    void Answer(DISPID dispid, std::wstring key, Variant value);
    // Every call of the method fails with this result from then on.
    void Fail(DISPID dispid, HRESULT hr = DISP_E_EXCEPTION) { m_failures[dispid] = hr; }
    void ClearFailures() { m_failures.clear(); }
    void ClearAnswers() { m_answers.clear(); }

    // Calls of one method only.
    std::vector<FakeCall> CallsOf(DISPID dispid) const;

    IDispatch* Sink() const { return m_sink.get(); }
    int m_nAdvises = 0;
    int m_nUnadvises = 0;

    // Fires an event at the advised sink with the given arguments, left to right; the sink's result.
    HRESULT Fire(DISPID event, std::vector<Variant> args);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRefs; }
    STDMETHODIMP_(ULONG) Release() override;
    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override;
    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    FakeControl() = default;
    ~FakeControl() = default;

    ULONG m_nRefs = 1;
    std::map<std::pair<DISPID, std::wstring>, Variant> m_answers;
    std::map<DISPID, HRESULT> m_failures;
    ComPtr<IDispatch> m_sink;
};
