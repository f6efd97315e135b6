#pragma once
// CVOZadoraTestDlg: the main dialog and the hub of the running application. It owns the control host
// with the one client control, the message-handler map and the host map; the monitoring operations
// (app/monitor/) are its members.
#include "client/VoZadoraCallback.h"
#include "client/VoZadoraDlg.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "model/HostMap.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CVOZadoraTestDlg : public CDialog, public CVoZadoraCallback
{
public:
    // A handler of one message from a host: the message name and the link it came on.
    using MessageHandler = void (CVOZadoraTestDlg::*)(LPCWSTR name, int linkNo);

    CVOZadoraTestDlg();
    ~CVOZadoraTestDlg() override;

    // Creates the control host with its control, tells the control its client id, then creates
    // the dialog's own window, hidden. FALSE when any of these fails.
    BOOL Create(CWnd* parent = nullptr);

    // Host map.
    CASHost* FindHost(int32_t hostId) const { return FindHostIn(m_mapHosts, hostId); }
    CASHost* FindHostByLink(int32_t linkNo) const { return FindHostByLinkIn(m_mapHosts, linkNo); }
    void RemoveAllHosts();

    // Dispatch and login.
    void RegisterMessageHandlers();
    BOOL DispatchHostMessage(int clientId, LPCWSTR name, int linkNo);
    void SendLogin(CASHost* host);
    void OnLoginReply(LPCWSTR name, int linkNo);

    // Device messages.
    void OnHostParam(LPCWSTR name, int linkNo);
    void OnCheckAlive(LPCWSTR name, int linkNo);
    void OnCtrlParam(LPCWSTR name, int linkNo);
    void OnCtrlStatus(LPCWSTR name, int linkNo);
    void OnDoorParam(LPCWSTR name, int linkNo);
    void OnDoorStatus(LPCWSTR name, int linkNo);
    void OnDoorWorkMode(LPCWSTR name, int linkNo);
    void OnRemoveMonitor(LPCWSTR name, int linkNo);

    // CVoZadoraCallback: both message events are the dispatcher; the rest are link events.
    BOOL OnMessage(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnMessage2(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnConnected(int clientId, int linkNo) override;
    BOOL OnConnectFailed(int clientId, int linkNo) override;
    BOOL OnClosed(int clientId, int linkNo) override;

    CButton m_btnLockDown;
    CButton m_btnForceUnlock;
    CVoZadoraDlg m_clientHost;
    std::unordered_map<std::wstring, MessageHandler> m_mapHandlers;
    int32_t m_nLastHostID = 0;
    HostMap m_mapHosts;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    // Closing only hides the dialog: the application lives on in the notification area.
    void OnOK() override;
    void OnCancel() override;
};
