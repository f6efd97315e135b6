#include "client/VoZadoraEventSink.h"
#include "client/VoZadoraDlg.h"
#include "client/VoZadoraIds.h"
#include "framework/Com.h"

STDMETHODIMP CVoZadoraEventSink::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, DIID_VoZadoraEvents))
    {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

namespace
{
// Argument i, counted from the left, of an automation call.
const VARIANT* Argument(const DISPPARAMS& params, UINT i)
{
    return i < params.cArgs ? &params.rgvarg[params.cArgs - 1 - i] : nullptr;
}

// The argument with one reference to a variant followed; null when it, or what a reference in it
// points to, is missing. The referenced variant may itself hold a reference, so it is checked too.
const VARIANT* Dereferenced(const VARIANT* arg)
{
    auto missing = [](const VARIANT* v) { return !v || ((V_VT(v) & VT_BYREF) && !V_BYREF(v)); };
    if (missing(arg))
        return nullptr;
    if (V_VT(arg) == (VT_BYREF | VT_VARIANT))
        arg = V_VARIANTREF(arg);
    return missing(arg) ? nullptr : arg;
}

// Sources send integers as VT_I2, VT_I4 or by reference; coerce instead of trusting V_I4.
bool ArgumentToInt(const VARIANT* arg, int& out)
{
    arg = Dereferenced(arg);
    if (!arg)
        return false;
    Variant value;
    if (FAILED(::VariantCopyInd(value.get(), const_cast<VARIANT*>(arg))))
        return false;
    LONG number = 0;
    if (!value.ToInt(number))
        return false;
    out = number;
    return true;
}

// A name that is no text at all (a null string, VT_NULL or VT_EMPTY) stays null.
bool ArgumentToName(const VARIANT* arg, Bstr& out)
{
    arg = Dereferenced(arg);
    if (!arg)
        return false;
    const VARTYPE type = V_VT(arg);
    if (type == VT_EMPTY || type == VT_NULL || (type == VT_BSTR && !V_BSTR(arg)) ||
        (type == (VT_BYREF | VT_BSTR) && !*V_BSTRREF(arg)))
    {
        out = Bstr();
        return true;
    }
    Variant value;
    if (FAILED(::VariantCopyInd(value.get(), const_cast<VARIANT*>(arg))))
        return false;
    std::wstring text;
    if (!value.ToString(text))
        return false;
    out = Bstr(text);
    return true;
}
} // namespace

STDMETHODIMP CVoZadoraEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO*, UINT* argErr)
{
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    // Arguments counted but not given would be read from nowhere.
    if (!params || (params->cArgs != 0 && !params->rgvarg))
        return E_INVALIDARG;
    if (params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    // Reports the argument, counted from the left, that has no value of the event's type.
    auto mismatch = [&](UINT i)
    {
        if (argErr)
            *argErr = params->cArgs - 1 - i;
        return DISP_E_TYPEMISMATCH;
    };
    // Events arrive from outside: nothing may unwind back into the control.
    try
    {
        BOOL handled = FALSE;
        int linkNo = 0;
        switch (id)
        {
        case DISPID_VZ_EVENT_MESSAGE:
        case DISPID_VZ_EVENT_MESSAGE2:
        {
            if (params->cArgs != 2)
                return DISP_E_BADPARAMCOUNT;
            Bstr name;
            if (!ArgumentToName(Argument(*params, 0), name))
                return mismatch(0);
            if (!ArgumentToInt(Argument(*params, 1), linkNo))
                return mismatch(1);
            if (m_pHost)
                handled = id == DISPID_VZ_EVENT_MESSAGE ? m_pHost->OnControlMessage(name.get(), linkNo)
                                                        : m_pHost->OnControlMessage2(name.get(), linkNo);
            break;
        }
        case DISPID_VZ_EVENT_CLOSED:
        case DISPID_VZ_EVENT_CONNECTED:
        case DISPID_VZ_EVENT_CONNECT_FAILED:
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            if (!ArgumentToInt(Argument(*params, 0), linkNo))
                return mismatch(0);
            if (!m_pHost)
                break;
            if (id == DISPID_VZ_EVENT_CLOSED)
                handled = m_pHost->OnControlClosed(linkNo);
            else if (id == DISPID_VZ_EVENT_CONNECTED)
                handled = m_pHost->OnControlConnected(linkNo);
            else
                handled = m_pHost->OnControlConnectFailed(linkNo);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
        {
            ::VariantInit(result);
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = handled ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
    catch (...)
    {
        return E_FAIL;
    }
}
