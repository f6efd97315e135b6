#pragma once
// Administrator rights, and a new start of the executable with them: preferably through the startup
// agent service (an entry in its INI file and a signal of its event), otherwise through the shell's
// elevation prompt.
#include <windows.h>
#include <string>

// TRUE when no elevation is needed: older than Windows Vista, UAC off, or a full administrator token.
BOOL HasAdminRights();

enum RunElevatedResult
{
    kNothingStarted = 0,
    kHandedToAgent = 1,
    kHandedToShell = 2,
};
// Starts `file` again with administrator rights, with `parameters` (may be null) as its parameters.
// Does not wait for the new process.
int RunElevated(LPCWSTR file, LPCWSTR parameters);

// The pieces, in the order RunElevated uses them.
BOOL IsWindowsVistaOrLater();
BOOL IsUacEnabled();
// A service-status query that fails counts as not running.
BOOL IsStartupAgentRunning();
// The agent's data folder with a trailing backslash, created when missing; empty when the common
// application-data folder is unknown.
std::string StartupAgentFolder();
HANDLE OpenOrCreateStartupAgentMutex();
HANDLE OpenOrCreateStartupAgentEvent();
// Anyone can open the mutex and keep it, so the wait is bounded; on TRUE the calling thread holds the
// mutex exactly once.
BOOL TakeStartupAgentMutex(HANDLE mutex, DWORD timeoutMs);
constexpr DWORD kStartupAgentMutexWaitMs = 3000;
// `text` in `codePage` (the agent's INI file holds the ANSI one). False when the text is empty or
// cannot be converted. `lossy` is set when the agent would read back another text: a character the
// code page lacks or only approximates (a with macron as a plain a names another file), or a lone
// surrogate in UTF-8.
bool ToCodePage(LPCWSTR text, UINT codePage, std::string& converted, bool& lossy);

// Names shared with the agent.
extern const char kStartupAgentService[];
extern const char kStartupAgentMutex[]; // global name
extern const char kStartupAgentEvent[]; // global name
extern const char kStartupAgentIniFile[];
