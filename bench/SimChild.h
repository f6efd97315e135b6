#pragma once
// A simulator process for the load benchmark: any command line (the native hostsim, or hostsim.exe
// through wine) started with pipes, its ready line parsed, its memory and CPU time read from /proc.
// Closing its input ends it (it runs with --exit-on-eof); the destructor makes sure it is gone.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class SimChild
{
public:
    explicit SimChild(const std::vector<std::string>& command);
    ~SimChild();
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;

    // Waits for "READY ports=... doors=N fail=N ignore=N"; false after timeoutMs or an early end.
    bool WaitReady(int timeoutMs);
    const std::string& readyLine() const { return m_ready; }
    const std::vector<int>& ports() const { return m_ports; }
    // A number given in the ready line as " name=N", or -1.
    long long ReadyNumber(const std::string& name) const;

    // Resident memory now and at its peak, in KiB; user + system CPU time in ms (10 ms steps).
    long long ResidentKiB() const { return StatusKiB("VmRSS:"); }
    long long PeakResidentKiB() const { return StatusKiB("VmHWM:"); }
    double CpuMs() const;

private:
    long long StatusKiB(const char* field) const;

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_ready;
    std::vector<int> m_ports;
};
