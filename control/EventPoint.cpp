#include "control/EventPoint.h"

#include "control/Identity.h"

#include <olectl.h>

#include <algorithm>

namespace vozadora
{

STDMETHODIMP EventPoint::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint)
    {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP EventPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = kEventsIid;
    return S_OK;
}

STDMETHODIMP EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out)
{
    if (!out)
        return E_POINTER;
    *out = &m_owner;
    m_owner.AddRef();
    return S_OK;
}

STDMETHODIMP EventPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    // A sink implements the event dispinterface; a plain IDispatch serves just as well.
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(kEventsIid, dispatch.put_void())) &&
        FAILED(sink->QueryInterface(IID_IDispatch, dispatch.put_void())))
        return CONNECT_E_CANNOTCONNECT;
    try
    {
        m_sinks.emplace_back(++m_nLastCookie, std::move(dispatch));
    }
    catch (...)
    {
        return E_OUTOFMEMORY;
    }
    *cookie = m_nLastCookie;
    return S_OK;
}

STDMETHODIMP EventPoint::Unadvise(DWORD cookie)
{
    const auto it =
        std::find_if(m_sinks.begin(), m_sinks.end(), [&](const auto& s) { return s.first == cookie; });
    if (it == m_sinks.end())
        return CONNECT_E_NOCONNECTION;
    // Releasing the sink may re-enter the control: take it out of the list first.
    ComPtr<IDispatch> sink = std::move(it->second);
    m_sinks.erase(it);
    return S_OK;
}

STDMETHODIMP EventPoint::EnumConnections(IEnumConnections** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

void EventPoint::Fire(DISPID id, VARIANTARG* reversedArgs, UINT count)
{
    if (m_sinks.empty())
        return;
    DISPPARAMS params = {reversedArgs, nullptr, count, 0};
    // A sink may advise or unadvise while it is called, so each is held by a copy of the list made
    // now. Most controls have one sink; events come by the hundred thousand, so a short list is
    // copied without the heap.
    constexpr size_t kInline = 4;
    std::pair<DWORD, ComPtr<IDispatch>> inlineCopy[kInline];
    std::vector<std::pair<DWORD, ComPtr<IDispatch>>> heapCopy;
    const size_t n = m_sinks.size();
    if (n <= kInline)
        std::copy(m_sinks.begin(), m_sinks.end(), inlineCopy);
    else
        heapCopy = m_sinks;
    const std::pair<DWORD, ComPtr<IDispatch>>* sinks = n <= kInline ? inlineCopy : heapCopy.data();
    for (size_t i = 0; i < n; ++i)
    {
        const DWORD cookie = sinks[i].first;
        const bool stillAdvised =
            std::any_of(m_sinks.begin(), m_sinks.end(), [&](const auto& s) { return s.first == cookie; });
        if (!stillAdvised)
            continue;
        VARIANT result;
        ::VariantInit(&result);
        sinks[i].second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                                nullptr);
        ::VariantClear(&result);
    }
}

} // namespace vozadora
