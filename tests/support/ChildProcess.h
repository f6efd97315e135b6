#pragma once
// A child process for tests with its standard input and output as pipes, read line by line with a
// deadline. Closing its input is how a well-behaved child is told to end; the destructor makes sure
// it is gone.
#include "framework/Handles.h"

#include <string>

class ChildProcess
{
public:
    explicit ChildProcess(std::wstring commandLine);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return static_cast<bool>(m_process); }
    bool WriteLine(const std::string& line);
    // The next line of its output without the line end; "" when none came in time.
    std::string ReadLine(DWORD timeoutMs);
    void CloseInput() { m_input.reset(); }
    // Waits for the process to end; true if it did.
    bool WaitExit(DWORD timeoutMs = 10000);

private:
    KernelHandle m_process;
    KernelHandle m_input;
    KernelHandle m_output;
    std::string m_buffer;
};
