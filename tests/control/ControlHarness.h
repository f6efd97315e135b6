#pragma once
// What the control tests share: loading VoZadora.ocx from beside the test executable, calling its
// methods through IDispatch::Invoke as a container does, a sink that records the events (and may
// read the delivered message while its event runs), and a message pump with a deadline.
#include "framework/Com.h"
#include "framework/Handles.h"
#include "tests/support/PumpMessages.h"

#include <ocidl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace control_test
{

std::wstring ExecutableFolder();

// VoZadora.ocx as loaded from beside the test executable (the build copies it there).
HMODULE ControlLibrary();
ComPtr<IDispatch> CreateFromLibrary();
// The control's own code built into the test, with limits short enough that a stalled peer shows
// within a second.
ComPtr<IDispatch> CreateWithShortLimits();

template <class... A> std::vector<Variant> Args(A&&... args)
{
    std::vector<Variant> v;
    (v.push_back(std::forward<A>(args)), ...);
    return v;
}
inline Variant Str(std::wstring_view s)
{
    return Variant::String(s);
}
inline Variant I4(LONG n)
{
    return Variant::Int4(n);
}
inline Variant I2(SHORT n)
{
    return Variant::Int2(n);
}

// Arguments in call order; returns Invoke's HRESULT and fills result.
HRESULT Invoke(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result = nullptr,
               WORD flags = DISPATCH_METHOD);
Variant Call(IDispatch* control, DISPID id, std::vector<Variant> args = {});
LONG CallInt(IDispatch* control, DISPID id, std::vector<Variant> args = {});
bool CallBool(IDispatch* control, DISPID id, std::vector<Variant> args = {});
std::wstring CallString(IDispatch* control, DISPID id, std::vector<Variant> args = {});

struct Event
{
    DISPID id = 0;
    std::wstring name; // events 1 and 2
    LONG link = 0;
    DWORD thread = 0;
};

class RecordingSink final : public IDispatch
{
public:
    std::vector<Event> events;
    // Runs inside each event, after it was recorded; may call the control.
    std::function<void(const Event&)> onEvent;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; } // lives on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override;

    size_t Count(DISPID id, LONG link = 0) const;
    std::vector<std::wstring> Names(LONG link) const;

private:
    ULONG m_refs = 1;
};

// A control with a recording sink, initialised with client id 200 on the calling thread.
class Client
{
public:
    explicit Client(ComPtr<IDispatch> control = CreateFromLibrary());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    IDispatch* get() const { return m_control.get(); }
    LONG Connect(const std::wstring& address, LONG port);
    bool WaitFor(DISPID id, LONG link, DWORD timeoutMs = 10000);
    RecordingSink sink;

private:
    ComPtr<IDispatch> m_control;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

} // namespace control_test
