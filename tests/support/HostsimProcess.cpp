/*
 * Starts the simulator as a child process and exchanges single lines with it. The constructor
 * keeps the first line it reads and takes the port list from it. ReadyCount later reads other
 * numbers from that kept line, while Command and Links write one line and read one answer line.
 * The ports stay empty when the line does not start with READY or has no "ports=".
 */
#include "tests/support/HostsimProcess.h"
#include "tests/support/TestFolder.h"

#include <cstdlib>

HostsimProcess::HostsimProcess(const std::wstring& extraArgs, LONG port)
    : m_child(L"\"" + TestExecutableFolder() + L"hostsim.exe\" --port " + std::to_wstring(port) +
              L" --exit-on-eof --quiet " + extraArgs)
{
    // "READY ports=P1,P2,... control=P"
    const std::string ready = m_child.ReadLine(20000);
    m_ready = ready;
    const size_t at = ready.find("ports=");
    if (ready.rfind("READY", 0) != 0 || at == std::string::npos)
        return;
    // pos starts just past "ports=" (6 characters) and stops at a space or the end, so "READY
    // ports=5001,5002 control=7000" yields 5001 and 5002.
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

long HostsimProcess::ReadyCount(const std::string& field) const
{
    const size_t at = m_ready.find(" " + field + "=");
    if (at == std::string::npos)
        return -1;
    // Skips the space, the name and the '=', field.size() + 2 characters: for field "fail", "
    // fail=" is 6 characters.
    return std::strtol(m_ready.c_str() + at + field.size() + 2, nullptr, 10);
}

int HostsimProcess::Links(int host)
{
    // "OK [{"host":1,...,"links":2,...},...]": the fields of one host stand between its braces.
    const std::string answer = Command("hosts");
    const size_t at = answer.find("\"host\":" + std::to_string(host) + ",");
    if (at == std::string::npos)
        return -1;
    const size_t begin = answer.rfind('{', at), end = answer.find('}', at);
    const size_t links = answer.find("\"links\":", begin);
    if (begin == std::string::npos || links == std::string::npos || links > end)
        return -1;
    return std::atoi(answer.c_str() + links + 8);
}
