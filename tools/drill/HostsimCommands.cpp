/*
 * Talks to the host simulator over TCP on the loopback address. Connect starts Winsock, opens the
 * socket and sets a 10-second receive timeout. Command then sends one line and reads until the
 * first newline. Until Connect has opened a socket, Command returns empty. Bytes received after
 * that newline wait in m_pending for the next Command.
 */
#include "HostsimCommands.h"

HostsimCommands::~HostsimCommands()
{
    if (m_socket != INVALID_SOCKET)
        ::closesocket(m_socket);
    // Cleanup runs only after a WSAStartup that succeeded, so each start is paired with one
    // cleanup.
    if (m_started)
        ::WSACleanup();
}

bool HostsimCommands::Connect(unsigned short port)
{
    WSADATA wsa;
    m_started = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    if (!m_started)
        return false;
    m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET)
        return false;
    // With SO_RCVTIMEO, recv fails after 10 s, so a silent simulator makes Command return empty
    // instead of blocking.
    const DWORD timeoutMs = 10000;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                 sizeof timeoutMs);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    return ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::string HostsimCommands::Command(const std::string& line)
{
    const std::string out = line + "\n";
    if (m_socket == INVALID_SOCKET || ::send(m_socket, out.data(), static_cast<int>(out.size()), 0) <= 0)
        return {};
    for (;;)
    {
        // Buffered data is searched first, so an answer that arrived with an earlier read is
        // returned without another recv.
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos)
        {
            std::string answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            // A trailing CR is dropped, so "OK\r\n" gives "OK".
            if (!answer.empty() && answer.back() == '\r')
                answer.pop_back();
            return answer;
        }
        char buffer[4096];
        const int got = ::recv(m_socket, buffer, sizeof buffer, 0);
        // A closed connection (0), an error or the timeout ends with empty, and the partial line
        // stays pending.
        if (got <= 0)
            return {};
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}
