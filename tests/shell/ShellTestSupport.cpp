/*
 * Helpers for the shell tests: they find the test executable and its report, close a running
 * instance, and drive the startup agent service through its command line, its service state, its
 * log and its INI file. Every path is built from ExecutableFolder(). The test variant and its
 * report sit in that folder, and the agent sits two folders above it. StartAgent installs only
 * when the service is missing or allows another program, then starts it and polls AgentInState
 * until it runs. StopAgent polls until the service is neither running nor stopping.
 */
#include "ShellTestSupport.h"
#include "shell/MainWindow.h"
#include "shell/Relaunch.h"
#include "shell/Seams.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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

void CloseRunningInstance()
{
    if (HWND frame = FindFrame())
    {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(frame, &processId);
        // The process is opened before WM_CLOSE is posted so there is a handle to wait on once it
        // ends. If opening fails, the close is still posted but nothing waits for it.
        KernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        // An instance that has not ended after 10 seconds is terminated, so the next test starts
        // with no frame.
        if (process && ::WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0)
            ::TerminateProcess(process.get(), 1);
    }
    // What an instance leaves beside itself when it ends.
    ::DeleteFileW((TestFolder() + L"\\BrevantKestraneHosts").c_str());
}

ServiceHandle OpenAgent(DWORD access)
{
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    // Both a missing service and a failed connection give an empty handle.
    return manager ? ServiceHandle(::OpenServiceA(manager.get(), kStartupAgentService, access))
                   : ServiceHandle();
}

bool AgentInState(DWORD state)
{
    ServiceHandle service = OpenAgent(SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    // False when the service is absent or the query fails, so a missing agent is never in any
    // state.
    return service && ::QueryServiceStatus(service.get(), &status) && status.dwCurrentState == state;
}

std::wstring ReportFile()
{
    return TestFolder() + L"\\KestraneUnderTest.report";
}

std::vector<std::wstring> ReportLines()
{
    std::ifstream file(std::filesystem::path(ReportFile()), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string utf8 = bytes.str();
    std::wstring text(utf8.size(), L'\0');
    // Zero-length input or a failed conversion gives 0, so an absent or empty report yields no
    // lines.
    text.resize(static_cast<size_t>(::MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), static_cast<int>(text.size()))));
    std::vector<std::wstring> lines;
    std::wstringstream stream(text);
    for (std::wstring line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::wstring AgentPath()
{
    wchar_t agent[MAX_PATH]{};
    ::GetFullPathNameW((TestFolder() + L"\\..\\..\\agent\\OrvStartupAgent.exe").c_str(), MAX_PATH, agent,
                       nullptr);
    return agent;
}

DWORD RunAgent(const std::wstring& arguments, DWORD timeoutMs)
{
    KernelHandle process = StartProcess(AgentPath(), Quoted(AgentPath()) + L" " + arguments);
    return process ? WaitForExit(process.get(), timeoutMs) : STILL_ACTIVE;
}

std::wstring AgentLogFile()
{
    const std::wstring agent = AgentPath();
    // With no backslash, npos + 1 wraps to 0 and the result is the bare file name.
    return agent.substr(0, agent.find_last_of(L'\\') + 1) + L"OrvStartupAgent.log";
}

std::string ReadAgentLog()
{
    std::ifstream file(std::filesystem::path(AgentLogFile()), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

namespace
{
std::wstring AllowedProgramValue()
{
    wchar_t value[MAX_PATH]{};
    DWORD size = sizeof(value);
    // The size is given in bytes. Any failure, including a missing value, gives an empty string,
    // which never equals UnderTestPath() and so makes StartAgent install again.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Services\\OrvStartupAgent\\Parameters", L"AllowedProgram",
                       RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}
} // namespace

bool StartAgent()
{
    // Installing writes the allowed program and starts the service.
    if ((!OpenAgent(SERVICE_QUERY_STATUS) || AllowedProgramValue() != UnderTestPath()) &&
        RunAgent(L"/install " + Quoted(UnderTestPath())) != 0)
        return false;
    // The result is ignored: an already running service refuses the start, and the wait below
    // decides success.
    if (ServiceHandle service = OpenAgent(SERVICE_START))
        ::StartServiceW(service.get(), 0, nullptr);
    // Polls until the service reports running; false when it never does within WaitUntil's limit.
    return WaitUntil([] { return AgentInState(SERVICE_RUNNING); });
}

bool StopAgent()
{
    if (ServiceHandle service = OpenAgent(SERVICE_STOP))
    {
        SERVICE_STATUS status{};
        ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    }
    // A service that is absent also passes this condition, so stopping a missing agent succeeds.
    return WaitUntil([] { return !AgentInState(SERVICE_RUNNING) && !AgentInState(SERVICE_STOP_PENDING); });
}

std::string AgentIniFile()
{
    return StartupAgentFolder() + kStartupAgentIniFile;
}

void DeleteAgentIniFile()
{
    // Under the agent's mutex: a pass the agent is still making for an earlier test holds the file
    // open (so it could not be deleted) until it is done.
    KernelHandle mutex(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
    // When the mutex does not exist or the 10-second wait times out, the file is deleted anyway
    // without holding it.
    const DWORD wait = mutex ? ::WaitForSingleObject(mutex.get(), 10000) : WAIT_FAILED;
    ::DeleteFileA(AgentIniFile().c_str());
    // An abandoned mutex is still owned after the wait, so it is released as well.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        ::ReleaseMutex(mutex.get());
}

std::string ReadIni(const char* section, const char* key)
{
    std::vector<char> value(4096);
    // An absent key or file gives the default "<missing>". Values longer than the 4095 characters
    // that fit are cut.
    const DWORD length = ::GetPrivateProfileStringA(section, key, "<missing>", value.data(),
                                                    static_cast<DWORD>(value.size()), AgentIniFile().c_str());
    return std::string(value.data(), length);
}

std::string ToAnsi(const std::wstring& text)
{
    // Twice the wide length plus one leaves room for double-byte characters in the ANSI code page.
    // A failed conversion gives an empty string.
    std::string ansi(text.size() * 2 + 1, '\0');
    ansi.resize(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.c_str(),
                                                          static_cast<int>(text.size()), ansi.data(),
                                                          static_cast<int>(ansi.size()), nullptr, nullptr)));
    return ansi;
}
