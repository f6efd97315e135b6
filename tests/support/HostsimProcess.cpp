#include "tests/support/HostsimProcess.h"
#include "tests/support/TestFolder.h"

HostsimProcess::HostsimProcess(const std::wstring& extraArgs, LONG port)
    : m_child(L"\"" + TestExecutableFolder() + L"hostsim.exe\" --port " + std::to_wstring(port) +
              L" --exit-on-eof --quiet " + extraArgs)
{
    // "READY ports=P1,P2,... control=P"
    const std::string ready = m_child.ReadLine(20000);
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

std::string HostsimProcess::Command(const std::string& line)
{
    return m_child.WriteLine(line) ? m_child.ReadLine(10000) : std::string();
}
