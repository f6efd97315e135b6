#pragma once
// What the shell tests share: a lock over the machine-wide state they change, child processes,
// and the startup agent service.
#include "framework/Handles.h"

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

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
// Closes the running instance, if any, waits for its end, and removes the host list file that an
// instance leaves beside the test executable.
void CloseRunningInstance();

// KestraneUnderTest appends one line "<argument text>|<start-minimised flag>" here at its end.
std::wstring ReportFile();
std::vector<std::wstring> ReportLines();

// The startup agent service, allowed to start KestraneUnderTest.exe: installed (or installed again,
// when it allows another program) through its own command line.
bool StartAgent();
bool StopAgent();
// The installed service "OrvStartupAgent", whichever program it runs; null when there is none.
ServiceHandle OpenAgent(DWORD access);
bool AgentInState(DWORD state);
std::wstring AgentPath();
// Runs OrvStartupAgent.exe with these arguments; its exit code, or STILL_ACTIVE when it has not ended.
DWORD RunAgent(const std::wstring& arguments, DWORD timeoutMs = 30000);
// The agent's log, beside its executable, as UTF-8 text; empty when there is none.
std::wstring AgentLogFile();
std::string ReadAgentLog();

std::string AgentIniFile();
std::string ReadIni(const char* section, const char* key);
std::string ToAnsi(const std::wstring& text);
