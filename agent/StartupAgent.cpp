// OrvStartupAgent: starts, with administrator rights, the executables that applications queue in its
// INI file, each time they signal its event.
//   OrvStartupAgent.exe /install   installs the service (started automatically) and starts it
//   OrvStartupAgent.exe /remove    stops and removes it
// Without a switch the service control manager runs it.
#include "AgentQueue.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace
{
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

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    g_statusHandle = ::RegisterServiceCtrlHandlerExW(L"OrvStartupAgent", &ControlHandler, nullptr);
    if (!g_statusHandle)
        return;
    ReportStatus(SERVICE_START_PENDING);
    g_stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mutex = CreateShared(true);
    HANDLE request = CreateShared(false);
    if (!g_stopEvent || !mutex || !request)
    {
        g_status.dwWin32ExitCode = ::GetLastError();
        ReportStatus(SERVICE_STOPPED);
        return;
    }
    ReportStatus(SERVICE_RUNNING);
    // Entries queued while the agent was not running are started too.
    agent::StartQueuedEntries(mutex);
    const HANDLE waits[] = {g_stopEvent, request};
    while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        agent::StartQueuedEntries(mutex);
    ::CloseHandle(request);
    ::CloseHandle(mutex);
    ReportStatus(SERVICE_STOPPED);
}

bool WaitForState(SC_HANDLE service, DWORD state)
{
    for (int tries = 0; tries < 200; ++tries)
    {
        SERVICE_STATUS status{};
        if (!::QueryServiceStatus(service, &status))
            return false;
        if (status.dwCurrentState == state)
            return true;
        ::Sleep(50);
    }
    return false;
}

int Install()
{
    wchar_t path[MAX_PATH]{};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    const std::wstring binary = L"\"" + std::wstring(path) + L"\"";
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!manager)
        return 1;
    SC_HANDLE service =
        ::CreateServiceW(manager, L"OrvStartupAgent", L"Orvalis Startup Agent", SERVICE_ALL_ACCESS,
                         SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binary.c_str(),
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service && ::GetLastError() == ERROR_SERVICE_EXISTS)
    {
        service = ::OpenServiceW(manager, L"OrvStartupAgent", SERVICE_ALL_ACCESS);
        if (service)
            ::ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                   binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    bool running = false;
    if (service)
    {
        if (::StartServiceW(service, 0, nullptr) || ::GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
            running = WaitForState(service, SERVICE_RUNNING);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    return running ? 0 : 1;
}

int Remove()
{
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return 1;
    SC_HANDLE service =
        ::OpenServiceW(manager, L"OrvStartupAgent", SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
    bool removed = false;
    if (service)
    {
        SERVICE_STATUS status{};
        if (::ControlService(service, SERVICE_CONTROL_STOP, &status))
            WaitForState(service, SERVICE_STOPPED);
        removed = ::DeleteService(service) != FALSE;
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
    return removed ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"/install") == 0)
        return Install();
    if (argc == 2 && std::wcscmp(argv[1], L"/remove") == 0)
        return Remove();
    wchar_t name[] = L"OrvStartupAgent";
    const SERVICE_TABLE_ENTRYW table[] = {{name, &ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table))
    {
        std::fputs("OrvStartupAgent runs as a service. Use /install or /remove.\n", stderr);
        return 1;
    }
    return 0;
}
