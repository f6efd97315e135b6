#pragma once
// One client's TCP connection to a simulated host: decodes what arrives, sends what the host says,
// each outgoing message held back by the host's current delay.
#include "protocol/Codec.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace hostsim
{

class Host;

class Link : public std::enable_shared_from_this<Link>
{
public:
    Link(asio::ip::tcp::socket socket, Host& host, int id);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void Start();
    void Send(const protocol::Message& message);
    // Bytes as they are, for breaking the protocol on purpose.
    void SendRaw(std::string bytes);
    // Closes the socket; the host forgets the link. `why` goes to the log.
    void Close(const std::string& why);

    int id() const { return m_nId; }
    bool closed() const { return m_bClosed; }
    bool loggedIn() const { return m_bLoggedIn; }
    void SetLoggedIn(bool loggedIn) { m_bLoggedIn = loggedIn; }

private:
    using Clock = std::chrono::steady_clock;
    struct Outgoing
    {
        Clock::time_point due;
        std::string bytes;
    };

    void Read();
    void OnRead(const asio::error_code& error, std::size_t size);
    void Write();
    void ArmStallTimer();

    asio::ip::tcp::socket m_socket;
    Host& m_host;
    int m_nId;
    protocol::Decoder m_decoder;
    std::array<char, 16384> m_readBuffer{};
    std::deque<Outgoing> m_queue;
    std::size_t m_nQueued = 0;
    std::string m_writing;
    bool m_bWriting = false;
    bool m_bClosed = false;
    bool m_bLoggedIn = false;
    asio::steady_timer m_sendTimer;
    asio::steady_timer m_stallTimer;
};

} // namespace hostsim
