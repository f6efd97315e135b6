#pragma once
// A plain blocking TCP client of a simulated host, speaking the host protocol through the codec.
#include "protocol/Codec.h"

#include <optional>
#include <string>
#include <vector>

class TestClient
{
public:
    // Connects to 127.0.0.1:port and sends the hello (unless sendHello is false).
    explicit TestClient(int port, bool sendHello = true);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    void Send(const protocol::Message& message) { SendRaw(protocol::Encode(message)); }
    void SendRaw(const std::string& bytes);
    // The next message, or nullopt when the link closed, broke the protocol or stayed silent.
    std::optional<protocol::Message> Next(int timeoutMs = 5000);
    // Messages until one named `name` (included) arrives.
    std::vector<protocol::Message> Until(const std::string& name, int timeoutMs = 5000);
    // True when the simulator closes the link within the time (messages before that are skipped).
    bool ClosedByPeer(int timeoutMs = 5000);
    // Sends the login and returns the reply.
    std::optional<protocol::Message> Login(const std::string& user, const std::string& password);
    protocol::Error error() const { return m_decoder.error(); }

private:
    int m_fd = -1;
    bool m_bEof = false;
    protocol::Decoder m_decoder;
};
