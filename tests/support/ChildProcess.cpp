/*
 * Runs a child process with its standard input and output on anonymous pipes, its error output
 * sent to NUL, and no window. If any step of the constructor fails, the process handle stays
 * empty, so each method checks its handles before using them. ReadLine keeps leftover output in
 * m_buffer from one call to the next.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>

ChildProcess::ChildProcess(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
    if (!::CreatePipe(&childIn, &ourIn, &inherit, 0))
        return;
    // The child's pipe ends close when the constructor returns, so the child holds the only
    // copies. Its exit then breaks the output pipe, and PeekNamedPipe fails.
    KernelHandle childInput(childIn);
    m_input.reset(ourIn);
    if (!::CreatePipe(&ourOut, &childOut, &inherit, 0))
        return;
    KernelHandle childOutput(childOut);
    m_output.reset(ourOut);
    ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
    // Our own ends lose inheritance just above, so the child holds no copy of them; otherwise
    // closing m_input would not end its input.
    KernelHandle nul(
        ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = nul.get();
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets the data of the mutable copy.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &info))
        return;
    m_process.reset(info.hProcess);
    ::CloseHandle(info.hThread);
}

ChildProcess::~ChildProcess()
{
    m_input.reset(); // end of input: a well-behaved child quits
    // After its input ends, the child has five seconds to quit; after that it is terminated.
    if (m_process && ::WaitForSingleObject(m_process.get(), 5000) != WAIT_OBJECT_0)
        ::TerminateProcess(m_process.get(), 1);
}

bool ChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    return m_input &&
           ::WriteFile(m_input.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string ChildProcess::ReadLine(DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        // Example: with "ok\r\nnext" buffered, the call returns "ok" and keeps "next".
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos)
        {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        // Peeks before reading so the deadline holds: ReadFile asks only for bytes already there,
        // and an empty pipe is polled every 5 ms.
        DWORD available = 0;
        if (!m_output || !::PeekNamedPipe(m_output.get(), nullptr, 0, nullptr, &available, nullptr))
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

bool ChildProcess::WaitExit(DWORD timeoutMs)
{
    return m_process && ::WaitForSingleObject(m_process.get(), timeoutMs) == WAIT_OBJECT_0;
}
