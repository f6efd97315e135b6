#pragma once
// CVOZadoraTestDlg: the main dialog and the hub of the running application. It owns the control host
// with the one client control, the message-handler map, the host map and the door tree; the
// monitoring operations (app/monitor/) are its members.
#include "client/VoZadoraCallback.h"
#include "client/VoZadoraDlg.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "model/HostMap.h"
#include "monitor/TreeUpdateMutex.h"
#include "ui/DoorTreeCtrl.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// The aggregate connection state, sent to the dialog's parent: wParam 0 when every host is connected,
// 1 when some are, 2 when none is or there is no host.
constexpr UINT WM_TRAY_STATUS = 0x0FBA;

class CVOZadoraTestDlg : public CDialog, public CVoZadoraCallback, public CDoorTreeCtrlCallback
{
public:
    // The connect pass runs on the first timer, the keep-alive pass on the second.
    static constexpr UINT_PTR kConnectTimer = 1;
    static constexpr UINT_PTR kKeepAliveTimer = 2;
    static constexpr UINT kConnectIntervalMs = 3000;
    static constexpr UINT kKeepAliveIntervalMs = 10000;
    // A host that leaves a keep-alive request unanswered for longer than this is reconnected.
    static constexpr DWORD kAliveLimitMs = 20000;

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
    // Takes the host when its id is free and not negative; a refused host stays with the caller.
    BOOL AddHost(std::unique_ptr<CASHost>&& host);
    BOOL RemoveHost(int32_t hostId);
    void RemoveAllHosts();
    void UpdateTrayStatus();

    // Connection life cycle.
    void ConnectAllHosts();
    void ConnectHost(CASHost* host);
    void ReconnectHost(CASHost* host);
    void KeepAlivePass();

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

    // Recounts the doors that reached the emergency action's work mode.
    void CalibrateProgress();

    // CVoZadoraCallback: both message events are the dispatcher; the rest are link events.
    BOOL OnMessage(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnMessage2(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnConnected(int clientId, int linkNo) override;
    BOOL OnConnectFailed(int clientId, int linkNo) override;
    BOOL OnClosed(int clientId, int linkNo) override;

    // CDoorTreeCtrlCallback.
    BOOL OnDoorTreeRClick(int32_t nodeType, int32_t nodeId, int x, int y) override;

    CDoorTreeCtrl m_tree;
    CButton m_btnLockDown;
    CButton m_btnForceUnlock;
    CVoZadoraDlg m_clientHost;
    std::unordered_map<std::wstring, MessageHandler> m_mapHandlers;
    int32_t m_nLastHostID = 0;
    HostMap m_mapHosts;
    CTreeUpdateMutex m_treeUpdate;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    // Closing only hides the dialog: the application lives on in the notification area.
    void OnOK() override;
    void OnCancel() override;

private:
    // The tree between the buttons' captions and the progress bar.
    void PlaceTree();
    // A link that failed or closed leaves its host idle; only a closed one is reported to the tray.
    void EndLink(int clientId, int linkNo, bool reportTray);
    // Stores the value of key in the field of the door that "C_ID" and "D_ID" name, when the link's
    // host is connected and knows that door, and shows the door; false when nothing was stored.
    bool StoreDoorValue(int linkNo, const wchar_t* key, int32_t CDoor::*field);
};
