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

// Starts every queued entry (AP0 up to "Count" - 1, in order) and then removes every "AP<n>" section,
// started, unstartable or uncounted alike, and sets "Count" back to 0. So handled entries are marked by
// being gone: the next application entry is AP0 again in a clean section, and nothing is started
// twice. Runs under the mutex; returns how many processes were started.
int StartQueuedEntries(HANDLE mutex);
} // namespace agent
