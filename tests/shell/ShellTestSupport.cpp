#include "ShellTestSupport.h"
#include "shell/MainWindow.h"
#include "shell/Relaunch.h"
#include "shell/Seams.h"

#include <vector>

MachineStateLock::MachineStateLock() : m_hMutex(::CreateMutexW(nullptr, FALSE, L"Global\\KestraneShellTests"))
{
    // An abandoned lock (a test that crashed) is ours all the same.
    ::WaitForSingleObject(m_hMutex, INFINITE);
}

MachineStateLock::~MachineStateLock()
{
    ::ReleaseMutex(m_hMutex);
    ::CloseHandle(m_hMutex);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(20);
    }
}

std::wstring TestFolder()
{
    return ExecutableFolder();
}

std::wstring UnderTestPath()
{
    return TestFolder() + L"\\KestraneUnderTest.exe";
}

std::wstring SystemCmdPath()
{
    wchar_t folder[MAX_PATH]{};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\cmd.exe";
}

KernelHandle StartProcess(const std::wstring& application, std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return KernelHandle();
    ::CloseHandle(process.hThread);
    return KernelHandle(process.hProcess);
}

DWORD WaitForExit(HANDLE process, DWORD timeoutMs)
{
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process, &code);
    return code;
}

HWND WaitForFrame(DWORD timeoutMs)
{
    HWND frame = nullptr;
    WaitUntil([&] { return (frame = ::FindWindowW(nullptr, kMainFrameTitle)) != nullptr; }, timeoutMs);
    return frame;
}

void CloseRunningInstance()
{
    HWND frame = ::FindWindowW(nullptr, kMainFrameTitle);
    if (!frame)
        return;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(frame, &processId);
    KernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    if (process && ::WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0)
        ::TerminateProcess(process.get(), 1);
}

namespace
{
ServiceHandle OpenAgent(DWORD access)
{
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return manager ? ServiceHandle(::OpenServiceA(manager.get(), kStartupAgentService, access))
                   : ServiceHandle();
}

bool AgentInState(DWORD state)
{
    ServiceHandle service = OpenAgent(SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    return service && ::QueryServiceStatus(service.get(), &status) && status.dwCurrentState == state;
}
} // namespace

bool StartAgent()
{
    if (!OpenAgent(SERVICE_QUERY_STATUS))
    {
        // Installing starts it too.
        wchar_t agent[MAX_PATH]{};
        ::GetFullPathNameW((TestFolder() + L"\\..\\..\\agent\\OrvStartupAgent.exe").c_str(), MAX_PATH, agent,
                           nullptr);
        KernelHandle install = StartProcess(agent, L"\"" + std::wstring(agent) + L"\" /install");
        if (!install || WaitForExit(install.get(), 30000) != 0)
            return false;
    }
    if (ServiceHandle service = OpenAgent(SERVICE_START))
        ::StartServiceW(service.get(), 0, nullptr);
    return WaitUntil([] { return AgentInState(SERVICE_RUNNING); });
}

bool StopAgent()
{
    if (ServiceHandle service = OpenAgent(SERVICE_STOP))
    {
        SERVICE_STATUS status{};
        ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    }
    return WaitUntil([] { return !AgentInState(SERVICE_RUNNING) && !AgentInState(SERVICE_STOP_PENDING); });
}

std::string AgentIniFile()
{
    return StartupAgentFolder() + kStartupAgentIniFile;
}

std::string ReadIni(const char* section, const char* key)
{
    std::vector<char> value(4096);
    const DWORD length = ::GetPrivateProfileStringA(section, key, "<missing>", value.data(),
                                                    static_cast<DWORD>(value.size()), AgentIniFile().c_str());
    return std::string(value.data(), length);
}

std::string ToAnsi(const std::wstring& text)
{
    std::string ansi(text.size() * 2 + 1, '\0');
    ansi.resize(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.c_str(),
                                                          static_cast<int>(text.size()), ansi.data(),
                                                          static_cast<int>(ansi.size()), nullptr, nullptr)));
    return ansi;
}
