#include "shell/Relaunch.h"
#include "framework/Handles.h"
#include "framework/SecurityAttributes.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

const char kStartupAgentService[] = "OrvStartupAgent";
const char kStartupAgentMutex[] = "Global\\OrvMutex_StartupAgent_StartupIni";
const char kStartupAgentEvent[] = "Global\\OrveEvent_StartupAgent_CreateProcess";
const char kStartupAgentIniFile[] = "OrvStartupAgent.ini";

namespace
{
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

bool ToCodePage(LPCWSTR text, UINT codePage, std::string& converted, bool& lossy)
{
    converted.clear();
    lossy = false;
    const int length = lstrlenW(text);
    if (length == 0)
        return false;
    const bool utf8 = codePage == CP_UTF8;
    // UTF-8 holds every character but a lone surrogate, which it writes as a replacement character
    // without a word; only the strict conversion notices.
    if (utf8)
        lossy = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr,
                                      nullptr) <= 0;
    // UTF-8 takes neither the best-fit flag nor a default character.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* pUsedDefault = utf8 ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, pUsedDefault);
    if (size <= 0)
        return false;
    converted.resize(static_cast<size_t>(size));
    if (::WideCharToMultiByte(codePage, flags, text, length, converted.data(), size, nullptr, pUsedDefault) !=
        size)
        return false;
    lossy = lossy || usedDefault != FALSE;
    return true;
}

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

BOOL TakeStartupAgentMutex(HANDLE mutex, DWORD timeoutMs)
{
    if (!mutex)
        return FALSE;
    const DWORD first = ::WaitForSingleObject(mutex, timeoutMs);
    if (first == WAIT_OBJECT_0)
        return TRUE;
    if (first != WAIT_ABANDONED)
        return FALSE;
    // The abandoned wait already made this thread the owner; the second wait confirms the mutex is
    // sound again, and the release keeps the ownership at one.
    const DWORD second = ::WaitForSingleObject(mutex, 0);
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
    const UINT codePage = ::GetACP();
    if (!ToCodePage(file, codePage, ansiFile, fileLossy))
        return kNothingStarted;
    if (parameters && !ToCodePage(parameters, codePage, ansiParameters, parametersLossy))
        return kNothingStarted;

    // The shell takes wide texts; the agent only what its code page holds. The agent refuses to
    // uninstall (any account can write its file), so that request asks through the shell's prompt.
    if (!IsStartupAgentRunning() || fileLossy || parametersLossy ||
        (parameters && std::wcsstr(parameters, L"/uninstall")))
        return StartThroughShell(verb, file, parameters);

    const std::string folder = StartupAgentFolder();
    KernelHandle mutex(OpenOrCreateStartupAgentMutex());
    if (!folder.empty() && !FolderExists(folder))
        ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    const std::string iniFile = folder + kStartupAgentIniFile;

    // Only an entry really written gives the agent something to start. Without one (no folder, the
    // mutex held past its wait by whoever holds it, a file this account may not write, a full disk)
    // this process would end as if it had handed over: the shell starts it instead.
    bool entryWritten = false;
    if (!folder.empty() && TakeStartupAgentMutex(mutex.get(), kStartupAgentMutexWaitMs))
    {
        entryWritten = AppendEntry(iniFile, ansiFile, ansiParameters);
        ::ReleaseMutex(mutex.get());
    }
    if (!entryWritten)
        return StartThroughShell(verb, file, parameters);

    KernelHandle event(OpenOrCreateStartupAgentEvent());
    if (event)
    {
        ::SetEvent(event.get());
        return kHandedToAgent;
    }
    return StartThroughShell(verb, file, parameters);
}
