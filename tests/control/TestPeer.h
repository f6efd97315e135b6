#pragma once
// A scripted host on loopback for the control tests: it listens on an ephemeral port, accepts one
// link on its own thread and runs the script the test gives it, with blocking calls that time out.
#include "protocol/Codec.h"

#include <winsock2.h>

#include <functional>
#include <string_view>
#include <thread>

namespace control_test
{

// Owns the accepted socket and closes it at the end of the script.
class PeerSocket
{
public:
    explicit PeerSocket(SOCKET s) : m_socket(s) {}
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;
    bool Send(std::string_view bytes);
    bool SendHello() { return Send(protocol::Hello()); }
    bool Send(const protocol::Message& message) { return Send(protocol::Encode(message)); }
    // The next message from the control (its hello is taken silently); false on timeout or end.
    bool Read(protocol::Message& out, DWORD timeoutMs = 5000);
    // Waits until the control closes its side; true if it did within the time.
    bool WaitClosed(DWORD timeoutMs = 5000);
    // Closes the link with a reset instead of an orderly end.
    void Reset();

private:
    SOCKET m_socket;
    protocol::Decoder m_decoder;
};

class TestPeer
{
public:
    explicit TestPeer(std::function<void(PeerSocket&)> script);
    ~TestPeer(); // waits for the script to finish
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    LONG port() const { return m_port; }

private:
    LONG m_port = 0; // before m_listener, which is made with it
    SOCKET m_listener = INVALID_SOCKET;
    std::thread m_thread;
};

// A loopback port on which nobody listens.
LONG ClosedPort();

} // namespace control_test
