/*
 * Starts the simulator as a child process with its standard input and output on pipes, then reads
 * its cost from Linux /proc. The constructor forks and execs. WaitReady must succeed before
 * ReadyNumber or the ports list give anything, since both read the first output line it stores.
 * StatusKiB and CpuMs read the child's /proc files at the moment of the call. The destructor
 * closes the child's input, which ends a simulator started with --exit-on-eof, then reaps it and
 * kills it if it is still running after about five seconds.
 */
#include "SimChild.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Returns early without forking when the command is empty or a pipe cannot be created.
SimChild::SimChild(const std::vector<std::string>& command)
{
    int in[2], out[2];
    if (command.empty() || pipe(in) != 0 || pipe(out) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        // In the child, the pipe ends become standard input and output; standard error is
        // inherited, so the simulator's errors show on this program's stderr.
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execvp searches PATH and returns only on failure. _exit then leaves the child without
        // running the parent's exit handlers or flushing copied stdio buffers.
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_input = in[1];
    m_output = out[0];
    // With SIGPIPE ignored, a write to a child that has exited returns an error instead of killing
    // the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
}

SimChild::~SimChild()
{
    if (m_input >= 0)
        close(m_input); // end of input: the simulator quits
    if (m_pid > 0)
    {
        int status = 0;
        // Polls every 10 ms, up to 500 times (about five seconds), for the child to exit after
        // losing its input.
        for (int waited = 0; waited < 5000 && waitpid(m_pid, &status, WNOHANG) == 0; waited += 10)
            usleep(10000);
        // If the child is still running it gets SIGKILL, and a blocking wait reaps it so that no
        // zombie remains.
        if (waitpid(m_pid, &status, WNOHANG) == 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    if (m_output >= 0)
        close(m_output);
}

bool SimChild::WaitReady(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string buffer;
    // Reads until a newline arrives. Only the first line is kept; any bytes after it are dropped
    // along with the local buffer.
    while (buffer.find('\n') == std::string::npos)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_output, POLLIN, 0};
        // Fails on timeout, on a poll error, or when the descriptor is missing; end of file fails
        // just below.
        if (m_output < 0 || left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(m_output, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    m_ready = buffer.substr(0, buffer.find('\n'));
    if (!m_ready.empty() && m_ready.back() == '\r')
        m_ready.pop_back();
    // For example, "READY ports=4001,4002 doors=1000" yields ports 4001 and 4002; the port list
    // runs up to the next space, or to the end of the line.
    if (m_ready.rfind("READY ports=", 0) != 0)
        return false;
    std::istringstream ports(m_ready.substr(12, m_ready.find(' ', 12) - 12));
    for (std::string port; std::getline(ports, port, ',');)
        m_ports.push_back(std::stoi(port));
    return !m_ports.empty();
}

long long SimChild::ReadyNumber(const std::string& name) const
{
    const auto at = m_ready.find(" " + name + "=");
    // For "doors" it finds " doors=" and parses from after the "="; stoll stops at the first
    // character that is not a digit, and the result is -1 when the name is absent.
    return at == std::string::npos ? -1 : std::stoll(m_ready.substr(at + name.size() + 2));
}

long long SimChild::StatusKiB(const char* field) const
{
    // field is a prefix such as "VmRSS:"; stoll skips the spaces and ignores the trailing " kB".
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    return -1;
}

double SimChild::CpuMs() const
{
    // Fields 14 and 15 of /proc/PID/stat, after the command name in parentheses.
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Takes the last ')' because the command name may itself contain spaces or parentheses; field
    // 3 starts two characters after it.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    // utime and stime are in clock ticks: 250 ticks at 100 per second give 2,500 ms.
    return 1000.0 * static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
