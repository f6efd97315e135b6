#pragma once
#include "framework/WinApp.h"
#include "shell/MainWindow.h"

#include <memory>

// The application object: its start-up decides whether this process relaunches itself with
// administrator rights, hands over to the running instance, closes it for an uninstaller, removes the
// autostart value, or becomes the running instance.
class CVOZadoraTestApp : public CWinApp
{
public:
    BOOL InitInstance() override;
    // The exit code is 0 whichever way start-up ended.
    int ExitInstance() override;

private:
    std::unique_ptr<CMainWindow> m_pFrame;
    bool m_bComInitialised = false;
};

extern const wchar_t kInstanceMutex[];

// Tries to own the instance mutex, waiting at most `timeoutMs`; an abandoned mutex (its owner ended
// without releasing it) is released once and tried again.
bool TakeInstanceMutex(HANDLE mutex, DWORD timeoutMs);
// How long a start waits for an instance that is ending to let go of the mutex.
constexpr DWORD kInstanceMutexWaitMs = 5000;
// The running instance's frame: a top-level window titled like it whose process runs this same
// executable. Windows of other programs may carry the title; they are never closed or brought forward.
HWND FindRunningInstanceFrame();
// Posts WM_CLOSE to the frame and waits at most kCloseInstanceWaitMs for its process to end; true when
// it ended.
bool CloseRunningInstanceAndWait(HWND frame);
constexpr DWORD kCloseInstanceWaitMs = 10000;
// Shows the running instance's main dialog and brings it to the front.
void BringRunningInstanceForward(HWND frame);
// Lets the client control file beside the executable register itself. FALSE when the file is missing
// or has no registration export.
BOOL RegisterClientControl();
