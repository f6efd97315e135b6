/*
 * Runs dialogs and the data exchange between their members and controls. UpdateData calls
 * DoDataExchange and turns a Fail, which throws, into FALSE. OnInitDialog pushes the members into
 * the controls, and OnOK pulls them back, closing the dialog only when that succeeds. Create
 * copies the template to add extended styles before making a modeless window, while DoModal runs
 * straight from the resource. Both set up a CreationBinding for the object before the window
 * exists. EndDialog chooses the system EndDialog or DestroyWindow by the modal flag.
 */
#include "framework/Dialog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

void CDataExchange::Fail(int controlId)
{
    // The focus moves only when the control exists.
    m_bFailed = true;
    if (HWND control = m_pDlg->GetDlgItem(controlId))
        ::SetFocus(control);
    throw Failure{};
}

void CDataExchange::Prompt(UINT textId)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the read-only resource text itself
    // and returns its length; that text has no terminating null, so the length bounds it below.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), textId, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0)
        return;
    wchar_t path[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring caption(path);
    // Keeps the executable's name without folder or extension: Tool.exe becomes Tool; with no dot,
    // find_last_of gives npos, and min with size then erases nothing.
    caption.erase(0, caption.find_last_of(L'\\') + 1);
    caption.erase(std::min(caption.find_last_of(L'.'), caption.size()));
    ::MessageBoxW(m_pDlg->m_hWnd, std::wstring(text, static_cast<size_t>(length)).c_str(), caption.c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // Only an unbound wrapper is subclassed, so repeated exchanges leave it as it is.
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
    // One extra slot for the null that GetWindowTextW writes; the string is then cut to the count
    // actually copied.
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
    // Spaces around the number are accepted: " 42 " gives 42, while "4x" leaves end on x and an
    // empty field leaves end at begin, and both fail.
    while (*begin == L' ')
        ++begin;
    wchar_t* end = nullptr;
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    while (end && *end == L' ')
        ++end;
    // errno catches values beyond long; the int bounds matter where long is wider than int.
    if (end == begin || !end || *end != L'\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    {
        pDX->Prompt(IDP_PARSE_INT);
        // Fail throws, so value keeps its old content on bad input.
        pDX->Fail(id);
    }
    value = static_cast<int>(parsed);
}

namespace
{
// A copy of the template resource with extended styles added; empty when there is no such template.
std::vector<BYTE> LoadTemplate(UINT templateId, DWORD addExStyle)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5)); // RT_DIALOG
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    const DWORD size = found ? ::SizeofResource(module, found) : 0;
    if (!bytes || size < sizeof(DLGTEMPLATE))
        return {};
    // The resource memory is read-only, so the style is patched in a copy.
    std::vector<BYTE> copy(bytes, bytes + size);
    // An extended template starts with version 1 and signature 0xFFFF; its extended style follows the
    // help id. A plain one holds it after the style.
    WORD version = 0, signature = 0;
    std::memcpy(&version, copy.data(), sizeof version);
    std::memcpy(&signature, copy.data() + 2, sizeof signature);
    // Extended: dlgVer and signature take bytes 0–3 and helpID bytes 4–7, so exStyle is at 8;
    // plain: style takes bytes 0–3, so exStyle is at 4.
    const size_t offset = version == 1 && signature == 0xFFFF ? 8 : 4;
    DWORD exStyle = 0;
    std::memcpy(&exStyle, copy.data() + offset, sizeof exStyle);
    exStyle |= addExStyle;
    std::memcpy(copy.data() + offset, &exStyle, sizeof exStyle);
    return copy;
}
} // namespace

BOOL CDialog::Create(UINT templateId, CWnd* parent, DWORD addExStyle)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = templateId;
    m_bModal = false;
    const std::vector<BYTE> dialogTemplate = LoadTemplate(templateId, addExStyle);
    if (dialogTemplate.empty())
        return FALSE;
    CreationBinding binding(this);
    if (!binding)
        return FALSE;
    HWND hwnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                             parent ? parent->m_hWnd : nullptr, &CDialog::DialogProc, 0);
    return hwnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    CreationBinding binding(this);
    if (!binding)
        return -1;
    m_bModal = true;
    // DialogBoxParamW returns only when the dialog ends, so m_bModal stays true for the whole
    // modal loop and EndDialog inside it takes the modal path.
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate),
                          m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, &CDialog::DialogProc, 0);
    m_bModal = false;
    return result;
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd)
        return;
    // A modeless dialog has no modal loop to end, so its window goes instead.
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
        // Any exception, not only Failure, ends the exchange at that step and becomes FALSE.
        DoDataExchange(&dx);
    }
    catch (...)
    {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return msg && m_hWnd && ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The dialog stays open when a step fails, with the focus on the failing control.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WORD id, WORD code, HWND control)
{
    // A null control covers menu and accelerator commands; other notifications pass to the base
    // handler.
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

// The dialog's window is bound to its object from its first message on, and its messages reach the
// object through that binding; the dialog manager's default handling is the class procedure behind
// it. So the dialog procedure only ever answers "not handled", which lets that default handling run.
INT_PTR CALLBACK CDialog::DialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
