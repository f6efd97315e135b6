#include "ui/VOZadoraTestDlg.h"
#include "res/resource.h"

#include <commctrl.h>

CVOZadoraTestDlg::CVOZadoraTestDlg() : CDialog(IDD_VOZADORATEST_DIALOG), m_clientHost(this)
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
    CDialog::OnInitDialog();
    m_btnLockDown.SubclassDlgItem(IDC_LOCK_DOWN, this);
    m_btnForceUnlock.SubclassDlgItem(IDC_FORCE_UNLOCK, this);
    return TRUE;
}

void CVOZadoraTestDlg::OnDestroy()
{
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
