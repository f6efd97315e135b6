#include "shell/MainWindow.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "shell/StartupState.h"
#include "text/StringTable.h"

#include <iterator>

const wchar_t kMainFrameTitle[] = L"KestraneMainFrame";

namespace
{
// The shell broadcasts this when its notification area has been (re)created, for example after
// the shell restarted: every icon must be added again.
UINT TaskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

struct TrayState
{
    UINT icon;
    const wchar_t* tipKey;
};
// By the aggregate connection state: every host connected, some, none (or no host).
constexpr TrayState kTrayStates[] = {
    {IDI_TRAY_CONNECTED, L"ORV_IDS_CONNECTED"},
    {IDI_TRAY_CONNECTING, L"ORV_IDS_CONNECTING"},
    {IDI_TRAY_DISCONNECTED, L"ORV_IDS_DISCONNECTED"},
};
} // namespace

CMainWindow::CMainWindow() : m_nid(MakeTrayRecord(nullptr, kTrayIconId, WM_TRAY_NOTIFY))
{
    Create(kMainFrameTitle, WS_OVERLAPPEDWINDOW);
}

int CMainWindow::OnCreate(CREATESTRUCTW* create)
{
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    // Running elevated, the window would not hear the shell's announcement from a lower level.
    ::ChangeWindowMessageFilterEx(m_hWnd, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);

    // Owned by this hidden window, the dialog has no taskbar button. Without it the application
    // still runs, with its tray icon.
    m_dlgMain.Create(this);
    m_dlgMain.CenterWindow();

    m_nid.hWnd = m_hWnd;
    m_nid.uID = kTrayIconId;
    ::Shell_NotifyIconW(NIM_ADD, &m_nid);
    m_bTrayIconWanted = true;
    SetTrayIcon(IDI_TRAY_DISCONNECTED, CStringTable::Format(L"ORV_IDS_DISCONNECTED").c_str());

    if (!g_bStartMinimized)
        ShowMainDialog();
    return 0;
}

void CMainWindow::OnDestroy()
{
    m_bTrayIconWanted = false;
    if (m_nid.hWnd && m_nid.uID)
        ::Shell_NotifyIconW(NIM_DELETE, &m_nid);
    CFrameWnd::OnDestroy();
}

LRESULT CMainWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TRAY_NOTIFY)
    {
        OnTrayNotify(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return 0;
    }
    if (msg == WM_TRAY_STATUS)
    {
        OnTrayStatus(wParam);
        return 0;
    }
    if (msg == TaskbarCreatedMessage() && msg != 0)
    {
        RestoreTrayIcon();
        return 0;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

void CMainWindow::SetTrayIcon(UINT iconId, const wchar_t* text)
{
    if (auto icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId),
                                                    IMAGE_ICON, 16, 16, LR_SHARED)))
    {
        m_nid.uFlags |= NIF_ICON;
        m_nid.hIcon = icon;
    }
    if (text)
        SetTrayTip(m_nid, text);
    // A modify fails when the shell no longer has the icon (a notification area that was not ready
    // at start, or was restarted unnoticed): the icon is the only way to the emergency buttons.
    if (!::Shell_NotifyIconW(NIM_MODIFY, &m_nid) && m_bTrayIconWanted)
        ::Shell_NotifyIconW(NIM_ADD, &m_nid);
}

void CMainWindow::RestoreTrayIcon()
{
    if (!m_bTrayIconWanted)
        return;
    // A shell that still has the icon refuses to add it twice; then it only takes the current state.
    if (!::Shell_NotifyIconW(NIM_ADD, &m_nid))
        ::Shell_NotifyIconW(NIM_MODIFY, &m_nid);
}

void CMainWindow::OnTrayNotify(UINT iconId, UINT mouseMessage)
{
    if (iconId != kTrayIconId)
        return;
    switch (mouseMessage)
    {
    case WM_CONTEXTMENU:
    case WM_RBUTTONDOWN:
        ShowTrayMenu();
        break;
    case WM_LBUTTONDBLCLK:
        ShowMainDialog();
        break;
    default:
        break;
    }
}

void CMainWindow::ShowTrayMenu()
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    MenuHandle menu(::CreatePopupMenu());
    if (!menu)
        return;
    // The menu closes when the operator clicks elsewhere only if its owner is the foreground window,
    // and the null message after it lets the shell see the menu end.
    SetForegroundWindow();
    ::InsertMenuW(menu.get(), static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, ID_TRAY_EXIT,
                  CStringTable::Format(L"ORV_ID_APP_EXIT").c_str());
    const UINT command = static_cast<UINT>(::TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr));
    PostMessage(WM_NULL);
    if (command == ID_TRAY_EXIT)
        DestroyWindow();
}

void CMainWindow::OnTrayStatus(WPARAM state)
{
    if (state >= std::size(kTrayStates))
        return;
    SetTrayIcon(kTrayStates[state].icon, CStringTable::Format(kTrayStates[state].tipKey).c_str());
}

void CMainWindow::ShowMainDialog()
{
    m_dlgMain.ShowWindow(SW_SHOWNORMAL);
    m_dlgMain.SetForegroundWindow();
}
