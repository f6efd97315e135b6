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

// What one pass over the queue works with.
struct QueueContext
{
    std::string iniFile;
    HANDLE mutex;                // guards the INI file
    HANDLE stop;                 // ends the wait for the mutex: a held mutex must not hold up a stop
    std::wstring allowedProgram; // canonical; empty: nothing may start
    std::wstring logFile;
    HANDLE (*consoleUserToken)(); // the token to start with; null: no one at the console
};

// Decides on every queued entry (AP0 up to "Count" - 1, in order) and then removes every "AP<n>"
// section, started, refused, unstartable or uncounted alike, and sets "Count" back to 0. So handled
// entries are marked by being gone: the next application entry is AP0 again in a clean section, and
// nothing is started twice. An entry that finds no one at the console is dropped too: it asked for a
// start now, for the user who was there, and started later it would open in whichever session is at
// the console then. Every entry's fate is logged. Returns how many processes were started; 0 when the
// stop event ended the wait for the mutex.
int StartQueuedEntries(const QueueContext& context);
} // namespace agent
