/*
 * Implements the scriptable control: an IDispatch that maps method names case-insensitively to
 * fixed DISPIDs, checks and coerces arguments against a static table, and routes each call to the
 * link engine or to the request and result accessors. The Set*Param calls build an outgoing
 * request in m_pending, and SendRequest consumes it. An incoming message can be read only while
 * its OnLinkMessage event runs, through m_pCurrent. Engine notifications become connection-point
 * events fired through m_events, with the control held alive while each one runs.
 */
#include "control/VoZadoraCtrl.h"

#include "control/Identity.h"
#include "control/Text.h"
#include "protocol/Utf8.h"

#include <olectl.h>

#include <iterator>
#include <new>

namespace vozadora
{
namespace
{

struct MethodInfo
{
    const wchar_t* name;
    DISPID id;
    UINT argCount;
    VARTYPE args[2];
};

// Argument types are listed left to right as the script writes them; Invoke converts each call's
// arguments to these types before Call reads them.
constexpr MethodInfo kMethods[] = {
    {L"Initialize", kInitialize, 1, {VT_I2}},
    {L"Uninitialize", kUninitialize, 0, {}},
    {L"Connect", kConnect, 2, {VT_BSTR, VT_I4}},
    {L"Disconnect", kDisconnect, 1, {VT_I4}},
    {L"SendRequest", kSendRequest, 2, {VT_BSTR, VT_I4}},
    {L"SetIntParam", kSetIntParam, 2, {VT_BSTR, VT_I4}},
    {L"SetStringParam", kSetStringParam, 2, {VT_BSTR, VT_BSTR}},
    {L"GetResultInt", kGetResultInt, 1, {VT_BSTR}},
    {L"GetResultString", kGetResultString, 1, {VT_BSTR}},
    {L"GetIntParam", kGetIntParam, 1, {VT_BSTR}},
    {L"GetStringParam", kGetStringParam, 1, {VT_BSTR}},
};

const MethodInfo* FindMethod(DISPID id)
{
    // Linear search; an unknown DISPID gives null, which Invoke reports as DISP_E_MEMBERNOTFOUND.
    for (const MethodInfo& m : kMethods)
        if (m.id == id)
            return &m;
    return nullptr;
}

std::wstring_view Text(const VARIANT& v)
{
    const BSTR s = V_BSTR(&v);
    // A null BSTR reads as the empty string; SysStringLen keeps any embedded nulls in the view.
    return s ? std::wstring_view(s, ::SysStringLen(s)) : std::wstring_view();
}

} // namespace

VoZadoraCtrl::VoZadoraCtrl(LinkLimits limits) : m_events(*this), m_engine(*this, limits) {}

VoZadoraCtrl::~VoZadoraCtrl()
{
    // The engine stops first, closing links without events, so no notification can reach the sinks
    // after they are cleared.
    m_engine.Stop();
    m_events.Clear();
}

STDMETHODIMP VoZadoraCtrl::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // The control's own dispatch interface ID is answered with the same IDispatch pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kDispatchIid)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo)
        *out = static_cast<IProvideClassInfo*>(this);
    else
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT VoZadoraCtrl::LoadTypeInfo(REFGUID guid, ITypeInfo** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try
    {
        ComPtr<ITypeLib> library;
        // The library is loaded from the module file each time, so type information works even
        // when registration failed. ModulePath can throw, hence the catch.
        const HRESULT hr = ::LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, library.put());
        if (FAILED(hr))
            return hr;
        return library->GetTypeInfoOfGuid(guid, out);
    }
    catch (...)
    {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP VoZadoraCtrl::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP VoZadoraCtrl::GetTypeInfo(UINT index, LCID, ITypeInfo** out)
{
    if (index != 0)
        return DISP_E_BADINDEX;
    return LoadTypeInfo(kDispatchIid, out);
}

STDMETHODIMP VoZadoraCtrl::GetClassInfo(ITypeInfo** out)
{
    return LoadTypeInfo(kClsid, out);
}

STDMETHODIMP VoZadoraCtrl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Script names are case-insensitive. No method takes named arguments.
    HRESULT hr = S_OK;
    // Every slot starts unknown and only names[0] is matched, so extra names, which would be named
    // arguments, make the call fail; for example "connect" alone yields kConnect.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    for (const MethodInfo& m : kMethods)
        if (names[0] && ::CompareStringOrdinal(names[0], -1, m.name, -1, TRUE) == CSTR_EQUAL)
            ids[0] = m.id;
    if (ids[0] == DISPID_UNKNOWN || count > 1)
        hr = DISP_E_UNKNOWNNAME;
    return hr;
}

STDMETHODIMP VoZadoraCtrl::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO*, UINT* argError)
{
    try
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        const MethodInfo* method = FindMethod(id);
        // Scripts call a method that returns a value as method-or-property-get; only puts are wrong.
        if (!method || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none = {};
        if (!params)
            params = &none;
        if (params->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        if (params->cArgs != method->argCount)
            return DISP_E_BADPARAMCOUNT;
        // An argument of the declared type is taken as it is; any other is coerced into a copy.
        Variant coerced[2];
        const VARIANT* args[2] = {};
        for (UINT i = 0; i < method->argCount; ++i)
        {
            // Automation passes arguments in reverse: for Connect(address, port), rgvarg[1] holds
            // the address and rgvarg[0] the port.
            const VARIANT* given = params->rgvarg ? &params->rgvarg[params->cArgs - 1 - i] : nullptr;
            if (given && V_VT(given) == method->args[i])
            {
                args[i] = given;
                continue;
            }
            // DispGetParam counts from the first argument, dereferences VT_BYREF and coerces.
            const HRESULT hr = ::DispGetParam(params, i, method->args[i], coerced[i].get(), argError);
            if (FAILED(hr))
                return hr;
            args[i] = coerced[i].get();
        }
        // The thread check comes after the arguments are checked, and applies only once Initialize
        // has started the engine on its owning thread.
        if (m_engine.IsStarted() && m_engine.OwnerThread() != ::GetCurrentThreadId())
            return RPC_E_WRONG_THREAD;
        Variant value;
        const HRESULT hr = Call(id, args, value);
        // The value moves into result without a copy; VariantInit then empties the local so the
        // moved value has a single owner.
        if (SUCCEEDED(hr) && result)
        {
            ::VariantClear(result);
            *result = *value.get();
            ::VariantInit(value.get());
        }
        return hr;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_FAIL;
    }
}

HRESULT VoZadoraCtrl::Call(DISPID id, const VARIANT* const* args, Variant& result)
{
    // Reading V_I4, V_I2 and V_BSTR directly relies on Invoke having converted each argument to
    // the table's type.
    const auto intArg = [&](int i) { return V_I4(args[i]); };
    const auto textArg = [&](int i) { return Text(*args[i]); };
    switch (id)
    {
    case kInitialize:
        result = Variant::Bool(Initialize(V_I2(args[0])));
        return S_OK;
    case kUninitialize:
        result = Variant::Bool(Uninitialize());
        return S_OK;
    case kConnect:
        // Connect returns the new link number, or 0 when the engine cannot make a link from these
        // arguments.
        result = Variant::Int4(m_engine.Connect(textArg(0), intArg(1)));
        return S_OK;
    case kDisconnect:
        // Ending an unknown or already ended link is harmless and not worth a failure result.
        m_engine.Disconnect(intArg(0));
        result = Variant::Bool(true);
        return S_OK;
    case kSendRequest:
        result = Variant::Bool(SendRequest(textArg(0), intArg(1)));
        return S_OK;
    case kSetIntParam:
        result = Variant::Bool(SetIntParam(textArg(0), intArg(1)));
        return S_OK;
    case kSetStringParam:
        result = Variant::Bool(SetStringParam(textArg(0), textArg(1)));
        return S_OK;
    case kGetResultInt:
    // Both int reads, and likewise both string reads, look up the same key in the message
    // currently being delivered.
    case kGetIntParam:
        result = Variant::Int4(ReadInt(textArg(0)));
        return S_OK;
    case kGetResultString:
    case kGetStringParam:
    {
        // The view points into the current message, so it is copied into the BSTR here, before
        // that message can be replaced.
        const BSTR text = BstrFromUtf8(ReadString(textArg(0)));
        if (!text)
            return E_OUTOFMEMORY;
        V_VT(result.get()) = VT_BSTR;
        V_BSTR(result.get()) = text;
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

bool VoZadoraCtrl::Initialize(SHORT clientId)
{
    if (!m_engine.Start())
        return false;
    // The client id is kept only once the engine has started; a failed Start leaves it as it was.
    m_nClientId = clientId;
    return true;
}

bool VoZadoraCtrl::Uninitialize()
{
    m_engine.Stop();
    // Parameters that were set but never sent are dropped along with the links.
    m_pending = protocol::Message();
    return true;
}

bool VoZadoraCtrl::SetIntParam(std::wstring_view key, LONG value)
{
    const std::string utf8 = Utf8FromWide(key);
    // The key is checked in its UTF-8 form, the form it takes in the message.
    if (!protocol::IsValidName(utf8))
        return false;
    m_pending.SetInt(utf8, value);
    return true;
}

bool VoZadoraCtrl::SetStringParam(std::wstring_view key, std::wstring_view value)
{
    const std::string utf8Key = Utf8FromWide(key);
    const std::string utf8Value = Utf8FromWide(value);
    // The text limit is measured in UTF-8 bytes, not UTF-16 characters.
    if (!protocol::IsValidName(utf8Key) || utf8Value.size() > protocol::kMaxTextSize)
        return false;
    m_pending.SetText(utf8Key, utf8Value);
    return true;
}

bool VoZadoraCtrl::SendRequest(std::wstring_view name, LONG link)
{
    // The parameters belong to this request whether or not it can go out.
    protocol::Message message = std::move(m_pending);
    // The reset means the next request starts empty, whatever the move left behind.
    m_pending = protocol::Message();
    message.name = Utf8FromWide(name);
    // The name is not checked here; Send refuses an invalid message and returns false.
    return m_engine.Send(link, message);
}

LONG VoZadoraCtrl::ReadInt(std::wstring_view key) const
{
    // With no current message, reads give 0 or an empty string.
    return m_pCurrent ? m_pCurrent->GetInt(Utf8FromWide(key)) : 0;
}

std::string_view VoZadoraCtrl::ReadString(std::wstring_view key) const
{
    return m_pCurrent ? m_pCurrent->GetText(Utf8FromWide(key)) : std::string_view();
}

STDMETHODIMP VoZadoraCtrl::EnumConnectionPoints(IEnumConnectionPoints** out)
{
    if (out)
        *out = nullptr;
    // Enumeration is not offered; sinks attach through FindConnectionPoint with the events
    // interface ID.
    return E_NOTIMPL;
}

STDMETHODIMP VoZadoraCtrl::FindConnectionPoint(REFIID iid, IConnectionPoint** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != kEventsIid)
        return CONNECT_E_NOCONNECTION;
    *out = &m_events;
    // The returned pointer is counted before it is handed out, as COM requires of an out
    // interface.
    m_events.AddRef();
    return S_OK;
}

void VoZadoraCtrl::FireLinkEvent(DISPID id, LONG link)
{
    const ComPtr<IDispatch> keepAlive(this); // a sink may release the last outside reference
    try
    {
        VARIANTARG args[1];
        V_VT(&args[0]) = VT_I4;
        V_I4(&args[0]) = link;
        // Exceptions from firing are swallowed, so none escapes into the engine's notification
        // handling.
        m_events.Fire(id, args, 1);
    }
    catch (...)
    {
    }
}

void VoZadoraCtrl::OnLinkConnected(LONG link)
{
    FireLinkEvent(kEventConnected, link);
}
void VoZadoraCtrl::OnLinkConnectFailed(LONG link)
{
    FireLinkEvent(kEventConnectFailed, link);
}
void VoZadoraCtrl::OnLinkClosed(LONG link)
{
    FireLinkEvent(kEventClosed, link);
}

void VoZadoraCtrl::OnLinkMessage(LONG link, const protocol::Message& message)
{
    const ComPtr<IDispatch> keepAlive(this);
    // Events may nest (a sink that pumps messages): each one reads its own message.
    const protocol::Message* outer = std::exchange(m_pCurrent, &message);
    try
    {
        // Out of memory for the name: that event is lost, the link goes on.
        if (const Bstr name = Bstr::Attach(BstrFromUtf8(message.name)); name.get())
        {
            VARIANTARG args[2]; // COM's order: the link, then the name
            V_VT(&args[0]) = VT_I4;
            V_I4(&args[0]) = link;
            V_VT(&args[1]) = VT_BSTR;
            V_BSTR(&args[1]) = name.get();
            m_events.Fire(kEventMessage, args, 2);
        }
    }
    catch (...)
    {
    }
    // This runs after the catch as well, so an exception during firing still returns m_pCurrent to
    // the outer event's message.
    m_pCurrent = outer;
}

} // namespace vozadora
