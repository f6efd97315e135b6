#pragma once
// CWnd: a window handle plus routing of its messages to virtual handlers.
// A CWnd either creates its window (CreateEx), subclasses an existing one (SubclassWindow), or
// merely views one (Attach). In the first two cases the window finds its object through one
// property set when the window is bound and removed at WM_NCDESTROY.
#include <windows.h>
#include <string>

class CWnd
{
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The object bound to a window by CreateEx, SubclassWindow or a dialog; null for any other window.
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menuOrId);
    // The class every framework-created window uses unless it names its own.
    static LPCWSTR DefaultClassName();

    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // A view without routing: the window's messages keep going to its own procedure.
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach();

    BOOL DestroyWindow();

    // A message of this thread's loop, before it is translated and dispatched: the loop offers it to
    // the window it is for and then to each parent up to the top-level window. Return TRUE when the
    // message was dealt with and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }

    // One-line forwards to the Win32 call of the same meaning.
    BOOL ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }
    BOOL SetForegroundWindow() const { return ::SetForegroundWindow(m_hWnd); }
    HWND SetFocus() const { return ::SetFocus(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    BOOL SetWindowText(LPCWSTR text) const { return ::SetWindowTextW(m_hWnd, text); }
    std::wstring GetWindowText() const;
    BOOL SetDlgItemText(int id, LPCWSTR text) const { return ::SetDlgItemTextW(m_hWnd, id, text); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, msg, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) const { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
    BOOL GetClientRect(RECT* rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(RECT* rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) const
    {
        return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    BOOL Invalidate(BOOL erase = TRUE) const { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    // Centres the window on its owner, or on its monitor's work area when the owner is hidden.
    void CenterWindow() const;

protected:
    // Every message of a bound window arrives here. The default unpacks the common messages into
    // the typed handlers below and passes the rest to Default().
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The window's own default handling of the message being routed now.
    LRESULT Default();

    virtual int OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
    virtual void OnDestroy() { Default(); }
    virtual void OnClose() { Default(); }
    // Return TRUE when the command was handled.
    virtual BOOL OnCommand(WORD id, WORD code, HWND control);
    // Return TRUE and set *result when the notification was handled.
    virtual BOOL OnNotify(NMHDR* header, LRESULT* result);
    // A control's notifications (WM_NOTIFY) and owner-draw requests (WM_DRAWITEM, WM_MEASUREITEM) go
    // to its parent; the parent first hands them back to the control's own object here, so a
    // control can draw and answer for itself. Return TRUE and set *result when handled; the parent
    // then does nothing more with the message.
    virtual BOOL OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
    virtual void OnTimer(UINT_PTR) { Default(); }
    virtual void OnSize(UINT, int, int) { Default(); }
    // After the window is gone and unbound; an object that deletes itself does it here.
    virtual void PostNcDestroy() {}

    // How Default() passes a message on; dialogs replace it.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    struct RoutedMessage
    {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool defaulted;
    };
    // Routes one message through WindowProc, keeping what Default() needs; unbinds at WM_NCDESTROY.
    LRESULT Route(RoutedMessage& routed);
    void Bind(HWND hwnd);
    // Hands a child's message back to the child's object; TRUE when the child handled it.
    BOOL ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Binds the object to the next window that this thread creates, from that window's first message
    // on, while the binding lives.
    class CreationBinding
    {
    public:
        explicit CreationBinding(CWnd* wnd);
        ~CreationBinding();
        CreationBinding(const CreationBinding&) = delete;
        CreationBinding& operator=(const CreationBinding&) = delete;
        explicit operator bool() const { return m_hHook != nullptr; }

    private:
        static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
        static thread_local CreationBinding* s_pPending;
        CWnd* m_pWnd;
        HHOOK m_hHook;
        CreationBinding* m_pOuter;
    };

private:
    static LRESULT CALLBACK BoundProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Unbind();

    WNDPROC m_prevProc = nullptr; // set when subclassed
    RoutedMessage* m_pCurrent = nullptr;
};
