#pragma once
// The whole simulator: its hosts, the command channels (standard input and the optional command
// port) and the one thread that runs them all.
#include "hostsim/Host.h"
#include "hostsim/Installation.h"

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hostsim
{

struct Options
{
    std::string bindAddress = "127.0.0.1";
    std::optional<std::uint16_t> firstPort; // host i on firstPort + i; 0: ephemeral
    std::optional<std::uint16_t> controlPort;
    std::optional<std::uint32_t> doorDelayMs;
    std::chrono::milliseconds stallTimeout{10000};
    bool readStdin = true;
    bool exitOnEof = false;
};

class Simulator;

// One source of command lines. Commands are answered one at a time, in order; an answer may come
// later (a `wait`), and the lines behind it wait for it.
class CommandChannel : public std::enable_shared_from_this<CommandChannel>
{
public:
    CommandChannel(Simulator& simulator, std::function<void(const std::string&)> write)
        : m_simulator(simulator), m_write(std::move(write))
    {
    }
    void Push(std::string line);

private:
    void Pump();

    Simulator& m_simulator;
    std::function<void(const std::string&)> m_write;
    std::deque<std::string> m_lines;
    bool m_bBusy = false;
};

class Simulator
{
public:
    Simulator(Installation installation, Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens every port and prints the ready line; throws std::runtime_error naming the port that
    // could not be opened.
    void Start();
    // Runs until `quit` (or the end of standard input with exitOnEof). Returns the exit code.
    int Run();

    // For commands.
    std::vector<std::unique_ptr<Host>>& hosts() { return m_hosts; }
    void Quit();
    // Ends the process with code 3 without closing anything, once the answer had a moment to leave.
    void DieSoon();
    asio::io_context& io() { return m_io; }

private:
    void AcceptControl();
    void StartStdin();

    Options m_options;
    asio::io_context m_io;
    std::vector<std::unique_ptr<Host>> m_hosts;
    asio::ip::tcp::acceptor m_controlAcceptor;
    std::shared_ptr<CommandChannel> m_stdinChannel;
    std::thread m_stdinThread;
    bool m_bQuitting = false;
};

// Runs one command line; `answer` gets the one answer line, now or later.
void ExecuteCommand(Simulator& simulator, const std::string& line, std::function<void(std::string)> answer);

} // namespace hostsim
