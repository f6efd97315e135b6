/*
 * Invoke records each call with its arguments as text in m_calls, then answers with a scripted
 * failure, a scripted value or a default for the method. The same object serves as its own
 * connection point container and connection point, and holds at most one sink, which Fire calls
 * through Invoke. Its reference count starts at 1, so Make attaches it without an AddRef, and it
 * deletes itself when the count drops to zero.
 */
#include "tests/support/FakeControl.h"
#include "client/VoZadoraIds.h"

#include <olectl.h>

namespace
{
std::wstring Describe(const VARIANT& v)
{
    switch (V_VT(&v))
    {
    case VT_I2:
        return L"I2:" + std::to_wstring(V_I2(&v));
    case VT_I4:
        return L"I4:" + std::to_wstring(V_I4(&v));
    case VT_BOOL:
        // VARIANT_TRUE shows as "BOOL:-1" and VARIANT_FALSE as "BOOL:0".
        return L"BOOL:" + std::to_wstring(V_BOOL(&v));
    case VT_BSTR:
        return V_BSTR(&v) ? L"BSTR:" + std::wstring(V_BSTR(&v), ::SysStringLen(V_BSTR(&v))) : L"BSTR(null)";
    default:
        return L"VT" + std::to_wstring(V_VT(&v));
    }
}

// What an unscripted method answers: success, an empty text, or zero.
Variant DefaultAnswer(DISPID dispid)
{
    switch (dispid)
    {
    case DISPID_VZ_CONNECT:
    case DISPID_VZ_GET_RESULT_INT:
    case DISPID_VZ_GET_INT_PARAM:
        return Variant::Int4(0);
    case DISPID_VZ_GET_RESULT_STRING:
    case DISPID_VZ_GET_STRING_PARAM:
        return Variant::String(L"");
    default:
        return Variant::Bool(true);
    }
}
} // namespace

// Writes a call as "dispid(arg, arg)" for test failure messages, with each character outside ASCII
// printed as '?'.
void PrintTo(const FakeCall& call, std::ostream* os)
{
    *os << call.dispid << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
    {
        if (i)
            *os << ", ";
        for (wchar_t c : call.args[i])
            *os << static_cast<char>(c < 0x80 ? c : '?');
    }
    *os << ")";
}

ComPtr<FakeControl> FakeControl::Make()
{
    return ComPtr<FakeControl>::Attach(new FakeControl());
}

void FakeControl::Answer(DISPID dispid, std::wstring key, Variant value)
{
    m_answers[{dispid, std::move(key)}] = std::move(value);
}

std::vector<FakeCall> FakeControl::CallsOf(DISPID dispid) const
{
    std::vector<FakeCall> calls;
    for (const FakeCall& call : m_calls)
        if (call.dispid == dispid)
            calls.push_back(call);
    return calls;
}

HRESULT FakeControl::Fire(DISPID event, std::vector<Variant> args)
{
    if (!m_sink)
        return E_UNEXPECTED;
    // DISPPARAMS lists arguments last to first, so args, given left to right, is reversed; args
    // keeps owning the values until Invoke returns.
    std::vector<VARIANTARG> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(*it->get());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    ComPtr<IDispatch> sink = m_sink; // the sink may be unadvised while it runs
    return sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                        nullptr);
}

STDMETHODIMP FakeControl::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
        *out = static_cast<IDispatch*>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqualIID(iid, IID_IConnectionPoint))
        *out = static_cast<IConnectionPoint*>(this);
    else
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FakeControl::Release()
{
    const ULONG refs = --m_nRefs;
    if (refs == 0)
        delete this;
    return refs;
}

STDMETHODIMP FakeControl::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    return S_OK;
}

STDMETHODIMP FakeControl::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO*, UINT*)
{
    FakeCall call{dispid, {}};
    // Walks rgvarg from its end, so call.args comes out left to right.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i)
        call.args.push_back(Describe(params->rgvarg[i - 1]));
    m_calls.push_back(call);
    // The call is recorded before the flags check, so property gets and puts also show in m_calls
    // even though they fail.
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (auto failure = m_failures.find(dispid); failure != m_failures.end())
        return failure->second;

    // The key is the text of the first argument when that argument is a BSTR. Example: after
    // Answer(id, L"VERSION", v), a call with "BSTR:VERSION" gets v. A call with "BSTR:OTHER" gets
    // the answer stored under the empty key if there is one, else DefaultAnswer.
    const std::wstring key =
        !call.args.empty() && call.args[0].rfind(L"BSTR:", 0) == 0 ? call.args[0].substr(5) : std::wstring();
    auto answer = m_answers.find({dispid, key});
    if (answer == m_answers.end())
        answer = m_answers.find({dispid, std::wstring()});
    // Without a result pointer, no answer is copied and the call still succeeds.
    if (result)
    {
        if (answer != m_answers.end())
            return ::VariantCopy(result, answer->second.get());
        Variant fallback = DefaultAnswer(dispid);
        return ::VariantCopy(result, fallback.get());
    }
    return S_OK;
}

STDMETHODIMP FakeControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // Only the events dispinterface is offered, and the object hands out itself as the point with
    // a reference added.
    if (!IsEqualIID(iid, DIID_VoZadoraEvents))
        return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP FakeControl::GetConnectionInterface(IID* iid)
{
    *iid = DIID_VoZadoraEvents;
    return S_OK;
}

STDMETHODIMP FakeControl::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    *container = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP FakeControl::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    // Holds one sink at a time; a second Advise fails until Unadvise.
    if (m_sink)
        return CONNECT_E_ADVISELIMIT;
    // The sink is kept only as the events dispinterface, under the fixed cookie 1.
    if (FAILED(sink->QueryInterface(DIID_VoZadoraEvents, m_sink.put_void())))
        return CONNECT_E_CANNOTCONNECT;
    ++m_nAdvises;
    *cookie = 1;
    return S_OK;
}

STDMETHODIMP FakeControl::Unadvise(DWORD cookie)
{
    // Counts only the unadvises that succeed, so a test can compare m_nUnadvises with m_nAdvises.
    if (cookie != 1 || !m_sink)
        return CONNECT_E_NOCONNECTION;
    ++m_nUnadvises;
    m_sink.reset();
    return S_OK;
}
