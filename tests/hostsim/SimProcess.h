#pragma once
// A real hostsim process for tests: started with pipes, driven through its standard input, and
// killed when the test ends.
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

class SimProcess
{
public:
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The ports of the ready line; empty when the process ended (or was silent 10 s) without one.
    const std::vector<int>& ports() const { return m_ports; }
    int controlPort() const { return m_nControlPort; }
    const std::string& readyLine() const { return m_ready; }
    // Sends one command line and returns its answer line ("" when none came within 10 s).
    std::string Command(const std::string& line);
    // Standard output up to its end, for a process that prints and ends.
    std::string Output();
    // Waits for the process to end; its exit code, or nullopt after the time-out.
    std::optional<int> Wait(int timeoutMs = 10000);
    // Everything the process wrote on standard error so far (after Wait: all of it).
    std::string Errors();

private:
    std::string ReadLine(int timeoutMs);

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    std::string m_outBuffer;
    std::string m_errors;
    std::string m_ready;
    std::vector<int> m_ports;
    int m_nControlPort = 0;
};

std::string HostsimPath();
