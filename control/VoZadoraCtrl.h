#pragma once
// The control object: the eleven methods through IDispatch (by dispatch id, or by name through
// GetIDsOfNames), one connection point for the five events, and the links behind them.
// Apartment-threaded: once Initialize has run, the control belongs to that thread; calls from any
// other thread fail with RPC_E_WRONG_THREAD and every event fires on the owning thread.
#include "control/EventPoint.h"
#include "control/LinkEngine.h"
#include "control/Module.h"
#include "framework/Com.h"

#include <ocidl.h>

#include <string_view>

namespace vozadora
{

class VoZadoraCtrl final : public IDispatch,
                           public IConnectionPointContainer,
                           public IProvideClassInfo,
                           private LinkEvents,
                           private ModuleObject
{
public:
    explicit VoZadoraCtrl(LinkLimits limits = {});

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

    STDMETHODIMP GetClassInfo(ITypeInfo** out) override;

private:
    ~VoZadoraCtrl() override;

    // args: the method's arguments in call order, each of the method's declared type.
    HRESULT Call(DISPID id, const VARIANT* const* args, Variant& result);

    bool Initialize(SHORT clientId);
    bool Uninitialize();
    bool SetIntParam(std::wstring_view key, LONG value);
    bool SetStringParam(std::wstring_view key, std::wstring_view value);
    bool SendRequest(std::wstring_view name, LONG link);
    LONG ReadInt(std::wstring_view key) const;
    std::string_view ReadString(std::wstring_view key) const;

    void OnLinkConnected(LONG link) override;
    void OnLinkConnectFailed(LONG link) override;
    void OnLinkClosed(LONG link) override;
    void OnLinkMessage(LONG link, const protocol::Message& message) override;
    void HoldOwner() override { AddRef(); }
    void ReleaseOwner() override { Release(); }
    void FireLinkEvent(DISPID id, LONG link);

    HRESULT LoadTypeInfo(REFGUID guid, ITypeInfo** out);

    EventPoint m_events;
    LinkEngine m_engine;
    SHORT m_nClientId = 0;
    protocol::Message m_pending;                   // parameters for the next SendRequest
    const protocol::Message* m_pCurrent = nullptr; // the message whose event is being delivered
};

} // namespace vozadora
