#pragma once
// CVOZadoraTestDlg: the main dialog and the hub of the running application. It owns the control host
// with the one client control, the message-handler map, the host map and the door tree; the
// monitoring operations (app/monitor/) are its members. Closing it only hides it.
//
// Its own concerns live in one source file each: creation and window events (VOZadoraTestDlg.cpp),
// the layout (MainDialogLayout.cpp), the filter menu (FilterMenu.cpp), the mouse (MainDialogInput.cpp)
// and the host list file (HostList.cpp) and host management (HostManagement.cpp).
#include "client/VoZadoraCallback.h"
#include "client/VoZadoraDlg.h"
#include "framework/BitmapButton.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/Menu.h"
#include "framework/ToolTipCtrl.h"
#include "model/HostListFile.h"
#include "model/HostMap.h"
#include "monitor/NamedMutex.h"
#include "monitor/PendingTreeUpdates.h"
#include "ui/DoorTreeCtrl.h"
#include "ui/TextProgressCtrl.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// The host list file's name; it lies in the executable's folder.
extern const wchar_t kHostListFileName[];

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
    // The third timer runs only while a tree update or the recount waits for its mutex: it tries the
    // mutex without waiting every 100 ms, and once it is had, shows the skipped items in batches of
    // 500 with the dialog's messages in between.
    static constexpr UINT_PTR kCatchUpTimer = 3;
    static constexpr UINT kProbeIntervalMs = 100;
    static constexpr UINT kBatchIntervalMs = 10;
    static constexpr size_t kCatchUpBatch = 500;

    // The system menu's about item.
    static constexpr UINT kAboutCommand = 16;
    // The outer width is held here; the height may shrink to the minimum.
    static constexpr int kTrackWidth = 507;
    static constexpr int kMinTrackHeight = 350;
    // The progress bar's colour.
    static constexpr COLORREF kBarColour = RGB(51, 153, 254);

    // The emergency action last asked for.
    enum EmergencyMode : int32_t
    {
        EMERGENCY_NONE = -1,
        EMERGENCY_LOCK_DOWN = 0,
        EMERGENCY_FORCE_UNLOCK = 1
    };

    // A handler of one message from a host: the message name and the link it came on.
    using MessageHandler = void (CVOZadoraTestDlg::*)(LPCWSTR name, int linkNo);

    CVOZadoraTestDlg();
    ~CVOZadoraTestDlg() override;

    // Creates the control host with its control, tells the control its client id, then creates
    // the dialog's own window, hidden. FALSE when any of these fails.
    BOOL Create(CWnd* parent = nullptr);

    // Relays every message to the tooltips and moves the focus under the mouse, then runs the
    // dialog's keyboard navigation.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Layout.
    void ArrangeControls();
    // Gives the caption the size of its text, centres it under the button and sets the text.
    void PlaceCaption(HWND button, HWND caption, const std::wstring& text) const;

    // Filter menu.
    // A copy of the bitmap whose background (the colour of its top-left pixel) is the menu colour;
    // none when no memory device context can be had.
    static BitmapHandle MakeMenuBitmap(HBITMAP bitmap);
    // Where the filter menu opens for a button at `button` (screen coordinates) and a menu of `items`
    // items: below the button when it fits above the bottom of the screen, else at its top-right corner.
    static POINT FilterMenuPosition(const RECT& button, int items);
    void ShowFilterMenu();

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
    // Shows the model's state of a host's, controller's or door's item under "Tree_Update"; when the
    // mutex is not had, the item is remembered and shown once it is.
    void GuardedTreeUpdate(const CASHost* host, const CController* controller = nullptr,
                           const CDoor* door = nullptr);
    // Does what was skipped for want of a mutex, as far as the mutexes now allow.
    void CatchUp();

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

    // The emergency action and the door filter.
    void OnLockDown();
    void OnForceUnlock();
    // Counts the doors that reached the emergency action's work mode and shows the share on the bar.
    void CalibrateProgress();
    void OnDoorFilter(UINT commandId);
    void RefreshDoorTree();

    // The host list file.
    void LoadHostList();
    void SaveHostList();

    // Host management: adding (no host) and editing a host through the host dialog, removing one once
    // the operator confirms; the tree's context menu is the callback below.
    void OnAddHost();
    void EditHost(CASHost* host);
    void ConfirmRemoveHost(CASHost* host);

    // The about box, modal over this dialog.
    void OnAppAbout();

    // CVoZadoraCallback: both message events are the dispatcher; the rest are link events.
    BOOL OnMessage(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnMessage2(int clientId, LPCWSTR name, int linkNo) override;
    BOOL OnConnected(int clientId, int linkNo) override;
    BOOL OnConnectFailed(int clientId, int linkNo) override;
    BOOL OnClosed(int clientId, int linkNo) override;

    // CDoorTreeCtrlCallback.
    BOOL OnDoorTreeRClick(int32_t nodeType, int32_t nodeId, int x, int y) override;

    HICON m_hIcon = nullptr;
    CToolTipCtrl m_toolTip;
    CDoorTreeCtrl m_tree;
    CBitmapButton m_btnLockDown;
    CBitmapButton m_btnForceUnlock;
    std::wstring m_strAppDir;
    CTextProgressCtrl m_progress;
    CButton m_btnFilter;
    CWnd m_lblFilter;
    CMenu m_menuFilter;
    int32_t m_nDoorsDone = 0;
    int32_t m_nDoorTotal = 0;
    int32_t m_nEmergencyMode = EMERGENCY_NONE;
    CVoZadoraDlg m_clientHost;
    std::unordered_map<std::wstring, MessageHandler> m_mapHandlers;
    int32_t m_nLastHostID = 0;
    HostMap m_mapHosts;

    // The filter menu's item bitmaps, which live as long as the menu.
    BitmapHandle m_bmpFilterUnlock;
    BitmapHandle m_bmpFilterLock;
    // "Tree_Update" guards the tree updates that follow a connection step or a device message;
    // "CalibrateProgress" the recount. Never both at once.
    CNamedMutex m_treeUpdate{L"Tree_Update"};
    CNamedMutex m_calibrate{L"CalibrateProgress"};
    // In m_strAppDir; it also knows whether it may be written (not after a failed read).
    CHostListFile m_hostListFile;
    // What was skipped for want of those mutexes: tree items, and whether a recount.
    PendingTreeUpdates m_pendingTree;
    bool m_bRecountPending = false;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WORD id, WORD code, HWND control) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    // Closing only hides the dialog: the application lives on in the notification area.
    void OnOK() override;
    void OnCancel() override;

