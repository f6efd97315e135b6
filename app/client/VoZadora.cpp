/*
 * Calls the client control through its IDispatch, one automation method per operation. Each public
 * method packs its arguments as VARIANTARGs, Invoke reverses them into DISPPARAMS, and InvokeBool,
 * InvokeLong or InvokeString coerces the result, giving FALSE, 0 or an empty text on any failure.
 * The variants made here only borrow their BSTRs, so each text must stay alive in a Bstr, either a
 * local or the name cache, until the call returns.
 */
#include "client/VoZadora.h"
#include "client/VoZadoraIds.h"

#include <algorithm>

namespace
{
// No more names than the application has are kept; any further one is made for its call.
constexpr size_t kKeptNames = 64;

VARIANTARG Int4(long value)
{
    VARIANTARG v;
    ::VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// Neither helper copies or owns anything: a VT_BSTR variant points at a Bstr's string, and no
// variant built here is ever cleared.
VARIANTARG Text(BSTR text)
{
    VARIANTARG v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = text;
    return v;
}
} // namespace

// Looks the name up by linear search and hands out the cached string. Past 64 names, each new one
// lives only in m_otherName until the next uncached name replaces it; every operation passes at
// most one name, so that is enough.
VARIANTARG CVoZadora::Name(std::wstring_view name)
{
    for (const auto& [text, bstr] : m_names)
        if (text == name)
            return Text(bstr.get());
    Bstr made(name);
    if (m_names.size() >= kKeptNames)
    {
        m_otherName = std::move(made);
        return Text(m_otherName.get());
    }
    m_names.emplace_back(std::wstring(name), std::move(made));
    return Text(m_names.back().second.get());
}

bool CVoZadora::Invoke(DISPID id, std::initializer_list<VARIANTARG> args, Variant& result)
{
    if (!m_control)
        return false;
    // Automation takes the arguments right to left; the callee does not change them.
    VARIANTARG reversed[2];
    // At most two arguments are passed, the size of reversed; {key, value} becomes rgvarg[0] =
    // value, rgvarg[1] = key.
    const UINT count = static_cast<UINT>(std::min<size_t>(args.size(), 2));
    std::reverse_copy(args.begin(), args.begin() + count, reversed);
    DISPPARAMS params{count ? reversed : nullptr, nullptr, count, 0};
    // Zero-initialised so that the frees below do nothing when the control fills nothing in, as
    // SysFreeString ignores null.
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                         result.get(), &excep, &argErr);
    ::SysFreeString(excep.bstrSource);
    ::SysFreeString(excep.bstrDescription);
    ::SysFreeString(excep.bstrHelpFile);
    return SUCCEEDED(hr);
}

BOOL CVoZadora::InvokeBool(DISPID id, std::initializer_list<VARIANTARG> args)
{
    Variant result;
    LONG value = 0;
    // VARIANT_TRUE arrives as -1: any non-zero value is true.
    return Invoke(id, args, result) && result.ToInt(value) && value != 0;
}

long CVoZadora::InvokeLong(DISPID id, std::initializer_list<VARIANTARG> args)
{
    Variant result;
    LONG value = 0;
    // A failed call reads as 0, the same as a real 0; TryGetResultInt tells the two apart.
    return Invoke(id, args, result) && result.ToInt(value) ? value : 0;
}

std::wstring CVoZadora::InvokeString(DISPID id, std::initializer_list<VARIANTARG> args)
{
    Variant result;
    std::wstring text;
    if (!Invoke(id, args, result) || !result.ToString(text))
        return {};
    return text;
}

BOOL CVoZadora::Initialize(short clientId)
{
    VARIANTARG id;
    ::VariantInit(&id);
    // The client id goes as a two-byte VT_I2, while the other integers go as VT_I4.
    V_VT(&id) = VT_I2;
    V_I2(&id) = clientId;
    return InvokeBool(DISPID_VZ_INITIALIZE, {id});
}

BOOL CVoZadora::Uninitialize()
{
    return InvokeBool(DISPID_VZ_UNINITIALIZE, {});
}

long CVoZadora::Connect(std::wstring_view address, long port)
{
    // Held in a local so the string outlives the Invoke that borrows it.
    const Bstr a(address);
    return InvokeLong(DISPID_VZ_CONNECT, {Text(a.get()), Int4(port)});
}

BOOL CVoZadora::Disconnect(long linkNo)
{
    return InvokeBool(DISPID_VZ_DISCONNECT, {Int4(linkNo)});
}

BOOL CVoZadora::SendRequest(std::wstring_view name, long linkNo)
{
    return InvokeBool(DISPID_VZ_SEND_REQUEST, {Name(name), Int4(linkNo)});
}

BOOL CVoZadora::SetIntParam(std::wstring_view key, long value)
{
    return InvokeBool(DISPID_VZ_SET_INT_PARAM, {Name(key), Int4(value)});
}

BOOL CVoZadora::SetStringParam(std::wstring_view key, std::wstring_view value)
{
    const Bstr v(value);
    return InvokeBool(DISPID_VZ_SET_STRING_PARAM, {Name(key), Text(v.get())});
}

long CVoZadora::GetResultInt(std::wstring_view key)
{
    long value = 0;
    TryGetResultInt(key, value);
    return value;
}

bool CVoZadora::TryGetResultInt(std::wstring_view key, long& value)
{
    Variant result;
    LONG read = 0;
    if (!Invoke(DISPID_VZ_GET_RESULT_INT, {Name(key)}, result) || !result.ToInt(read))
        return false;
    value = read;
    return true;
}

std::wstring CVoZadora::GetResultString(std::wstring_view key)
{
    return InvokeString(DISPID_VZ_GET_RESULT_STRING, {Name(key)});
}

long CVoZadora::GetIntParam(std::wstring_view key)
{
    return InvokeLong(DISPID_VZ_GET_INT_PARAM, {Name(key)});
}

std::wstring CVoZadora::GetStringParam(std::wstring_view key)
{
    return InvokeString(DISPID_VZ_GET_STRING_PARAM, {Name(key)});
}
