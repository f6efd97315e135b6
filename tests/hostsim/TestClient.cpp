/*
 * Connects a blocking TCP socket to a local port and exchanges protocol messages through an
 * encoder and a buffering decoder. Next is the only reader: it first asks the decoder for a
 * message it already holds, and only then polls and feeds more bytes. Until and ClosedByPeer call
 * Next repeatedly, and each call gets its own full time-out. End of file is remembered in m_bEof,
 * and a decoder failure also ends all later reads.
 */
#include "TestClient.h"

#include "protocol/Catalogue.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestClient::TestClient(int port, bool sendHello)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure m_fd stays -1, so SendRaw does nothing and Next returns nullopt at once.
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(m_fd);
        m_fd = -1;
        return;
    }
    if (sendHello)
        SendRaw(protocol::Hello());
}

TestClient::~TestClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

void TestClient::SendRaw(const std::string& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size())
    {
        // Loops over partial sends; MSG_NOSIGNAL makes a closed peer return an error rather than
        // raise SIGPIPE.
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::optional<protocol::Message> TestClient::Next(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        protocol::Message m;
        // Messages already decoded are returned before any waiting, so one recv holding several
        // messages serves several calls.
        const auto status = m_decoder.Next(m);
        if (status == protocol::Decoder::Status::Message)
            return m;
        if (status == protocol::Decoder::Status::Failed || m_bEof || m_fd < 0)
            return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return std::nullopt;
        char buffer[8192];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        // Zero or an error both count as end of file, but messages still in the decoder are
        // returned first.
        if (n <= 0)
            m_bEof = true;
        else
            m_decoder.Feed(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<protocol::Message> TestClient::Until(const std::string& name, int timeoutMs)
{
    std::vector<protocol::Message> messages;
    // Ends without the named message when Next gives up, so the last element need not match.
    while (auto m = Next(timeoutMs))
    {
        messages.push_back(*m);
        if (m->name == name)
            break;
    }
    return messages;
}

bool TestClient::ClosedByPeer(int timeoutMs)
{
    while (Next(timeoutMs))
    {
    }
    // False after a time-out or a decoder failure, because only end of file sets m_bEof.
    return m_bEof;
}

std::optional<protocol::Message> TestClient::Login(const std::string& user, const std::string& password)
{
    namespace keys = protocol::keys;
    Send(protocol::Message(protocol::names::kLogin)
             .SetInt(keys::kVersion, 67306752)
             .SetText(keys::kUserName, user)
             .SetText(keys::kPassword, password)
             .SetInt(keys::kBrevantType, 1));
    // The first message after the login is returned whatever its name.
    return Next();
}
