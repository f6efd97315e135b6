#include "tests/control/TestPeer.h"

#include <ws2tcpip.h>

#include <utility>

namespace control_test
{
namespace
{

struct Winsock
{
    Winsock()
    {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
    }
};

SOCKET ListenOnLoopback(LONG& port)
{
    // The function-local static starts Winsock once, before the first socket is made.
    static Winsock winsock;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // sin_port stays 0, so bind picks a free port, which getsockname then reads back.
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(s, 4) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        ::closesocket(s);
        port = 0;
        return INVALID_SOCKET;
    }
    port = ::ntohs(address.sin_port);
    return s;
}

bool Readable(SOCKET s, DWORD timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The timeout is split into seconds and microseconds, e.g. 2500 ms becomes {2, 500000}.
    timeval tv = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    // A socket that has closed also counts as readable; recv then returns 0.
    return ::select(0, &set, nullptr, nullptr, &tv) == 1;
}

} // namespace

PeerSocket::~PeerSocket()
{
    if (m_socket != INVALID_SOCKET)
        ::closesocket(m_socket);
}

void PeerSocket::Reset()
{
    // Linger on with a zero timeout makes closesocket send a reset; exchange leaves INVALID_SOCKET
    // so the destructor skips it.
    const linger abort = {1, 0};
    ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof(abort));
    ::closesocket(std::exchange(m_socket, INVALID_SOCKET));
}

bool PeerSocket::Send(std::string_view bytes)
{
    while (!bytes.empty())
    {
        // send may take only part of the bytes, so the loop sends the rest.
        const int n = ::send(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool PeerSocket::Read(protocol::Message& out, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        // One recv may bring several messages, so those already buffered are returned without
        // waiting.
        const auto status = m_decoder.Next(out);
        if (status == protocol::Decoder::Status::Message)
            return true;
        if (status == protocol::Decoder::Status::Failed)
            return false;
        const ULONGLONG now = ::GetTickCount64();
        // The wait is what is left of the deadline, so all the passes together stay within
        // timeoutMs.
        if (now >= end || !Readable(m_socket, static_cast<DWORD>(end - now)))
            return false;
        char buffer[4096];
        const int n = ::recv(m_socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        m_decoder.Feed(buffer, static_cast<size_t>(n));
    }
}

bool PeerSocket::WaitClosed(DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end || !Readable(m_socket, static_cast<DWORD>(end - now)))
            return false;
        char buffer[4096];
        const int n = ::recv(m_socket, buffer, sizeof(buffer), 0);
        // An orderly close (0) and an error both count as closed; received data is dropped.
        if (n <= 0)
            return true;
    }
}

TestPeer::TestPeer(std::function<void(PeerSocket&)> script) : m_listener(ListenOnLoopback(m_port))
{
    m_thread = std::thread(
        [this, script = std::move(script)]
        {
            // If nobody connects within 10 s, the thread ends without running the script.
            if (!Readable(m_listener, 10000))
                return;
            const SOCKET s = ::accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            PeerSocket peer(s);
            script(peer);
        });
}

TestPeer::~TestPeer()
{
    // Waits for the script, or the 10 s accept wait, before the listener goes.
    m_thread.join();
    ::closesocket(m_listener);
}

LONG ClosedPort()
{
    // The port was bound and then released, so nothing listens on it afterwards.
    LONG port = 0;
    ::closesocket(ListenOnLoopback(port));
    return port;
}

} // namespace control_test
