#pragma once
// A real hostsim.exe for end-to-end tests: started from beside the test executable on the given
// port (0: ephemeral ports), its ready line read for the hosts' ports, driven by command lines on
// its standard input. Closing its input ends it (--exit-on-eof); the destructor also makes sure it
// is gone.
#include "tests/support/ChildProcess.h"

#include <string>
#include <vector>

class HostsimProcess
{
public:
    explicit HostsimProcess(const std::wstring& extraArgs = L"", LONG port = 0);

    // Empty when the simulator did not come up.
    const std::vector<LONG>& ports() const { return m_ports; }
    // A number of the ready line ("doors", "fail", "ignore"); -1 when the line has none.
    long ReadyCount(const std::string& field) const;
    // One command line; its answer line, or "" when none came within 10 s.
    std::string Command(const std::string& line);
    // The links that host number `host` (from 1) has open now; -1 when the simulator does not say.
    int Links(int host);
    // Waits for the process to end; true if it did.
    bool WaitExit(DWORD timeoutMs = 10000) { return m_child.WaitExit(timeoutMs); }

private:
    ChildProcess m_child;
    std::vector<LONG> m_ports;
    std::string m_ready;
};