private:
    // The tooltips and the tree, which the template does not hold; FALSE when the tooltips failed.
    BOOL CreateChildren();
    // Texts, icons, bitmaps and tooltips of the template's controls.
    void InitialiseControls();
    // Draws the icon in the middle of the minimised window.
    void PaintIcon();
    // The filter menu with its two items and their bitmaps, built once.
    void BuildFilterMenu();
    // The caption key that names the tree's door filter.
    const wchar_t* FilterCaptionKey() const;
    // The focus follows the mouse onto each emergency button and back to where it was.
    void HoverFocus(POINT screen);
    // Starts or repeats an emergency action: the bar's text and recount when the mode changes, then
    // the request to every connected host.
    void SendEmergency(int32_t mode, const wchar_t* textKey, const wchar_t* request);

    // A link that failed or closed leaves its host idle; only a closed one is reported to the tray.
    void EndLink(int clientId, int linkNo, bool reportTray);
    // Stores the value of key through `store` in the door that "C_ID" and "D_ID" name, when the link's
    // host is connected and knows that door, and shows the door; false when nothing was stored.
    bool StoreDoorValue(int linkNo, const wchar_t* key, void (*store)(CDoor&, int32_t));
    // The item of the door, else of the controller, else of the host.
    void ShowTreeNode(const CASHost* host, const CController* controller, const CDoor* door);
    // The item that a skipped update named, when its record still exists.
    void ShowPendingNode(const PendingTreeUpdates::Key& key);
    // Runs the catch-up timer at the pace that the pending work needs, or stops it when none is left.
    void ScheduleCatchUp();
    // The recount itself, under the mutex.
    void CountDoorsDone();

    // The interval of the running catch-up timer; 0 when it does not run.
    UINT m_nCatchUpIntervalMs = 0;

    bool m_bCreated = false;
    // The window that had the focus before the mouse moved it onto an emergency button.
    HWND m_hWndHoverReturn = nullptr;
};
