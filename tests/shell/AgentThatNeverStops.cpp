// A service under the agent's name that accepts a stop but never completes it, as the agent did while
// someone held its INI mutex: what "OrvStartupAgent.exe /remove" must not report as removed. The test
// that installs it ends its process.
#include <windows.h>

namespace
{
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_never = nullptr;

void Report(DWORD state, DWORD checkpoint)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwCheckPoint = checkpoint;
    status.dwWaitHint = state == SERVICE_STOP_PENDING ? 1000 : 0;
    ::SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP)
        Report(SERVICE_STOP_PENDING, 1);
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    g_statusHandle = ::RegisterServiceCtrlHandlerExW(L"OrvStartupAgent", &ControlHandler, nullptr);
    if (!g_statusHandle)
        return;
    Report(SERVICE_RUNNING, 0);
    ::WaitForSingleObject(g_never, INFINITE);
}
} // namespace

int wmain()
{
    g_never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wchar_t name[] = L"OrvStartupAgent";
    const SERVICE_TABLE_ENTRYW table[] = {{name, &ServiceMain}, {nullptr, nullptr}};
    return ::StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
