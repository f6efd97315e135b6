#pragma once
// Starting a program for the user at the console, never as the service itself: the agent runs as the
// system, and whatever it started with its own token would run as the system too.
#include <windows.h>
#include <string>

namespace agent
{
// The console user's token, the full one when that user's own is the limited half of an administrator
// token split by UAC; null when no one is logged on at the console.
HANDLE ConsoleUserToken();

// Starts `program` with `commandLine` on the interactive desktop under `token`. Returns 0 or the error.
DWORD StartAsUser(HANDLE token, const std::wstring& program, std::wstring commandLine);
} // namespace agent
