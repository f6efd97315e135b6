/*
 * Supplies the real answers behind the replaceable function pointers declared in Seams.h, each a
 * thin wrapper over one Windows call, and starts every pointer at its wrapper so the application
 * uses the real answers until a test swaps one.
 */
#include "shell/Seams.h"
#include "shell/Relaunch.h"

std::wstring ExecutablePath()
{
    wchar_t path[MAX_PATH]{};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that filled the buffer was cut; a cut path names some other file.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(path, length);
}

std::wstring ExecutableFolder()
{
    std::wstring path = ExecutablePath();
    const size_t slash = path.find_last_of(L'\\');
    // A path without a backslash, or the empty path from a failed read, gives an empty folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

LANGID SystemDefaultLanguage()
{
    return ::GetSystemDefaultLangID();
}

DWORD SystemTickCount()
{
    return ::GetTickCount();
}

std::wstring (*g_pfnExecutableFolder)() = &ExecutableFolder;
LANGID (*g_pfnSystemLanguage)() = &SystemDefaultLanguage;
BOOL (*g_pfnHasAdminRights)() = &HasAdminRights;
DWORD (*g_pfnTickCount)() = &SystemTickCount;
