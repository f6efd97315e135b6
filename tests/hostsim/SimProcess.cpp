/*
 * Runs the simulator executable as a child process with its standard streams on pipes, and parses
 * its first output line as a ready announcement of ports. ReadLine buffers standard output into
 * whole lines for the constructor, Command and Output. Errors collects standard error without
 * blocking. Wait reaps the child and drains standard error, and the destructor kills and reaps any
 * child not yet waited for.
 */
#include "SimProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string HostsimPath()
{
    return HOSTSIM_PATH;
}

SimProcess::SimProcess(std::vector<std::string> args)
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        // The child closes all six original ends after dup2, so the parent sees end of file on
        // output once the child exits.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> argv;
        std::string path = HostsimPath();
        argv.push_back(path.data());
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; the parent then reads end of file and gets an empty ready
        // line.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    m_stderr = err[0];
    // Non-blocking, so Errors stops when nothing is pending instead of waiting.
    fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    // A write to an exited child then fails instead of killing the test, and Command returns "".
    signal(SIGPIPE, SIG_IGN);

    const std::string ready = ReadLine(10000);
    if (ready.rfind("READY ports=", 0) != 0)
    {
        // A line that is not a ready line is put back so Output still returns it.
        m_outBuffer.insert(0, ready.empty() ? ready : ready + "\n");
        return;
    }
    m_ready = ready;
    // The list ends at the next space, or at the end of the line; 'READY ports=5000,5001
    // control=6000' gives 5000 and 5001, and a control port of 6000.
    std::istringstream ports(ready.substr(12, ready.find(' ', 12) - 12));
    std::string port;
    while (std::getline(ports, port, ','))
        m_ports.push_back(std::stoi(port));
    const auto control = ready.find(" control=");
    if (control != std::string::npos)
        m_nControlPort = std::stoi(ready.substr(control + 9));
}

SimProcess::~SimProcess()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_stdin, m_stdout, m_stderr})
        if (fd >= 0)
            close(fd);
}

std::string SimProcess::ReadLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto newline = m_outBuffer.find('\n');
        if (newline != std::string::npos)
        {
            std::string line = m_outBuffer.substr(0, newline);
            m_outBuffer.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd p{m_stdout, POLLIN, 0};
        // An empty string means time-out or end of file; a final line without a newline stays in
        // the buffer.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return "";
        char buffer[4096];
        const ssize_t n = read(m_stdout, buffer, sizeof buffer);
        if (n <= 0)
            return "";
        m_outBuffer.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string SimProcess::Output()
{
    std::string all;
    // An empty line from the process also ends the loop, since empty is ReadLine's end signal.
    for (std::string line; !(line = ReadLine(10000)).empty();)
        all += line + "\n";
    return all;
}

std::string SimProcess::Command(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(m_stdin, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return "";
    return ReadLine(10000);
}

std::optional<int> SimProcess::Wait(int timeoutMs)
{
    // The child is checked every 10 ms, timeoutMs/10 + 1 times; a process killed by a signal
    // reports 128 plus the signal number.
    for (int waited = 0; waited <= timeoutMs; waited += 10)
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            Errors();
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return std::nullopt;
}

std::string SimProcess::Errors()
{
    char buffer[4096];
    ssize_t n;
    while ((n = read(m_stderr, buffer, sizeof buffer)) > 0)
        m_errors.append(buffer, static_cast<std::size_t>(n));
    return m_errors;
}
