#pragma once
// What the shell tests share besides the running instance (tests/support/RunningInstance.h): the
// test variant of Kestrane and the startup agent service.
#include "framework/Handles.h"
#include "tests/support/RunningInstance.h"

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

std::wstring TestFolder();
std::wstring UnderTestPath();
std::wstring SystemCmdPath();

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
// Deletes the agent's INI file once no pass of the agent is working on it.
void DeleteAgentIniFile();
std::string ReadIni(const char* section, const char* key);
std::string ToAnsi(const std::wstring& text);
