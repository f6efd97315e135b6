/*
 * Binds CWnd objects to windows and routes their messages. A window property holds the object
 * pointer, and binding also swaps in BoundProc, which looks the object up and calls Route.
 * CreateEx puts a thread-local CreationBinding around CreateWindowEx, so a CBT hook subclasses the
 * new window before its first message. Nested creations restore the outer binding in stack order.
 * Route records the message in hand so that Default can forward it. On WM_NCDESTROY it unbinds the
 * object, ends the loop for the main window and calls PostNcDestroy.
 */
#include "framework/Wnd.h"
#include "framework/WinApp.h"
#include "framework/Sized.h"

#include <utility>

namespace
{
const wchar_t kObjectProp[] = L"Kestrane.CWnd";
const wchar_t kDefaultClass[] = L"KestraneWnd";
} // namespace

// Per thread, because the hook watches only the creating thread.
thread_local CWnd::CreationBinding* CWnd::CreationBinding::s_pPending = nullptr;

CWnd::~CWnd()
{
    // A window that outlives its object would route to freed memory: unbind, then destroy it.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    {
        // The handle is copied because Unbind clears m_hWnd. Unbinding first sends the destruction
        // messages to the restored procedure, not to this object.
        HWND hwnd = m_hWnd;
        Unbind();
        ::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? static_cast<CWnd*>(::GetPropW(hwnd, kObjectProp)) : nullptr;
}

LPCWSTR CWnd::DefaultClassName()
{
    // Registered once, on first use. A failed registration stays 0, so every call returns null and
    // CreateEx refuses it.
    static ATOM atom = []
    {
        auto wc = Sized<WNDCLASSEXW>();
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kDefaultClass;
        return ::RegisterClassExW(&wc);
    }();
    return atom ? kDefaultClass : nullptr;
}

// A CBT hook sees the window before its first message, whatever its class, so WM_NCCREATE and
// WM_CREATE are routed too.
CWnd::CreationBinding::CreationBinding(CWnd* wnd)
    : m_pWnd(wnd),
      m_hHook(::SetWindowsHookExW(WH_CBT, &CreationBinding::HookProc, nullptr, ::GetCurrentThreadId())),
      m_pOuter(std::exchange(s_pPending, this))
{
}

CWnd::CreationBinding::~CreationBinding()
{
    // Restores the outer binding, so a creation nested inside another's messages leaves the outer
    // pending state as it was.
    s_pPending = m_pOuter;
    if (m_hHook)
        ::UnhookWindowsHookEx(m_hHook);
}

