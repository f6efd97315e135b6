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

// Tries to own the instance mutex without waiting; an abandoned mutex (its owner ended without
// releasing it) is released once and tried again.
bool TakeInstanceMutex(HANDLE mutex);
// Another instance owns the mutex: close it and wait for its end (uninstall), or bring it forward.
void HandOverToRunningInstance(bool uninstall);
// Lets the client control file beside the executable register itself; skipped when it is absent.
void RegisterClientControl();
