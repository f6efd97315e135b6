#pragma once
// CWinApp: the one application object. The entry point calls RunApplication(), which runs the
// once-only initialisation hook and, when it succeeds, the message loop until the main window
// is destroyed.
#include <windows.h>

class CWnd;

class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application object constructed most recently and still alive.
    static CWinApp* Current();

    // Return FALSE to end the process without running the message loop.
    virtual BOOL InitInstance() { return TRUE; }
    // The process exit code.
    virtual int ExitInstance() { return 0; }
    // The message loop; returns when WM_QUIT arrives.
    virtual int Run();

    // Its destruction ends the message loop.
    CWnd* m_pMainWnd = nullptr;

private:
    CWinApp* m_pPrevious;
};

// InitInstance, then Run when it succeeded, then ExitInstance, whose result is returned.
int RunApplication();

// The loop's step before a message is dispatched: each window from the message's own up to its
// top-level window may take it (CWnd::PreTranslateMessage); a top-level dialog without an object gets
// its keyboard navigation. TRUE when the message was taken.
BOOL PreTranslateThroughWindows(MSG& msg);
