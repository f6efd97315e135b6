#pragma once
// A real hostsim.exe for the control's end-to-end tests: started beside the test executable with
// "--port 0", its ready line read for the hosts' ports, driven by command lines on its standard
// input. Closing its input ends it (--exit-on-eof); the destructor also makes sure it is gone.
#include "framework/Handles.h"

#include <string>
#include <vector>

namespace control_test
{

class HostsimProcess
{
public:
    explicit HostsimProcess(const std::wstring& extraArgs = L"");
    ~HostsimProcess();
    HostsimProcess(const HostsimProcess&) = delete;
    HostsimProcess& operator=(const HostsimProcess&) = delete;

    // Empty when the simulator did not come up.
    const std::vector<LONG>& ports() const { return m_ports; }
    // One command line; its answer line, or "" when none came within 10 s.
    std::string Command(const std::string& line);
    // Waits for the process to end; true if it did.
    bool WaitExit(DWORD timeoutMs = 10000);

private:
    std::string ReadLine(DWORD timeoutMs);

    KernelHandle m_process;
    KernelHandle m_input;
    KernelHandle m_output;
    std::string m_buffer;
    std::vector<LONG> m_ports;
};

} // namespace control_test
