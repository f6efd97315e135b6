/*
 * Keeps the current application object in a file-level pointer: each CWinApp pushes itself on
 * construction and restores the previous one on destruction. The same file runs the message loop.
 * Each message goes first through PreTranslateThroughWindows. That offers it to the bound objects
 * from the target window up to its root, then to dialog navigation for an unbound dialog. A
 * message that nobody takes is translated and dispatched.
 */
#include "framework/WinApp.h"
#include "framework/Wnd.h"

namespace
{
CWinApp* g_current = nullptr;

// Keyboard navigation of modeless dialogs needs IsDialogMessage in the loop.
bool IsDialogNavigation(HWND root, MSG& msg)
{
    wchar_t className[8]{};
    ::GetClassNameW(root, className, 8);
    return lstrcmpW(className, L"#32770") == 0 && ::IsDialogMessageW(root, &msg);
}
} // namespace

BOOL PreTranslateThroughWindows(MSG& msg)
{
    HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!root)
        return FALSE;
    for (HWND hwnd = msg.hwnd; hwnd; hwnd = hwnd == root ? nullptr : ::GetParent(hwnd))
    {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(&msg))
            return TRUE;
    }
    // A bound dialog had its say above; its object decides about its navigation.
    return !CWnd::FromHandlePermanent(root) && IsDialogNavigation(root, msg);
}

CWinApp::CWinApp() : m_pPrevious(g_current)
{
    g_current = this;
}

CWinApp::~CWinApp()
{
    if (g_current == this)
        g_current = m_pPrevious;
}

CWinApp* CWinApp::Current()
{
    return g_current;
}

int CWinApp::Run()
{
    MSG msg{};
    for (;;)
    {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessage returns -1 on error; that also ends the loop instead of spinning.
        if (got == 0 || got == -1)
            break;
        if (PreTranslateThroughWindows(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

int RunApplication()
{
    CWinApp* app = CWinApp::Current();
    if (!app)
        return 0;
    if (app->InitInstance())
        app->Run();
    return app->ExitInstance();
}
