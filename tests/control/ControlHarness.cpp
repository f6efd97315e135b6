/*
 * Helpers shared by the control tests: loading VoZadora.ocx, creating controls either through its
 * exported class factory or from the control code built into the test with short link limits, and
 * calling methods through IDispatch::Invoke as a script container does. The Call helpers expect
 * Invoke to succeed and the result to have a given variant type, recording a test failure
 * otherwise while still returning a neutral value. RecordingSink stores each event it receives and
 * then runs an optional callback. Client connects a control to such a sink through its connection
 * point, initialises it, and undoes both when destroyed.
 */
#include "tests/control/ControlHarness.h"
#include "tests/support/TestFolder.h"

#include "control/Identity.h"
#include "control/VoZadoraCtrl.h"

#include <gtest/gtest.h>

namespace control_test
{

std::wstring ExecutableFolder()
{
    return TestExecutableFolder();
}

HMODULE ControlLibrary()
{
    // Static, so the library is loaded once per process and kept, and every test and
    // DllCanUnloadNow check sees the same module; a failed load leaves a null handle.
    static const HMODULE module = ::LoadLibraryW((ExecutableFolder() + L"VoZadora.ocx").c_str());
    return module;
}

ComPtr<IDispatch> CreateFromLibrary()
{
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    const auto get =
        reinterpret_cast<GetClassObject>(::GetProcAddress(ControlLibrary(), "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    ComPtr<IDispatch> control;
    // If the export or the factory cannot be had, an empty ComPtr comes back, which the tests
    // catch with ASSERT_TRUE.
    if (get && SUCCEEDED(get(vozadora::kClsid, IID_IClassFactory, factory.put_void())))
        factory->CreateInstance(nullptr, IID_IDispatch, control.put_void());
    return control;
}

ComPtr<IDispatch> CreateWithShortLimits()
{
    // The control code compiled into the test executable uses the executable's own module handle.
    vozadora::SetModuleInstance(::GetModuleHandleW(nullptr));
    vozadora::LinkLimits limits;
    // The short limits let a peer that stops sending be detected within about a second.
    limits.connectMs = 3000;
    limits.helloMs = 400;
    limits.stallMs = 400;
    // Attach adopts the raw pointer without adding a reference.
    return ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(new vozadora::VoZadoraCtrl(limits)));
}

HRESULT Invoke(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result, WORD flags)
{
    // DISPPARAMS lists arguments last first, so (address, port) becomes rgvarg {port, address};
    // the VARIANT copies share their BSTRs with args, which stays alive until Invoke returns.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(*it->get());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant ignored;
    UINT argError = 0;
    // When the caller wants no result, a local Variant still receives it, so the control is never
    // given a null result pointer.
    return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                           result ? result->get() : ignored.get(), nullptr, &argError);
}

Variant Call(IDispatch* control, DISPID id, std::vector<Variant> args)
{
    Variant result;
    const HRESULT hr = Invoke(control, id, std::move(args), &result);
    EXPECT_EQ(hr, S_OK) << "dispid " << id;
    return result;
}

LONG CallInt(IDispatch* control, DISPID id, std::vector<Variant> args)
{
    const Variant v = Call(control, id, std::move(args));
    EXPECT_EQ(v.type(), VT_I4) << "dispid " << id;
    // A wrong type yields 0 after the recorded failure, so the test can continue.
    return v.type() == VT_I4 ? V_I4(v.get()) : 0;
}

bool CallBool(IDispatch* control, DISPID id, std::vector<Variant> args)
{
    const Variant v = Call(control, id, std::move(args));
    EXPECT_EQ(v.type(), VT_BOOL) << "dispid " << id;
    // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
    return v.type() == VT_BOOL && V_BOOL(v.get()) != VARIANT_FALSE;
}

std::wstring CallString(IDispatch* control, DISPID id, std::vector<Variant> args)
{
    const Variant v = Call(control, id, std::move(args));
    EXPECT_EQ(v.type(), VT_BSTR) << "dispid " << id;
    std::wstring s;
    v.ToString(s);
    return s;
}

STDMETHODIMP RecordingSink::QueryInterface(REFIID iid, void** out)
{
    // The sink also answers for the events interface, which the connection point may query before
    // it accepts Advise.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == vozadora::kEventsIid)
    {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP RecordingSink::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    return S_OK;
}

STDMETHODIMP RecordingSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*)
{
    Event e;
    e.id = id;
    e.thread = ::GetCurrentThreadId();
    // rgvarg is in reverse order: for an event with arguments (name, link), rgvarg[0] holds the
    // link when it is an I4 and rgvarg[1] the name when it is text.
    const UINT n = params ? params->cArgs : 0;
    if (n >= 1 && V_VT(&params->rgvarg[0]) == VT_I4)
        e.link = V_I4(&params->rgvarg[0]);
    if (n >= 2 && V_VT(&params->rgvarg[1]) == VT_BSTR)
        e.name = V_BSTR(&params->rgvarg[1]);
    events.push_back(e);
    // The callback runs after the push, so it already sees this event counted.
    if (onEvent)
        onEvent(e);
    return S_OK;
}

size_t RecordingSink::Count(DISPID id, LONG link) const
{
    size_t n = 0;
    for (const Event& e : events)
        n += e.id == id && (link == 0 || e.link == link);
    return n;
}

std::vector<std::wstring> RecordingSink::Names(LONG link) const
{
    std::vector<std::wstring> names;
    for (const Event& e : events)
        if ((e.id == vozadora::kEventMessage || e.id == vozadora::kEventMessage2) && e.link == link)
            names.push_back(e.name);
    return names;
}

Client::Client(ComPtr<IDispatch> control) : m_control(std::move(control))
{
    // With a null control the Client neither advises nor initialises.
    if (!m_control)
        return;
    const auto container = m_control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (container && SUCCEEDED(container->FindConnectionPoint(vozadora::kEventsIid, m_point.put())))
        m_point->Advise(&sink, &m_cookie);
    EXPECT_TRUE(CallBool(m_control.get(), vozadora::kInitialize, Args(I2(200))));
}

Client::~Client()
{
    if (!m_control)
        return;
    // Uninitialize runs before Unadvise, so events raised while shutting down still reach the
    // sink.
    CallBool(m_control.get(), vozadora::kUninitialize);
    if (m_point)
        m_point->Unadvise(m_cookie);
}

LONG Client::Connect(const std::wstring& address, LONG port)
{
    return CallInt(m_control.get(), vozadora::kConnect, Args(Str(address), I4(port)));
}

bool Client::WaitFor(DISPID id, LONG link, DWORD timeoutMs)
{
    // Pumps until at least one event with this id has been recorded for the link (any link when 0)
    // or the timeout passes.
    return PumpUntil([&] { return sink.Count(id, link) > 0; }, timeoutMs);
}

} // namespace control_test
