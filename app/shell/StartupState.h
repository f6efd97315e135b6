#pragma once
// What start-up learns from the command line and keeps for the life of the process.
#include <string>

// What follows the first double quote + blank of the command line, or the whole command line when it
// has none (an unquoted program path, or a quoted one with nothing after it).
extern std::wstring g_strArguments;
// Set from "/minimize" in the argument text; the frame window reads it once, when it is created.
extern bool g_bStartMinimized;

std::wstring ArgumentTextFromCommandLine(const std::wstring& commandLine);
// The switches are found by a case-sensitive search anywhere in the argument text, so "/minimized"
// counts as "/minimize" and "/MINIMIZE" does not.
bool HasSwitch(const std::wstring& arguments, const wchar_t* name);
