#include "shell/Relaunch.h"
#include "framework/Handles.h"
#include "framework/SecurityAttributes.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

const char kStartupAgentService[] = "OrvStartupAgent";
const char kStartupAgentMutex[] = "Global\\OrvMutex_StartupAgent_StartupIni";
const char kStartupAgentEvent[] = "Global\\OrveEvent_StartupAgent_CreateProcess";
const char kStartupAgentIniFile[] = "OrvStartupAgent.ini";

namespace
{
// The text in the ANSI code page, which is what the agent's INI file holds. A character that code page
// cannot hold would reach the agent as some other character, so such a text counts as lossy. That
// includes the characters the code page only approximates (a with macron as a plain a): the
// approximation would name another file, so no best fit is allowed.
bool ToAnsi(LPCWSTR text, std::string& ansi, bool& lossy)
{
    ansi.clear();
    lossy = false;
    const int length = lstrlenW(text);
    if (length == 0)
        return false;
    const UINT codePage = ::GetACP();
    BOOL usedDefault = FALSE;
    BOOL* pUsedDefault = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = ::WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, pUsedDefault);
    if (size <= 0)
        return false;
    ansi.resize(static_cast<size_t>(size));
    if (::WideCharToMultiByte(codePage, flags, text, length, ansi.data(), size, nullptr, pUsedDefault) !=
        size)
        return false;
    lossy = usedDefault != FALSE;
    return true;
}

int StartThroughShell(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters)
{
    ::ShellExecuteW(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL);
    return kHandedToShell;
}

bool FolderExists(const std::string& folder)
{
    const DWORD attributes = ::GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Appends one entry under the held mutex: ExePath, then CmdLine, then the new Count. Stops at the first
// write that fails, so an entry that is not whole is never counted; false then.
bool AppendEntry(const std::string& iniFile, const std::string& file, const std::string& parameters)
{
    int count = static_cast<int>(::GetPrivateProfileIntA("Startup", "Count", 0, iniFile.c_str()));
    if (count < 0)
        count = 0;
    const std::string section = "AP" + std::to_string(count);
    if (!::WritePrivateProfileStringA(section.c_str(), "ExePath", file.c_str(), iniFile.c_str()))
        return false;
    if (!parameters.empty() &&
        !::WritePrivateProfileStringA(section.c_str(), "CmdLine", parameters.c_str(), iniFile.c_str()))
        return false;
    return ::WritePrivateProfileStringA("Startup", "Count",
                                        std::to_string(static_cast<long long>(count) + 1).c_str(),
                                        iniFile.c_str()) != FALSE;
}
} // namespace

BOOL IsWindowsVistaOrLater()
{
    if (::GetVersion() & 0x80000000)
        return FALSE;
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)))
        return extended.dwMajorVersion >= 6;
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (::GetVersionExA(&basic))
        return basic.dwMajorVersion >= 6;
    return FALSE;
}

BOOL IsUacEnabled()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const DWORD result =
        ::SHGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                      "EnableLUA", nullptr, &value, &size);
    return result == ERROR_SUCCESS && value != 0;
}

BOOL HasAdminRights()
{
    if (!IsWindowsVistaOrLater())
        return TRUE;
    if (!IsUacEnabled())
        return TRUE;
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return FALSE;
    KernelHandle token(rawToken);
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenElevationType, &type, sizeof(type), &size))
        return FALSE;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize))
        return FALSE;
    switch (type)
    {
    case TokenElevationTypeFull:
        return TRUE;
    case TokenElevationTypeDefault:
        return ::IsUserAnAdmin();
    default:
        return FALSE;
    }
}

BOOL IsStartupAgentRunning()
{
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return FALSE;
    ServiceHandle service(::OpenServiceA(manager.get(), kStartupAgentService, SERVICE_QUERY_STATUS));
    if (!service)
        return FALSE;
    SERVICE_STATUS status{};
    return ::QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

std::string StartupAgentFolder()
{
    char path[MAX_PATH]{};
    if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE) || !path[0])
        return {};
    std::string folder = path;
    folder += folder.back() == '\\' ? "Orvalis\\" : "\\Orvalis\\";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder;
}

HANDLE OpenOrCreateStartupAgentMutex()
{
    if (HANDLE mutex = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex))
        return mutex;
    CNullDaclAttributes everyone;
    return ::CreateMutexA(everyone.get(), FALSE, kStartupAgentMutex);
}

HANDLE OpenOrCreateStartupAgentEvent()
{
    if (HANDLE event = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, kStartupAgentEvent))
        return event;
    CNullDaclAttributes everyone;
    return ::CreateEventA(everyone.get(), FALSE, FALSE, kStartupAgentEvent);
}

BOOL TakeStartupAgentMutex(HANDLE mutex)
{
    if (!mutex)
        return FALSE;
    const DWORD first = ::WaitForSingleObject(mutex, INFINITE);
    if (first == WAIT_OBJECT_0)
        return TRUE;
    if (first != WAIT_ABANDONED)
        return FALSE;
    // The abandoned wait already made this thread the owner; the second wait confirms the mutex is
    // sound again, and the release keeps the ownership at one.
    const DWORD second = ::WaitForSingleObject(mutex, INFINITE);
    ::ReleaseMutex(mutex);
    return second == WAIT_OBJECT_0;
}

int RunElevated(LPCWSTR file, LPCWSTR parameters)
{
    const LPCWSTR verb = IsWindowsVistaOrLater() ? L"runas" : L"open";
    if (!file)
        return kNothingStarted;
    std::string ansiFile, ansiParameters;
    bool fileLossy = false, parametersLossy = false;
    if (!ToAnsi(file, ansiFile, fileLossy))
        return kNothingStarted;
    if (parameters && !ToAnsi(parameters, ansiParameters, parametersLossy))
        return kNothingStarted;

    // The shell takes wide texts; the agent only what its code page holds.
    if (!IsStartupAgentRunning() || fileLossy || parametersLossy)
        return StartThroughShell(verb, file, parameters);

    const std::string folder = StartupAgentFolder();
    KernelHandle mutex(OpenOrCreateStartupAgentMutex());
    if (!folder.empty() && !FolderExists(folder))
        ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    const std::string iniFile = folder + kStartupAgentIniFile;

    bool entryLost = false;
    if (!folder.empty() && TakeStartupAgentMutex(mutex.get()))
    {
        entryLost = !AppendEntry(iniFile, ansiFile, ansiParameters);
        ::ReleaseMutex(mutex.get());
    }
    // The INI file refused the entry (a file this account may not write, a full disk): the agent
    // would have nothing to start while this process ends as if it had handed over. The shell can
    // still start it.
    if (entryLost)
        return StartThroughShell(verb, file, parameters);

    KernelHandle event(OpenOrCreateStartupAgentEvent());
    if (event)
    {
        ::SetEvent(event.get());
        return kHandedToAgent;
    }
    return StartThroughShell(verb, file, parameters);
}
