#include "tests/control/HostsimProcess.h"

#include "tests/control/ControlHarness.h"

namespace control_test
{

HostsimProcess::HostsimProcess(const std::wstring& extraArgs)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
    if (!::CreatePipe(&childIn, &ourIn, &inherit, 0))
        return;
    KernelHandle childInput(childIn);
    m_input.reset(ourIn);
    if (!::CreatePipe(&ourOut, &childOut, &inherit, 0))
        return;
    KernelHandle childOutput(childOut);
    m_output.reset(ourOut);
    ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
    KernelHandle nul(
        ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    std::wstring command =
        L"\"" + ExecutableFolder() + L"hostsim.exe\" --port 0 --exit-on-eof --quiet " + extraArgs;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = nul.get();
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &info))
        return;
    m_process.reset(info.hProcess);
    ::CloseHandle(info.hThread);

    // "READY ports=P1,P2,... control=P"
    const std::string ready = ReadLine(20000);
    const size_t at = ready.find("ports=");
    if (ready.rfind("READY", 0) != 0 || at == std::string::npos)
        return;
    for (size_t pos = at + 6; pos < ready.size() && ready[pos] != ' ';)
    {
        size_t used = 0;
        m_ports.push_back(std::stol(ready.substr(pos), &used));
        pos += used;
        if (pos < ready.size() && ready[pos] == ',')
            ++pos;
    }
}

HostsimProcess::~HostsimProcess()
{
    m_input.reset(); // end of input: the simulator quits
    if (m_process && ::WaitForSingleObject(m_process.get(), 5000) != WAIT_OBJECT_0)
        ::TerminateProcess(m_process.get(), 1);
}

std::string HostsimProcess::ReadLine(DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos)
        {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        DWORD available = 0;
        if (!::PeekNamedPipe(m_output.get(), nullptr, 0, nullptr, &available, nullptr))
            return {};
        if (available == 0)
        {
            if (::GetTickCount64() >= end)
                return {};
            ::Sleep(5);
            continue;
        }
        char chunk[4096];
        DWORD n = 0;
        if (!::ReadFile(m_output.get(), chunk, std::min<DWORD>(available, sizeof(chunk)), &n, nullptr) ||
            n == 0)
            return {};
        m_buffer.append(chunk, n);
    }
}

std::string HostsimProcess::Command(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    if (!m_input ||
        !::WriteFile(m_input.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return {};
    return ReadLine(10000);
}

bool HostsimProcess::WaitExit(DWORD timeoutMs)
{
    return m_process && ::WaitForSingleObject(m_process.get(), timeoutMs) == WAIT_OBJECT_0;
}

} // namespace control_test
