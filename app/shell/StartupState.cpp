#include "shell/StartupState.h"

// Both are constant-initialised, so they exist before the application object and the string table
// are built.
std::wstring g_strArguments;
bool g_bStartMinimized = false;

std::wstring ArgumentTextFromCommandLine(const std::wstring& commandLine)
{
    const size_t quoteBlank = commandLine.find(L"\" ");
    return quoteBlank == std::wstring::npos ? commandLine : commandLine.substr(quoteBlank + 2);
}

bool HasSwitch(const std::wstring& arguments, const wchar_t* name)
{
    return arguments.find(name) != std::wstring::npos;
}