LRESULT CALLBACK CWnd::CreationBinding::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    CreationBinding* pending = s_pPending;
    // wParam is the new window. m_pWnd is cleared, so only the first window created while this
    // binding is pending is bound; children created during its WM_CREATE are skipped.
    if (code == HCBT_CREATEWND && pending && pending->m_pWnd)
        std::exchange(pending->m_pWnd, nullptr)->SubclassWindow(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId)
{
    // Refuses an object that is already bound, and a null class name such as a failed
    // DefaultClassName gives.
    if (m_hWnd || !className)
        return FALSE;
    CreationBinding binding(this);
    if (!binding)
        return FALSE;
    HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, x, y, cx, cy, parent, menuOrId,
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
    {
        m_hWnd = nullptr; // WM_NCDESTROY of a failed creation already unbound it
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // A window can have at most one object, and an object at most one window.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    Bind(hwnd);
    // Bind comes first, so the first message that reaches BoundProc already finds the object.
    m_prevProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::BoundProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    // Unbinds only if the window still names this object; otherwise the handle is simply
    // forgotten.
    if (hwnd && FromHandlePermanent(hwnd) == this)
        Unbind();
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

std::wstring CWnd::GetWindowText() const
{
    // Adds one for the terminator. resize then trims to the characters actually copied. Example:
    // text of 5 characters makes a buffer of 6 and ends at length 5.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

void CWnd::CenterWindow() const
{
    RECT self{}, area{};
    ::GetWindowRect(m_hWnd, &self);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // Example: a window 400 wide in a work area from 0 to 1920 gets x = (1920 - 400) / 2 = 760.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);
    else
    {
        auto info = Sized<MONITORINFO>();
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
        area = info.rcWork;
    }
    const int cx = self.right - self.left, cy = self.bottom - self.top;
    const int x = area.left + ((area.right - area.left) - cx) / 2;
    const int y = area.top + ((area.bottom - area.top) - cy) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Bind(HWND hwnd)
{
    m_hWnd = hwnd;
    ::SetPropW(hwnd, kObjectProp, this);
}

void CWnd::Unbind()
{
    // The old procedure goes back before the property is removed. A null m_prevProc means nothing
    // was swapped.
    if (m_prevProc)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
    ::RemovePropW(m_hWnd, kObjectProp);
    m_prevProc = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::BoundProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    RoutedMessage routed{msg, wParam, lParam, false};
    return wnd->Route(routed);
}

LRESULT CWnd::Route(RoutedMessage& routed)
{
    // Saves any outer message being handled, so a nested send restores it on return; Default
    // always works on the innermost message.
    RoutedMessage* outer = std::exchange(m_pCurrent, &routed);
    LRESULT result = 0;
    // No exception may cross a window procedure: it would unwind through the system's frames.
    try
    {
        result = WindowProc(routed.msg, routed.wParam, routed.lParam);
    }
    catch (...)
    {
        result = 0;
    }
    m_pCurrent = outer;
    // WM_NCDESTROY is the window's last message. PostNcDestroy comes last because it may end this
    // object, and only the local result is used after it.
    if (routed.msg == WM_NCDESTROY && m_hWnd)
    {
        const bool wasMain = CWinApp::Current() && CWinApp::Current()->m_pMainWnd == this;
        Unbind();
        if (wasMain)
        {
            CWinApp::Current()->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::Default()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent->defaulted = true;
    return DefWindowProc(m_pCurrent->msg, m_pCurrent->wParam, m_pCurrent->lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The replaced procedure keeps a subclassed control's own behaviour.
    return m_prevProc ? ::CallWindowProcW(m_prevProc, m_hWnd, msg, wParam, lParam)
                      : ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::OnCommand(WORD, WORD, HWND)
{
    // The base handlers pass the message on and report it unhandled.
    Default();
    return FALSE;
}

BOOL CWnd::OnNotify(NMHDR*, LRESULT* result)
{
    *result = Default();
    return FALSE;
}

BOOL CWnd::ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = nullptr;
    // A zero lParam carries no structure to read.
    if (!lParam)
        return FALSE;
    switch (msg)
    {
    case WM_NOTIFY:
        child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
        break;
    case WM_DRAWITEM:
    {
        const auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType != ODT_MENU)
            child = draw->hwndItem;
        break;
    }
    case WM_MEASUREITEM:
    {
        // Only the control's id is given; a menu item has no window of its own.
        const auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_MENU)
            child = ::GetDlgItem(m_hWnd, static_cast<int>(measure->CtlID));
        break;
    }
    default:
        return FALSE;
    }
    CWnd* object = FromHandlePermanent(child);
    // Reflects only to another bound object that is a direct child of this window.
    if (!object || object == this || ::GetParent(child) != m_hWnd)
        return FALSE;
    return object->OnReflectedMessage(msg, wParam, lParam, result);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    {
        LRESULT result = 0;
        if (ReflectToChild(msg, wParam, lParam, &result))
            return result;
        // Unreflected draw and measure messages go to the default procedure.
        if (msg != WM_NOTIFY)
            return Default();
        OnNotify(reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    }
    case WM_CREATE:
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_SIZE:
        // The size words are cast through short, which keeps their sign.
        OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
               static_cast<short>(HIWORD(lParam)));
        return 0;
    default:
        return Default();
    }
}
