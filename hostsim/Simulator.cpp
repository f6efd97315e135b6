/*
 * Builds one Host per configured host, opens their listening ports and the optional loopback
 * command port, prints the READY line, then runs everything on a single io_context. Command lines
 * come from a standard-input thread, which posts each line to that io_context, and from
 * control-port sessions. Each source feeds its own CommandChannel, which runs one command at a
 * time and writes the answers in order. Quit closes the command acceptor, stops every host and
 * stops the loop 100 ms later; DieSoon ends the process with code 3.
 */
#include "hostsim/Simulator.h"

#include "hostsim/Log.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace hostsim
{

namespace
{

// Used as the streambuf's maximum size, so async_read_until fails with not_found once a line
// without '\n' fills it.
constexpr std::size_t kMaxCommandLine = 65536;

// Flushes after every line so that a driver reading through a pipe sees each answer at once.
void WriteStdout(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One connection to the command port: lines in, answer lines out.
class ControlSession : public std::enable_shared_from_this<ControlSession>
{
public:
    ControlSession(asio::ip::tcp::socket socket, Simulator& simulator)
        : m_socket(std::move(socket)), m_simulator(simulator), m_input(kMaxCommandLine)
    {
    }

    void Start()
    {
        // The channel is owned by the session, so a strong capture here would form a cycle; with a
        // weak one, lines answered after the session is gone are dropped.
        std::weak_ptr<ControlSession> weak = shared_from_this();
        m_channel = std::make_shared<CommandChannel>(m_simulator,
                                                     [weak](const std::string& line)
                                                     {
                                                         if (auto self = weak.lock())
                                                             self->Write(line);
                                                     });
        Read();
    }

private:
    void Read()
    {
        // Each pending read or write holds a shared_ptr to the session, which therefore lives only
        // while the socket has work outstanding.
        asio::async_read_until(m_socket, m_input, '\n',
                               [self = shared_from_this()](const asio::error_code& error, std::size_t size)
                               { self->OnLine(error, size); });
    }

    void OnLine(const asio::error_code& error, std::size_t size)
    {
        // The line overflowed the buffer: the session answers with an error and closes once that
        // answer has been written, and it starts no further read.
        if (error == asio::error::not_found)
        {
            Write("ERR command line longer than 65536 bytes");
            m_bCloseAfterWrite = true;
            return;
        }
        if (error)
            return; // the driver went away
        // size counts the '\n', so "help\n" gives size 5 and the line "help"; consume leaves any
        // bytes read past the delimiter for the next read.
        std::string line(asio::buffers_begin(m_input.data()), asio::buffers_begin(m_input.data()) + size - 1);
        m_input.consume(size);
        m_channel->Push(std::move(line));
        Read();
    }

    void Write(const std::string& line)
    {
        // Only one async_write may run on the socket at a time, so a write starts only when the
        // queue was empty and each completion starts the next.
        const bool idle = m_pending.empty();
        m_pending.push_back(line + "\n");
        if (idle)
            WriteNext();
    }

    void WriteNext()
    {
        asio::async_write(m_socket, asio::buffer(m_pending.front()),
                          [self = shared_from_this()](const asio::error_code& error, std::size_t)
                          {
                              if (error)
                                  return;
                              // push_back on a deque keeps references to existing elements valid,
                              // so the front string stays in place until its write completes and
                              // can only be popped afterwards.
                              self->m_pending.pop_front();
                              if (!self->m_pending.empty())
                                  self->WriteNext();
                              else if (self->m_bCloseAfterWrite)
                              {
                                  asio::error_code ignored;
                                  self->m_socket.close(ignored);
                              }
                          });
    }

    asio::ip::tcp::socket m_socket;
    Simulator& m_simulator;
    asio::streambuf m_input;
    std::deque<std::string> m_pending;
    std::shared_ptr<CommandChannel> m_channel;
    bool m_bCloseAfterWrite = false;
};

} // namespace

void CommandChannel::Push(std::string line)
{
    // Strips the CR of a CRLF line ending so such lines run the same as bare LF lines.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    m_lines.push_back(std::move(line));
    Pump();
}

void CommandChannel::Pump()
{
    // When ExecuteCommand answers at once, the callback clears m_bBusy and the loop carries on;
    // when the answer comes later, the loop exits with m_bBusy set and the posted Pump resumes the
    // queue.
    while (!m_bBusy && !m_lines.empty())
    {
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        // A line made only of spaces and tabs is discarded without an answer and without marking
        // the channel busy.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue; // blank lines get no answer
        m_bBusy = true;
        ExecuteCommand(m_simulator, line,
                       [self = shared_from_this()](std::string answer)
                       {
                           // The answer is written before m_bBusy is cleared, so the answers come
                           // out in the order of their commands.
                           self->m_write(answer);
                           self->m_bBusy = false;
                           // Answers that come later re-enter here from a handler: carry on with the queue.
                           asio::post(self->m_simulator.io(), [self] { self->Pump(); });
                       });
    }
}

// Hosts are numbered from 1. A --door-delay value replaces the host-wide delay and clears each
// door's own delay, so that every door uses the one value.
Simulator::Simulator(Installation installation, Options options)
    : m_options(std::move(options)), m_controlAcceptor(m_io)
{
    for (std::size_t i = 0; i < installation.hosts.size(); ++i)
    {
        HostConfig& config = installation.hosts[i];
        if (m_options.doorDelayMs)
        {
            config.doorDelayMs = *m_options.doorDelayMs;
            for (Controller& c : config.controllers)
                for (Door& d : c.doors)
                    d.delayMs.reset();
        }
        m_hosts.push_back(
            std::make_unique<Host>(m_io, std::move(config), static_cast<int>(i + 1), m_options.stallTimeout));
    }
}

Simulator::~Simulator()
{
    // Detaching is required because destroying a joinable std::thread calls std::terminate.
    if (m_stdinThread.joinable())
        m_stdinThread.detach(); // blocked in a read of standard input; the process is ending
}

void Simulator::Start()
{
    asio::error_code bad;
    const asio::ip::address address = asio::ip::make_address(m_options.bindAddress, bad);
    if (bad)
        throw std::runtime_error("bad listen address \"" + m_options.bindAddress + "\"");

    std::string ports;
    for (std::size_t i = 0; i < m_hosts.size(); ++i)
    {
        Host& host = *m_hosts[i];
        std::uint32_t port = host.port();
        // A firstPort of 0 gives every host port 0 (ephemeral); otherwise host i gets firstPort +
        // i, worked in 32 bits so that 65534 with three hosts gives 65536 for the third host and
        // throws instead of wrapping.
        if (m_options.firstPort)
            port = *m_options.firstPort == 0 ? 0 : *m_options.firstPort + static_cast<std::uint32_t>(i);
        if (port > 65535)
            throw std::runtime_error("host " + std::to_string(i + 1) + " would need port " +
                                     std::to_string(port) + ", above 65535");
        try
        {
            // Listen returns the port actually bound, which differs from the request when that
            // request is 0.
            port = host.Listen(address, static_cast<std::uint16_t>(port));
        }
        catch (const asio::system_error& e)
        {
            throw std::runtime_error("host " + std::to_string(i + 1) + " (" + host.name() +
                                     "): cannot listen on " + m_options.bindAddress + ":" +
                                     std::to_string(port) + ": " + e.code().message());
        }
        Log("host " + std::to_string(i + 1) + " (" + host.name() + ") listens on " + m_options.bindAddress +
            ":" + std::to_string(port));
        // The ports are joined with commas in host order, for example "9987,9988,9989".
        ports += (i ? "," : "") + std::to_string(port);
    }

    std::uint16_t controlPort = 0;
    if (m_options.controlPort)
    {
        // The command port always binds to loopback, whatever bindAddress says.
        const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), *m_options.controlPort);
        try
        {
            m_controlAcceptor.open(endpoint.protocol());
            m_controlAcceptor.bind(endpoint);
            m_controlAcceptor.listen();
        }
        catch (const asio::system_error& e)
        {
            throw std::runtime_error("cannot open the command port " +
                                     std::to_string(*m_options.controlPort) + ": " + e.code().message());
        }
        // The bound port is read back so that a requested 0 reports the ephemeral port; control
        // stays 0 when there is no command port.
        controlPort = m_controlAcceptor.local_endpoint().port();
        AcceptControl();
    }

    // The door counts let a drill or a benchmark know how many doors hold back, without the file.
    std::size_t doors = 0, fail = 0, ignore = 0;
    for (const auto& host : m_hosts)
        for (const Controller& c : host->controllers())
            for (const Door& d : c.doors)
            {
                ++doors;
                fail += d.onEmergency == Emergency::Fail;
                ignore += d.onEmergency == Emergency::Ignore;
            }
    // Printed only after every listener is open. For the built-in sample this is doors=39 fail=1
    // ignore=1.
    WriteStdout("READY ports=" + ports + " control=" + std::to_string(controlPort) +
                " doors=" + std::to_string(doors) + " fail=" + std::to_string(fail) +
                " ignore=" + std::to_string(ignore));
    // Standard input is read only after READY is printed, so no command runs before the ports are
    // open.
    if (m_options.readStdin)
        StartStdin();
}

