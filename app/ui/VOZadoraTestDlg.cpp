#include "ui/VOZadoraTestDlg.h"
#include "framework/DC.h"
#include "res/resource.h"
#include "shell/Seams.h"
#include "text/StringTable.h"
#include "ui/AboutDlg.h"

#include <commctrl.h>

namespace
{
// The add-host and filter buttons show their icons at this size.
const int kButtonIconSize = 48;

// The executable's folder with a trailing backslash; empty when it cannot be read.
std::wstring ApplicationFolder()
{
    const std::wstring folder = g_pfnExecutableFolder();
    return folder.empty() ? folder : folder + L"\\";
}

void SetButtonIcon(HWND button, UINT iconId)
{
    auto icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId),
                                                IMAGE_ICON, kButtonIconSize, kButtonIconSize, LR_SHARED));
    ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}
} // namespace

CVOZadoraTestDlg::CVOZadoraTestDlg()
    : CDialog(IDD_VOZADORATEST_DIALOG), m_tree(this), m_strAppDir(ApplicationFolder()), m_clientHost(this),
      m_hostListFile(m_strAppDir + kHostListFileName)
{
    m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    RegisterMessageHandlers();
}

CVOZadoraTestDlg::~CVOZadoraTestDlg()
{
    // Still whole here, so the destruction closes every link before the control goes.
    DestroyWindow();
}

BOOL CVOZadoraTestDlg::Create(CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);

    if (!m_clientHost.Create())
        return FALSE;
    if (!m_clientHost.m_client.Initialize(static_cast<short>(m_clientHost.m_nClientId)) ||
        // A right-to-left language mirrors the dialog together with its controls.
        !CDialog::Create(IDD_VOZADORATEST_DIALOG, parent,
                         CStringTable::IsRightToLeft() ? WS_EX_LAYOUTRTL : 0) ||
        !m_bCreated)
    {
        DestroyWindow();
        m_clientHost.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CVOZadoraTestDlg::CreateChildren()
{
    if (!m_toolTip.Create(this))
        return FALSE;
    // A tree that cannot be created leaves the dialog without one.
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | TVS_HASBUTTONS |
                      TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                  RECT{}, this, IDC_DOOR_TREE);
    return TRUE;
}

void CVOZadoraTestDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_FILTER, m_btnFilter);
    DDX_Control(pDX, IDC_FILTER_CAPTION, m_lblFilter);
}

BOOL CVOZadoraTestDlg::OnInitDialog()
{
    // Create() ends a dialog that came up without its tooltips.
    if (!CreateChildren())
        return TRUE;
    CDialog::OnInitDialog();

    CMenu systemMenu;
    systemMenu.Attach(::GetSystemMenu(m_hWnd, FALSE));
    if (systemMenu)
    {
        systemMenu.AppendMenu(MF_SEPARATOR);
        systemMenu.AppendMenu(MF_STRING, kAboutCommand, CStringTable::Format(L"ORV_ID_APP_ABOUT").c_str());
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(CStringTable::Format(L"ORV_IDS_APP_NAME").c_str());
    InitialiseControls();

    LoadHostList();
    // The hosts in the order of their ids; their controllers and doors are sorted as they come.
    m_tree.SortChildrenCB(TVSORTCB{TVI_ROOT, &CDoorTreeCtrl::CompareNodeIds, 0});
    ArrangeControls();

    SetTimer(kConnectTimer, 0); // the first connect pass at once
    SetTimer(kKeepAliveTimer, kKeepAliveIntervalMs);
    m_bCreated = true;
    return TRUE;
}

void CVOZadoraTestDlg::InitialiseControls()
{
    const struct
    {
        int id;
        const wchar_t* key;
    } tips[] = {{IDC_LOCK_DOWN, L"ORV_ID_LOCK_DOWN"},
                {IDC_FORCE_UNLOCK, L"ORV_ID_FORCE_UNLOCK"},
                {IDC_ADD_HOST, L"ORV_ID_DEVICE_ADD_HOST"},
                {IDC_FILTER, L"ORV_ID_FILTER"}};
    for (const auto& tip : tips)
        m_toolTip.AddTool(GetDlgItem(tip.id), CStringTable::Format(tip.key).c_str());
    m_toolTip.Activate(TRUE);

    m_btnLockDown.LoadBitmaps(IDB_LOCK_DOWN, IDB_LOCK_DOWN_PRESSED, IDB_LOCK_DOWN_FOCUSED,
                              IDB_LOCK_DOWN_DISABLED);
    m_btnLockDown.SubclassDlgItem(IDC_LOCK_DOWN, this);
    m_btnLockDown.SizeToContent();
    m_btnForceUnlock.LoadBitmaps(IDB_FORCE_UNLOCK, IDB_FORCE_UNLOCK_PRESSED, IDB_FORCE_UNLOCK_FOCUSED,
                                 IDB_FORCE_UNLOCK_DISABLED);
    m_btnForceUnlock.SubclassDlgItem(IDC_FORCE_UNLOCK, this);
    m_btnForceUnlock.SizeToContent();

    SetButtonIcon(GetDlgItem(IDC_ADD_HOST), IDI_ADD_HOST);
    SetButtonIcon(GetDlgItem(IDC_FILTER), IDI_FILTER);
}

LRESULT CVOZadoraTestDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_GETMINMAXINFO:
    {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{kTrackWidth, kMinTrackHeight};
        info->ptMaxTrackSize.x = kTrackWidth;
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kAboutCommand)
        {
            OnAppAbout();
            return 0;
        }
        return Default();
    case WM_PAINT:
        if (!::IsIconic(m_hWnd))
            return Default();
        PaintIcon();
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(m_hIcon);
    default:
        return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CVOZadoraTestDlg::OnAppAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CVOZadoraTestDlg::PaintIcon()
{
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
    RECT client{};
    GetClientRect(&client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

BOOL CVOZadoraTestDlg::OnCommand(WORD id, WORD code, HWND control)
{
    if (control && code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_LOCK_DOWN:
            OnLockDown();
            return TRUE;
        case IDC_FORCE_UNLOCK:
            OnForceUnlock();
            return TRUE;
        case IDC_ADD_HOST:
            OnAddHost();
            return TRUE;
        case IDC_FILTER:
            ShowFilterMenu();
            return TRUE;
        }
    }
    if (!control && id >= ID_FILTER_UNLOCK && id <= ID_FILTER_REFRESH)
    {
        OnDoorFilter(id);
        return TRUE;
    }
    return CDialog::OnCommand(id, code, control);
}

void CVOZadoraTestDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A minimised window has no room to lay out; restoring it sends the size again.
    if (type != SIZE_MINIMIZED)
        ArrangeControls();
}

void CVOZadoraTestDlg::OnDestroy()
{
    KillTimer(kConnectTimer);
    KillTimer(kKeepAliveTimer);
    // Only a dialog that came up has read the host list, so only it may write the list back.
    if (m_bCreated)
        SaveHostList();
    m_bCreated = false;
    RemoveAllHosts();
    m_menuFilter.DestroyMenu();
    m_bmpFilterUnlock.reset();
    m_bmpFilterLock.reset();
    m_clientHost.DestroyWindow();
    CDialog::OnDestroy();
}

// The framework's OK runs the data exchange and ends the dialog; for this one ending is hiding.
void CVOZadoraTestDlg::OnOK()
{
    UpdateData(TRUE);
    ShowWindow(SW_HIDE);
}

void CVOZadoraTestDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}
