/*
 * The about box: when its window is created it is mirrored for a right-to-left language, then it
 * takes its title, name and button text from the string table and shows the fixed version.
 */
#include "ui/AboutDlg.h"
#include "res/resource.h"
#include "text/StringTable.h"

const wchar_t kAboutVersion[] = L"v6.3.0.0";

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

int CAboutDlg::OnCreate(CREATESTRUCTW*)
{
    // Default's -1 means the window could not be created, and returning it stops the dialog's
    // creation.
    if (Default() == -1)
        return -1;
    if (CStringTable::IsRightToLeft())
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    return 0;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(CStringTable::Format(L"ORV_IDD_ABOUT_DLG").c_str());
    CStringTable::SetDlgItemText(this, IDC_ABOUT_NAME, L"ORV_IDS_APP_NAME");
    CStringTable::SetDlgItemText(this, IDOK, L"ORV_IDS_OK");
    SetDlgItemText(IDC_ABOUT_VERSION, kAboutVersion);
    return TRUE;
}
