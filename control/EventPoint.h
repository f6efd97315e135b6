#pragma once
// The control's one connection point, for its event dispinterface. It lives inside the control and
// shares the control's reference count, so an advised sink list never keeps a dead control alive
// and the control never outlives its connection point.
#include "framework/Com.h"

#include <ocidl.h>

#include <utility>
#include <vector>

namespace vozadora
{

class EventPoint final : public IConnectionPoint
{
public:
    explicit EventPoint(IConnectionPointContainer& owner) : m_owner(owner) {}
    EventPoint(const EventPoint&) = delete;
    EventPoint& operator=(const EventPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner.Release(); }

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** out) override;

    // Calls every sink advised at the moment of the call with the arguments given in COM's order
    // (the last argument first), which the sinks only read. A sink's failure or a sink that
    // unadvises meanwhile affects no other.
    void Fire(DISPID id, VARIANTARG* reversedArgs, UINT count);
    void Clear() { m_sinks.clear(); }

private:
    IConnectionPointContainer& m_owner;
    std::vector<std::pair<DWORD, ComPtr<IDispatch>>> m_sinks;
    DWORD m_nLastCookie = 0;
};

} // namespace vozadora
