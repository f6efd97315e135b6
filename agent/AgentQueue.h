#pragma once
// The agent's side of its INI file: entries "AP<n>" (ExePath, CmdLine) below the "Count" of section
// "Startup", appended by applications under the global mutex.
#include <windows.h>
#include <string>

namespace agent
{
extern const char kServiceName[];
extern const char kMutexName[];
extern const char kEventName[];

// "<common application data>\Orvalis\", created when missing; empty when unknown.
std::string DataFolder();
std::string IniFile();

// Starts every queued entry and removes it: each started (or unstartable) entry's section is deleted
// and "Count" goes back to 0, so the next application entry is AP0 again in a clean section and
// nothing is ever started twice. Runs under the mutex; returns how many processes were started.
int StartQueuedEntries(HANDLE mutex);
} // namespace agent
