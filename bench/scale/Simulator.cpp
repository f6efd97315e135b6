/*
 * Finds the hosts' ports: a given list is parsed as it stands, or else hostsim.exe is started for
 * the shape and the ports are read from the first line it writes, waiting up to two minutes for
 * it.
 */
#include "bench/scale/Simulator.h"
#include "tests/support/TestFolder.h"

namespace
{
// Reads comma-separated numbers up to the first space or the end; for example "5000,5001
// control=9" gives 5000 and 5001.
std::vector<LONG> ParsePorts(const std::string& text)
{
    std::vector<LONG> ports;
    for (size_t pos = 0; pos < text.size() && text[pos] != ' ';)
    {
        size_t used = 0;
        ports.push_back(std::stol(text.substr(pos), &used));
        pos += used;
        if (pos < text.size() && text[pos] == ',')
            ++pos;
    }
    return ports;
}
} // namespace

Simulator::Simulator(const std::string& ports, const Shape& shape)
{
    if (!ports.empty())
    {
        m_ports = ParsePorts(ports);
        m_description = "running simulator, " + std::to_string(m_ports.size()) + " ports";
        return;
    }
    const std::wstring command =
        L"\"" + TestExecutableFolder() + L"hostsim.exe\" --hosts " + std::to_wstring(shape.hosts) +
        L" --controllers " + std::to_wstring(shape.controllers) + L" --doors " +
        std::to_wstring(shape.doors) + L" --door-delay 0 --port 0 --exit-on-eof --quiet";
    m_child = std::make_unique<ChildProcess>(command);
    // "READY ports=P1,P2,... control=P doors=N ..."; a large installation takes a moment to build.
    const std::string ready = m_child->ReadLine(120000);
    const size_t at = ready.find("ports=");
    // Only a line that starts with READY and holds "ports=" gives ports; otherwise m_ports stays
    // empty.
    if (ready.rfind("READY", 0) == 0 && at != std::string::npos)
        m_ports = ParsePorts(ready.substr(at + 6));
    m_description = "hostsim.exe under Wine (shares the wineserver: small sizes only)";
}
