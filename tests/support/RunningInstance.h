#pragma once
// Kestrane as another process, seen from a test: the lock that tests changing machine-wide state take
// turns with, starting and waiting for processes, and the windows by which the running instance is
// found.
#include "framework/Handles.h"

#include <windows.h>
#include <functional>
#include <string>

// Tests that change machine-wide state (the instance mutex, the Run value, the frame's title, the
// agent's INI file and service) hold this for their whole run: CTest runs test processes side by
// side.
class MachineStateLock
{
public:
    MachineStateLock();
    ~MachineStateLock();
    MachineStateLock(const MachineStateLock&) = delete;
    MachineStateLock& operator=(const MachineStateLock&) = delete;

private:
    HANDLE m_hMutex;
};

// Polls until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

std::wstring Quoted(const std::wstring& path);

// Starts a process with exactly this command line (in `folder` when given); null on failure.
KernelHandle StartProcess(const std::wstring& application, std::wstring commandLine,
                          const wchar_t* folder = nullptr);
// The exit code, or STILL_ACTIVE when the process has not ended in time.
DWORD WaitForExit(HANDLE process, DWORD timeoutMs = 10000);
// The hidden frame window of a running instance (a window with its title that this process did not
// create); null when there is none.
HWND FindFrame();
// The same, once it exists.
HWND WaitForFrame(DWORD timeoutMs = 10000);
// The main dialog of a running instance: the dialog window its frame owns; null when there is none.
HWND MainDialogOf(HWND frame);
