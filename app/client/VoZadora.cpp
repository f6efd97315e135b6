#include "client/VoZadora.h"
#include "client/VoZadoraIds.h"

#include <vector>

bool CVoZadora::Invoke(DISPID id, std::initializer_list<const Variant*> args, Variant& result)
{
    if (!m_control)
        return false;
    // Automation takes the arguments right to left; the callee does not change them.
    std::vector<VARIANTARG> reversed;
    reversed.reserve(args.size());
    for (auto it = args.end(); it != args.begin();)
        reversed.push_back(*(*--it)->get());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                         result.get(), &excep, &argErr);
    ::SysFreeString(excep.bstrSource);
    ::SysFreeString(excep.bstrDescription);
    ::SysFreeString(excep.bstrHelpFile);
    return SUCCEEDED(hr);
}

BOOL CVoZadora::InvokeBool(DISPID id, std::initializer_list<const Variant*> args)
{
    Variant result;
    LONG value = 0;
    // VARIANT_TRUE arrives as -1: any non-zero value is true.
    return Invoke(id, args, result) && result.ToInt(value) && value != 0;
}

long CVoZadora::InvokeLong(DISPID id, std::initializer_list<const Variant*> args)
{
    Variant result;
    LONG value = 0;
    return Invoke(id, args, result) && result.ToInt(value) ? value : 0;
}

std::wstring CVoZadora::InvokeString(DISPID id, std::initializer_list<const Variant*> args)
{
    Variant result;
    std::wstring text;
    if (!Invoke(id, args, result) || !result.ToString(text))
        return {};
    return text;
}

BOOL CVoZadora::Initialize(short clientId)
{
    const Variant id = Variant::Int2(clientId);
    return InvokeBool(DISPID_VZ_INITIALIZE, {&id});
}

BOOL CVoZadora::Uninitialize()
{
    return InvokeBool(DISPID_VZ_UNINITIALIZE, {});
}

long CVoZadora::Connect(const std::wstring& address, long port)
{
    const Variant a = Variant::String(address), p = Variant::Int4(port);
    return InvokeLong(DISPID_VZ_CONNECT, {&a, &p});
}

BOOL CVoZadora::Disconnect(long linkNo)
{
    const Variant link = Variant::Int4(linkNo);
    return InvokeBool(DISPID_VZ_DISCONNECT, {&link});
}

BOOL CVoZadora::SendRequest(const std::wstring& name, long linkNo)
{
    const Variant n = Variant::String(name), link = Variant::Int4(linkNo);
    return InvokeBool(DISPID_VZ_SEND_REQUEST, {&n, &link});
}

BOOL CVoZadora::SetIntParam(const std::wstring& key, long value)
{
    const Variant k = Variant::String(key), v = Variant::Int4(value);
    return InvokeBool(DISPID_VZ_SET_INT_PARAM, {&k, &v});
}

BOOL CVoZadora::SetStringParam(const std::wstring& key, const std::wstring& value)
{
    const Variant k = Variant::String(key), v = Variant::String(value);
    return InvokeBool(DISPID_VZ_SET_STRING_PARAM, {&k, &v});
}

long CVoZadora::GetResultInt(const std::wstring& key)
{
    long value = 0;
    TryGetResultInt(key, value);
    return value;
}

bool CVoZadora::TryGetResultInt(const std::wstring& key, long& value)
{
    const Variant k = Variant::String(key);
    Variant result;
    LONG read = 0;
    if (!Invoke(DISPID_VZ_GET_RESULT_INT, {&k}, result) || !result.ToInt(read))
        return false;
    value = read;
    return true;
}

std::wstring CVoZadora::GetResultString(const std::wstring& key)
{
    const Variant k = Variant::String(key);
    return InvokeString(DISPID_VZ_GET_RESULT_STRING, {&k});
}

long CVoZadora::GetIntParam(const std::wstring& key)
{
    const Variant k = Variant::String(key);
    return InvokeLong(DISPID_VZ_GET_INT_PARAM, {&k});
}

std::wstring CVoZadora::GetStringParam(const std::wstring& key)
{
    const Variant k = Variant::String(key);
    return InvokeString(DISPID_VZ_GET_STRING_PARAM, {&k});
}
