/*
 * Runs the host dialog. The constructor sets the add-host title, OnInitDialog loads the title,
 * labels and buttons, and DoDataExchange moves the five fields between boxes and members, checking
 * the port only when reading back.
 */
#include "ui/HostDlg.h"
#include "res/resource.h"
#include "text/StringTable.h"

CHostDlg::CHostDlg(CWnd* parent)
    : CDialog(IDD_HOST_DIALOG, parent), m_strTitle(CStringTable::Format(L"ORV_IDD_ADDHOST_DLG"))
{
}

void CHostDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_HOST_NAME, m_strHostName);
    DDX_Text(pDX, IDC_HOST_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_HOST_PORT, m_nPort);
    // The range check runs right after the port is read, before the user ID and password boxes.
    if (pDX->m_bSaveAndValidate)
        CheckPortRange(pDX);
    DDX_Text(pDX, IDC_HOST_USER, m_strUserId);
    DDX_Text(pDX, IDC_HOST_PASSWORD, m_strPassword);
}

void CHostDlg::CheckPortRange(CDataExchange* pDX)
{
    if (m_nPort >= kMinPort && m_nPort <= kMaxPort)
        return;
    const std::wstring text = CStringTable::Format(L"ORV_IDS_PARSE_INT_RANGE", kMinPort, kMaxPort);
    // Right-to-left string tables make the message box read right to left.
    const UINT reading = CStringTable::IsRightToLeft() ? MB_RTLREADING : 0;
    ::MessageBoxW(m_hWnd, text.c_str(), GetWindowText().c_str(), MB_OK | MB_ICONEXCLAMATION | reading);
    // Marks the port box as the failing control.
    pDX->Fail(IDC_HOST_PORT);
}

BOOL CHostDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The title is applied here, so a title set after construction is the one shown.
    SetWindowText(m_strTitle.c_str());
    const struct
    {
        int id;
        const wchar_t* key;
    } texts[] = {
        {IDC_HOST_NAME_LABEL, L"ORV_IDC_HOSTNAME_LABEL"},
        {IDC_HOST_ADDRESS_LABEL, L"ORV_IDC_ADDRESS_LABEL"},
        {IDC_HOST_PORT_LABEL, L"ORV_IDC_PORT_LABEL"},
        {IDC_HOST_USER_LABEL, L"ORV_IDC_USERNAME_LABEL"},
        {IDC_HOST_PASSWORD_LABEL, L"ORV_IDC_PASSWORD_LABEL"},
        {IDOK, L"ORV_IDS_OK"},
        {IDCANCEL, L"ORV_IDS_CANCEL"},
    };
    for (const auto& t : texts)
        CStringTable::SetDlgItemText(this, t.id, t.key);
    return TRUE;
}