void Simulator::AcceptControl()
{
    m_controlAcceptor.async_accept(
        [this](const asio::error_code& error, asio::ip::tcp::socket socket)
        {
            // After Quit closes the acceptor, the pending accept completes with an error; this
            // check stops the loop from accepting again.
            if (!m_controlAcceptor.is_open())
                return;
            if (!error)
                std::make_shared<ControlSession>(std::move(socket), *this)->Start();
            AcceptControl();
        });
}

void Simulator::StartStdin()
{
    // WriteStdout serves as the answer writer, so stdin answers go to standard output.
    m_stdinChannel = std::make_shared<CommandChannel>(*this, WriteStdout);
    m_stdinThread = std::thread(
        [this]
        {
            std::string line;
            // The reader thread never touches the simulator itself: each line is copied into a
            // handler posted to the io_context, so every command runs on the loop's thread.
            while (std::getline(std::cin, line))
                asio::post(m_io, [this, line] { m_stdinChannel->Push(line); });
            // Posted after all the lines, so the end of input is handled after every command read
            // before it has been pushed.
            asio::post(m_io,
                       [this]
                       {
                           Log("standard input closed");
                           if (m_options.exitOnEof)
                               Quit();
                       });
        });
}

int Simulator::Run()
{
    // With every host down nothing is left waiting, yet commands must still be taken until `quit`,
    // which stops the loop.
    const auto work = asio::make_work_guard(m_io);
    m_io.run();
    return 0;
}

void Simulator::Quit()
{
    // Quit can be reached more than once (a quit command and end of input with exitOnEof); only
    // the first call acts.
    if (m_bQuitting)
        return;
    m_bQuitting = true;
    asio::error_code ignored;
    m_controlAcceptor.close(ignored);
    for (auto& host : m_hosts)
        host->Stop();
    // Give the answers on the command port a moment to leave, then stop whatever still waits.
    auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(100));
    // The handler captures the timer's shared_ptr, which keeps the timer alive until it fires.
    timer->async_wait([this, timer](const asio::error_code&) { m_io.stop(); });
}

void Simulator::DieSoon()
{
    auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(50));
    timer->async_wait(
        [timer](const asio::error_code&)
        {
            std::fflush(stdout);
            std::fflush(stderr);
            // _Exit runs no destructors or atexit handlers and does not flush stdio, so both
            // streams are flushed by hand first.
            std::_Exit(3);
        });
}

} // namespace hostsim
