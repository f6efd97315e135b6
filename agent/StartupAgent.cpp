// OrvStartupAgent: starts Kestrane with administrator rights for the user at the console when Kestrane,
// started without them, queues itself in the agent's INI file and signals its event.
// Without a switch the service control manager runs it; "/help" lists the switches.
#include "AgentQueue.h"
#include "AgentLog.h"
#include "AllowList.h"
#include "ConsoleUser.h"
#include "framework/Handles.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace
{
const wchar_t kUsage[] =
    L"OrvStartupAgent: starts Kestrane with administrator rights when Kestrane, started without them,\n"
    L"asks for it through the agent's INI file. It starts one program only, with Kestrane's switches\n"
    L"/Service and /minimize; it refuses and logs everything else (OrvStartupAgent.log beside this file).\n"
    L"\n"
    L"  OrvStartupAgent.exe /install [program]\n"
    L"      installs the service (started automatically) and starts it. [program] is the full path of\n"
    L"      the one program it may start; without it, Kestrane.exe beside OrvStartupAgent.exe. The path\n"
    L"      is kept in HKLM\\SYSTEM\\CurrentControlSet\\Services\\OrvStartupAgent\\Parameters,\n"
    L"      value AllowedProgram, which only administrators can change.\n"
    L"  OrvStartupAgent.exe /remove\n"
    L"      stops and removes the service; fails, leaving it installed, when it does not stop.\n"
    L"  OrvStartupAgent.exe /help\n";

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stopEvent = nullptr;

void ReportStatus(DWORD state)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    g_status.dwWin32ExitCode = NO_ERROR;
    g_status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
    ::SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN)
    {
        ReportStatus(SERVICE_STOP_PENDING);
        ::SetEvent(g_stopEvent);
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

// Applications that find these objects missing create them with the same open access.
HANDLE CreateShared(bool mutex)
{
    SECURITY_DESCRIPTOR descriptor{};
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES everyone{sizeof(everyone), &descriptor, FALSE};
    return mutex ? ::CreateMutexA(&everyone, FALSE, agent::kMutexName)
                 : ::CreateEventA(&everyone, FALSE, FALSE, agent::kEventName);
}

void StartQueuedEntries(HANDLE mutex)
{
    // The allowed program is read for every pass, so a change by the installer counts at once.
    agent::StartQueuedEntries({agent::IniFile(), mutex, g_stopEvent, agent::AllowedProgram(),
                               agent::DefaultLogFile(), &agent::ConsoleUserToken});
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    g_statusHandle = ::RegisterServiceCtrlHandlerExW(L"OrvStartupAgent", &ControlHandler, nullptr);
    if (!g_statusHandle)
        return;
    ReportStatus(SERVICE_START_PENDING);
    g_stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    KernelHandle mutex(CreateShared(true));
    KernelHandle request(CreateShared(false));
    if (!g_stopEvent || !mutex || !request)
    {
        g_status.dwWin32ExitCode = ::GetLastError();
        ReportStatus(SERVICE_STOPPED);
        return;
    }
    ReportStatus(SERVICE_RUNNING);
    // Entries queued while the agent was not running are decided on too.
    StartQueuedEntries(mutex.get());
    const HANDLE waits[] = {g_stopEvent, request.get()};
    while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        StartQueuedEntries(mutex.get());
    request.reset();
    mutex.reset();
    ReportStatus(SERVICE_STOPPED);
}

// Waits while the service is in `pending`, for as long as it shows progress: each wait hint (clamped
// to 1-10 s) must see its checkpoint advance, and the whole wait ends after a minute. True when it
// reached `target`.
bool WaitWhilePending(SC_HANDLE service, DWORD pending, DWORD target)
{
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service, &status))
        return false;
    const ULONGLONG start = ::GetTickCount64();
    ULONGLONG lastProgress = start;
    DWORD checkpoint = status.dwCheckPoint;
    while (status.dwCurrentState == pending)
    {
        const ULONGLONG hint = status.dwWaitHint < 1000    ? 1000
                               : status.dwWaitHint > 10000 ? 10000
                                                           : status.dwWaitHint;
        const ULONGLONG now = ::GetTickCount64();
        if (now - lastProgress > hint || now - start > 60000)
            return false;
        ::Sleep(50);
        if (!::QueryServiceStatus(service, &status))
            return false;
        if (status.dwCheckPoint != checkpoint)
        {
            checkpoint = status.dwCheckPoint;
            lastProgress = ::GetTickCount64();
        }
    }
    return status.dwCurrentState == target;
}

std::wstring ExecutablePath()
{
    wchar_t path[MAX_PATH]{};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

int Install(const wchar_t* program)
{
    const std::wstring path = ExecutablePath();
    if (path.empty())
        return 1;
    const std::wstring allowed =
        program ? std::wstring(program) : path.substr(0, path.find_last_of(L'\\') + 1) + L"Kestrane.exe";
    const std::wstring binary = L"\"" + path + L"\"";
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return 1;
    ServiceHandle service(::CreateServiceW(manager.get(), L"OrvStartupAgent", L"Orvalis Startup Agent",
                                           SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                           SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                                           nullptr, nullptr));
    if (!service && ::GetLastError() == ERROR_SERVICE_EXISTS)
    {
        service.reset(::OpenServiceW(manager.get(), L"OrvStartupAgent", SERVICE_ALL_ACCESS));
        if (service)
            ::ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                   binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (!service)
        return 1;
    // Written before the start, and an install that cannot write it fails: an older value would
    // otherwise go on naming what may start.
    if (!agent::SetAllowedProgram(allowed))
    {
        std::fwprintf(stderr, L"OrvStartupAgent: cannot write the allowed program \"%ls\".\n",
                      allowed.c_str());
        return 1;
    }
    if (!::StartServiceW(service.get(), 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        return 1;
    return WaitWhilePending(service.get(), SERVICE_START_PENDING, SERVICE_RUNNING) ? 0 : 1;
}

int Remove()
{
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return 1;
    ServiceHandle service(
        ::OpenServiceW(manager.get(), L"OrvStartupAgent", SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service)
        return 1;
    SERVICE_STATUS status{};
    ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    // A service still running or stopping would go on running from files about to be removed, and a
    // service marked for deletion blocks a new install until it ends: it stays installed instead.
    if (!WaitWhilePending(service.get(), SERVICE_STOP_PENDING, SERVICE_STOPPED))
    {
        std::fputws(L"OrvStartupAgent: the service did not stop; it stays installed.\n", stderr);
        return 1;
    }
    return ::DeleteService(service.get()) ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if ((argc == 2 || argc == 3) && std::wcscmp(argv[1], L"/install") == 0)
        return Install(argc == 3 ? argv[2] : nullptr);
    if (argc == 2 && std::wcscmp(argv[1], L"/remove") == 0)
        return Remove();
    if (argc == 2 && (std::wcscmp(argv[1], L"/help") == 0 || std::wcscmp(argv[1], L"--help") == 0 ||
                      std::wcscmp(argv[1], L"/?") == 0))
    {
        std::fputws(kUsage, stdout);
        return 0;
    }
    wchar_t name[] = L"OrvStartupAgent";
    const SERVICE_TABLE_ENTRYW table[] = {{name, &ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table))
    {
        std::fputws(kUsage, stderr);
        return 1;
    }
    return 0;
}
