/*
 * One accepted TCP connection of a Host. It sends the greeting, decodes incoming frames and hands
 * each message to the host, and writes outgoing bytes from a queue held back by the host's send
 * delay. Each async handler captures shared_from_this, so Start must run only after a shared_ptr
 * owns the Link. m_bWriting allows one timer wait or one write at a time. Close runs once: it ends
 * the socket and timers, drops the queue and reports the reason to the host.
 */
#include "hostsim/Link.h"

#include "hostsim/Host.h"

namespace hostsim
{

namespace
{
// A client that reads nothing while we keep sending is cut off before it eats the memory.
constexpr std::size_t kMaxQueued = 16 * 1024 * 1024;
// Due messages are written together, up to this many bytes at a time.
constexpr std::size_t kWriteBatch = 256 * 1024;
} // namespace

Link::Link(asio::ip::tcp::socket socket, Host& host, int id)
    : m_socket(std::move(socket)), m_host(host), m_nId(id), m_sendTimer(m_socket.get_executor()),
      m_stallTimer(m_socket.get_executor())
{
}

void Link::Start()
{
    asio::error_code ignored;
    // A failure to turn off Nagle's algorithm is ignored; the link still works.
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // The greeting is queued before the first read, so it goes out first.
    SendRaw(protocol::Hello());
    Read();
}

void Link::Send(const protocol::Message& message)
{
    std::string frame = protocol::Encode(message);
    // An empty frame means encoding refused the message; the link closes with the reason from
    // protocol::Check.
    if (frame.empty())
    {
        Close("cannot frame message " + message.name + ": " + protocol::ErrorText(protocol::Check(message)));
        return;
    }
    SendRaw(std::move(frame));
}

void Link::SendRaw(std::string bytes)
{
    if (m_bClosed)
        return;
    // Bytes are counted before the check, so the message that crosses 16 MiB closes the link. Each
    // message gets its due time from the delay in force now. Since only the front of the queue is
    // checked, a later message with a shorter delay still waits behind earlier ones.
    m_nQueued += bytes.size();
    if (m_nQueued > kMaxQueued)
    {
        Close("the client reads nothing; more than 16 MiB are waiting for it");
        return;
    }
    m_queue.push_back(Outgoing{Clock::now() + m_host.sendDelay(), std::move(bytes)});
    Write();
}

void Link::Write()
{
    if (m_bWriting || m_bClosed || m_queue.empty())
        return;
    const auto now = Clock::now();
    // If the front message is not yet due, wait for it and try again. Close cancels the timer, and
    // the error then ends the chain.
    if (m_queue.front().due > now)
    {
        m_bWriting = true;
        m_sendTimer.expires_at(m_queue.front().due);
        m_sendTimer.async_wait(
            [self = shared_from_this()](const asio::error_code& error)
            {
                self->m_bWriting = false;
                if (!error)
                    self->Write();
            });
        return;
    }
    m_writing.clear();
    // The size is checked before each append, so a batch may pass kWriteBatch by its last message.
    // A single large message goes out whole. m_writing is a member because it must outlive the
    // async write.
    while (!m_queue.empty() && m_queue.front().due <= now && m_writing.size() < kWriteBatch)
    {
        m_writing += m_queue.front().bytes;
        m_nQueued -= m_queue.front().bytes.size();
        m_queue.pop_front();
    }
    m_bWriting = true;
    asio::async_write(m_socket, asio::buffer(m_writing),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t)
                      {
                          self->m_bWriting = false;
                          if (error)
                          {
                              self->Close("send failed: " + error.message());
                              return;
                          }
                          self->Write();
                      });
}

void Link::Read()
{
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](const asio::error_code& error, std::size_t size)
                             { self->OnRead(error, size); });
}

void Link::OnRead(const asio::error_code& error, std::size_t size)
{
    // A read can complete after Close; its result is dropped.
    if (m_bClosed)
        return;
    if (error)
    {
        Close(error == asio::error::eof ? "the client closed the link"
                                        : "receive failed: " + error.message());
        return;
    }
    m_decoder.Feed(m_readBuffer.data(), size);
    protocol::Message message;
    protocol::Decoder::Status status;
    while ((status = m_decoder.Next(message)) == protocol::Decoder::Status::Message)
    {
        m_host.OnMessage(*this, message);
        // The host's handling of a message may close the link; any messages still decoded are then
        // not delivered.
        if (m_bClosed)
            return;
    }
    if (status == protocol::Decoder::Status::Failed)
    {
        Close(std::string("protocol error: ") + protocol::ErrorText(m_decoder.error()));
        return;
    }
    ArmStallTimer();
    Read();
}

// The timer runs only while a frame is partly received. Since each read re-arms it, the timeout
// counts from the last bytes read, not from the start of the frame. The handler checks midFrame
// again because the frame may have completed meanwhile.
void Link::ArmStallTimer()
{
    if (!m_decoder.midFrame())
    {
        m_stallTimer.cancel();
        return;
    }
    m_stallTimer.expires_after(m_host.stallTimeout());
    m_stallTimer.async_wait(
        [self = shared_from_this()](const asio::error_code& error)
        {
            if (!error && self->m_decoder.midFrame())
                self->Close("the client stalled in the middle of a frame");
        });
}

void Link::Close(const std::string& why)
{
    if (m_bClosed)
        return;
    // Set first, so handlers that run after this and repeat calls return at once.
    m_bClosed = true;
    asio::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_sendTimer.cancel();
    m_stallTimer.cancel();
    m_queue.clear();
    // The host is told last, once the socket, timers and queue are already shut down.
    m_host.OnLinkClosed(*this, why);
}

} // namespace hostsim
