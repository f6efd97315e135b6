#pragma once
// The host simulator's command port: one command line out, its one answer line back.
#include <winsock2.h>

#include <string>

class HostsimCommands
{
public:
    HostsimCommands() = default;
    ~HostsimCommands();
    HostsimCommands(const HostsimCommands&) = delete;
    HostsimCommands& operator=(const HostsimCommands&) = delete;

    // Connects to the port on the loopback address; false when nobody answers.
    bool Connect(unsigned short port);
    // The answer line without its end ("OK", "OK [...]", "ERR ..."); empty when none came in 10 s.
    std::string Command(const std::string& line);

private:
    bool m_started = false;
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_pending; // what came after the last answer line
};
