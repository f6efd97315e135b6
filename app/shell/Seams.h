#pragma once
// The few answers that tests may replace. Each is a plain function pointer that starts as the real
// answer; the application itself never changes them.
#include <windows.h>
#include <string>

// The folder of the running executable, without a trailing backslash; empty when it cannot be read.
extern std::wstring (*g_pfnExecutableFolder)();
// The language of the system (not the user's), as a language identifier.
extern LANGID (*g_pfnSystemLanguage)();
// TRUE when the process needs no elevation.
extern BOOL (*g_pfnHasAdminRights)();
// The system's millisecond tick count, which wraps after about 49.7 days.
extern DWORD (*g_pfnTickCount)();

// The real answer behind g_pfnExecutableFolder.
std::wstring ExecutableFolder();
// The real answer behind g_pfnSystemLanguage.
LANGID SystemDefaultLanguage();
// The real answer behind g_pfnTickCount.
DWORD SystemTickCount();
// The executable's full path (at most MAX_PATH characters); empty when it cannot be read whole.
std::wstring ExecutablePath();
