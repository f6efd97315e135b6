#pragma once
// What the shell tests share: a lock over the machine-wide state they change, child processes,
// and the startup agent service.
#include "framework/Handles.h"

#include <windows.h>
#include <functional>
#include <string>

// Every shell test changes machine-wide state (the instance mutex, the Run value, the agent's INI file
// and service), and CTest runs test processes side by side: each test holds this for its whole run.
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

std::wstring TestFolder();
std::wstring UnderTestPath();
std::wstring SystemCmdPath();

// Starts a process with exactly this command line; null on failure.
KernelHandle StartProcess(const std::wstring& application, std::wstring commandLine);
// The exit code, or STILL_ACTIVE when the process has not ended in time.
DWORD WaitForExit(HANDLE process, DWORD timeoutMs = 10000);
// The hidden frame window of a running instance, once it exists.
HWND WaitForFrame(DWORD timeoutMs = 10000);
// Closes the running instance, if any, and waits for its end.
void CloseRunningInstance();

// The startup agent service: installed through its own command line when missing.
bool StartAgent();
bool StopAgent();

std::string AgentIniFile();
std::string ReadIni(const char* section, const char* key);
std::string ToAnsi(const std::wstring& text);
