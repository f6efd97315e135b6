#pragma once
// The agent's log: one line for every entry it starts, refuses or drops. It lives beside the agent's
// executable, in the installation folder, which only administrators can write, so no ordinary account
// can forge or erase it. It is bounded: past kMaxLogBytes the file becomes "<name>.old" (replacing the
// previous one) and a new one starts, so entries written in a loop cannot fill the disk.
#include <string>

namespace agent
{
constexpr unsigned long kMaxLogBytes = 1024 * 1024;

// "<folder of the agent's executable>\OrvStartupAgent.log"; empty when that folder is unknown.
std::wstring DefaultLogFile();
// Appends "<local date and time> <text>" as one UTF-8 line. Control characters in the text (which may
// come from the INI file) become '?', so no text can forge a line of its own.
void AppendLog(const std::wstring& logFile, const std::wstring& text);
} // namespace agent
