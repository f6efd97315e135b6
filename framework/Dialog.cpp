#include "framework/Dialog.h"

#include <cwchar>
#include <cerrno>
#include <climits>

void CDataExchange::Fail(int controlId)
{
    m_bFailed = true;
    if (HWND control = m_pDlg->GetDlgItem(controlId))
        ::SetFocus(control);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlg);
}

void DDX_Text(CDataExchange* pDX, int id, std::wstring& value)
{
    HWND item = pDX->m_pDlg->GetDlgItem(id);
    if (!pDX->m_bSaveAndValidate)
    {
        ::SetWindowTextW(item, value.c_str());
        return;
    }
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    value = std::move(text);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    if (!pDX->m_bSaveAndValidate)
    {
        ::SetDlgItemTextW(pDX->m_pDlg->m_hWnd, id, std::to_wstring(value).c_str());
        return;
    }
    std::wstring text;
    DDX_Text(pDX, id, text);
    const wchar_t* begin = text.c_str();
    while (*begin == L' ')
        ++begin;
    wchar_t* end = nullptr;
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    while (end && *end == L' ')
        ++end;
    if (end == begin || !end || *end != L'\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    {
        pDX->Fail(id);
        return;
    }
    value = static_cast<int>(parsed);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = templateId;
    m_bModal = false;
    HWND hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId),
                                     parent ? parent->m_hWnd : nullptr, &CDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    m_bModal = true;
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate),
                                             m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr,
                                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_bModal = false;
    return result;
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd)
        return;
    if (m_bModal)
        ::EndDialog(m_hWnd, result);
    else
        DestroyWindow();
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (...)
    {
        return FALSE;
    }
    return !dx.m_bFailed;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WORD id, WORD code, HWND control)
{
    if (code == BN_CLICKED || control == nullptr)
    {
        if (id == IDOK)
        {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL)
        {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCommand(id, code, control);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(msg, wParam, lParam);
}

// The dialog manager supplies the default handling; telling it "not handled" lets it run.
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = nullptr;
    if (msg == WM_INITDIALOG)
    {
        dialog = reinterpret_cast<CDialog*>(lParam);
        dialog->Bind(hwnd);
    }
    else
        dialog = static_cast<CDialog*>(FromHandlePermanent(hwnd));
    if (!dialog)
        return FALSE;

    RoutedMessage routed{msg, wParam, lParam, false};
    const LRESULT result = dialog->Route(routed);
    if (routed.defaulted)
        return FALSE;
    switch (msg)
    {
    // These answer through the procedure's own result, not DWLP_MSGRESULT.
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return static_cast<INT_PTR>(result);
    default:
        if (::IsWindow(hwnd))
            ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}
