#include "ui/VOZadoraTestDlg.h"
#include "res/resource.h"

#include <commctrl.h>

CVOZadoraTestDlg::CVOZadoraTestDlg() : CDialog(IDD_VOZADORATEST_DIALOG), m_tree(this), m_clientHost(this)
{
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
        !CDialog::Create(IDD_VOZADORATEST_DIALOG, parent))
    {
        m_clientHost.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnInitDialog()
{
    // The dialog's object is bound to its window from here on, so the tree, which is not in the
    // template, is created first. A tree that cannot be created leaves the dialog without one.
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | TVS_HASBUTTONS |
                      TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                  RECT{}, this, IDC_DOOR_TREE);

    CDialog::OnInitDialog();
    m_btnLockDown.SubclassDlgItem(IDC_LOCK_DOWN, this);
    m_btnForceUnlock.SubclassDlgItem(IDC_FORCE_UNLOCK, this);
    PlaceTree();

    SetTimer(kConnectTimer, 0); // the first connect pass at once
    SetTimer(kKeepAliveTimer, kKeepAliveIntervalMs);
    return TRUE;
}

void CVOZadoraTestDlg::PlaceTree()
{
    RECT client{}, caption{}, progress{};
    GetClientRect(&client);
    ::GetWindowRect(GetDlgItem(IDC_ADD_HOST_CAPTION), &caption);
    ::GetWindowRect(GetDlgItem(IDC_PROGRESS), &progress);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&caption), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&progress), 2);
    const int top = caption.bottom + 20;
    const int bottom = progress.top - 10;
    m_tree.MoveWindow(client.left + 10, top, client.right - client.left - 20, bottom - top);
}

BOOL CVOZadoraTestDlg::OnDoorTreeRClick(int32_t, int32_t, int, int)
{
    return TRUE; // the tree offers no context menu yet
}

void CVOZadoraTestDlg::OnDestroy()
{
    KillTimer(kConnectTimer);
    KillTimer(kKeepAliveTimer);
    RemoveAllHosts();
    m_clientHost.DestroyWindow();
    CDialog::OnDestroy();
}

void CVOZadoraTestDlg::OnOK()
{
    UpdateData(TRUE);
    ShowWindow(SW_HIDE);
}

void CVOZadoraTestDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}
