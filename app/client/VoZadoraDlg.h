#pragma once
// CVoZadoraDlg: the one hidden dialog that owns the client control and turns its five events into
// calls of CVoZadoraCallback, each carrying the client id 200.
// The control is created by its class id (or by the factory a test puts in place) when the window is
// created, bound to m_client, and told Uninitialize exactly once when the window is destroyed.
#include "client/VoZadora.h"
#include "client/VoZadoraCallback.h"
#include "framework/Com.h"
#include "framework/Dialog.h"

#include <ocidl.h>

#include <functional>

class CVoZadoraEventSink;

class CVoZadoraDlg : public CDialog
{
public:
    // Makes the control; an empty pointer means it could not be made.
    using ControlFactory = std::function<ComPtr<IDispatch>()>;

    explicit CVoZadoraDlg(CVoZadoraCallback* callback);
    ~CVoZadoraDlg() override;

    // Creates the hidden window with the control; FALSE when either cannot be made.
    BOOL Create();
    // Replaces the creation by class id, for the next Create.
    void SetControlFactory(ControlFactory factory) { m_factory = std::move(factory); }

    CVoZadora m_client;
    CVoZadoraCallback* const m_pCallback;
    const int m_nClientId = 200;

    // The event handlers behind the sink: one per event of the control.
    BOOL OnControlMessage(LPCWSTR name, int linkNo);
    BOOL OnControlMessage2(LPCWSTR name, int linkNo);
    BOOL OnControlClosed(int linkNo);
    BOOL OnControlConnected(int linkNo);
    BOOL OnControlConnectFailed(int linkNo);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDestroy() override;
    // The window is never shown, so Enter and Esc must not end it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool Advise();
    void Unadvise();

    ControlFactory m_factory;
    CVoZadoraEventSink* m_pSink = nullptr;
    ComPtr<IConnectionPoint> m_connectionPoint;
    DWORD m_dwCookie = 0;
};

// The control's class id through CoCreateInstance.
ComPtr<IDispatch> CreateVoZadoraControl();
// What a control host uses when it is given no factory of its own: CreateVoZadoraControl. Tests that
// start the whole application put a stand-in control here before it starts.
extern ComPtr<IDispatch> (*g_pfnCreateClientControl)();
