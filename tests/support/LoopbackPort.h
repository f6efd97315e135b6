#pragma once
// A loopback port on which nobody listens right now: bound to an ephemeral port, then closed again.
#include <winsock2.h>

inline u_short UnusedLoopbackPort()
{
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int size = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
    ::closesocket(s);
    ::WSACleanup();
    return ::ntohs(addr.sin_port);
}
