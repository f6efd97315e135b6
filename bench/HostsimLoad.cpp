// What the host simulator itself costs at scale, so that a benchmark of the client never measures
// the simulator instead: start to the ready line, memory per door, the login reports, and the
// DOOR_WORKMODE reports after one LOCK_DOWN to every host, side by side with this program's own
// decoding of the same messages from memory and the CPU time each process used.
// Native, Linux (reads /proc):
//   build-linux/bench/hostsim_load [--hosts 200 --controllers 50 --doors 10 ...] [-- COMMAND...]
// COMMAND starts the simulator (default: the native hostsim of this tree); for the Windows one:
//   ... -- wine build-win/hostsim/hostsim.exe   (with the test prefix's WINEPREFIX, wineserver up)
// The build-linux tree has sanitizers; configure a plain Release tree for figures worth quoting.
#include "SimChild.h"

#include "protocol/Catalogue.h"
#include "protocol/Codec.h"

#include <CLI/CLI.hpp>
#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace
{

namespace names = protocol::names;
using Clock = std::chrono::steady_clock;

// Wall time on the monotonic clock since start, in fractional milliseconds; every wall figure in
// the report and the decode timing come from it.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time this benchmark process has used so far, user and system over all its threads, in
// milliseconds; callers subtract two readings taken around a phase.
double OwnCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One tally is shared by every Client. main's stop conditions compare its totals with the counts
// from the ready line. Handlers run only inside io.run_one_for on main's thread, so the counters
// are updated from a single thread.
struct Tally
{
    // Counts only login replies whose R_RESULT is 0, so a refused login never counts toward the
    // host total that ends the first phase.
    long long loginsAccepted = 0;
    long long doorParams = 0;
    long long checkAlives = 0;
    long long workModes = 0;
    // DOOR_WORKMODE reports carrying mode 6; they are counted and not printed, and no stop
    // condition uses them.
    long long lockedDown = 0;
    // Every byte received on all sockets; each phase's byte figure is the difference between two
    // readings of this total.
    long long bytes = 0;
    // Set by any failed connect, write, read or decode; RunUntil then gives up at once instead of
    // waiting for the deadline.
    bool broken = false;
};

// One client per simulated host: hello and login out, every message in counted.
class Client : public std::enable_shared_from_this<Client>
{
public:
    Client(asio::io_context& io, Tally& tally) : m_socket(io), m_tally(tally) {}

    // Each handler captures shared_from_this, which keeps the Client alive while an operation is
    // pending. Start must therefore be called on a Client owned by a shared_ptr, as main's
    // make_shared does.
    void Start(int port)
    {
        m_socket.async_connect(
            asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
            [self = shared_from_this()](const asio::error_code& error)
            {
                if (error)
                {
                    self->m_tally.broken = true;
                    return;
                }
                // Turns off Nagle coalescing, so the small login and LOCK_DOWN writes go out
                // immediately and do not add delay to the measured phases.
                self->m_socket.set_option(asio::ip::tcp::no_delay(true));
                // The hello and the login go out in one write, and reading starts right after the
                // write is queued.
                self->Send(protocol::Hello() + protocol::Encode(protocol::Message(names::kLogin)
                                                                    .SetInt("VERSION", 67306752)
                                                                    .SetText("USERNAME", "operator")
                                                                    .SetText("PASSWORD", "operator")
                                                                    .SetInt("BREVANT_TYPE", 1)));
                self->Read();
            });
    }

    // The bytes move into a shared string that the completion handler holds, because async_write
    // needs the buffer to stay valid until it completes, after the caller's string is gone.
    void Send(std::string bytes)
    {
        auto data = std::make_shared<std::string>(std::move(bytes));
        asio::async_write(m_socket, asio::buffer(*data),
                          [self = shared_from_this(), data](const asio::error_code& error, std::size_t)
                          {
                              if (error)
                                  self->m_tally.broken = true;
                          });
    }

private:
    // Only one read is outstanding at a time. OnRead re-arms it, so the chain runs until an error
    // or a decode failure stops it for this socket.
    void Read()
    {
        m_socket.async_read_some(asio::buffer(m_buffer),
                                 [self = shared_from_this()](const asio::error_code& error, std::size_t n)
                                 {
                                     if (error)
                                     {
                                         self->m_tally.broken = true;
                                         return;
                                     }
                                     self->OnRead(n);
                                 });
    }

    // The decoder belongs to this connection and keeps a partial message across reads. Each read
    // drains every complete message before the next read is issued.
    void OnRead(std::size_t n)
    {
        m_tally.bytes += static_cast<long long>(n);
        m_decoder.Feed(std::string_view(m_buffer.data(), n));
        protocol::Message m;
        protocol::Decoder::Status status;
        while ((status = m_decoder.Next(m)) == protocol::Decoder::Status::Message)
        {
            if (m.name == names::kDoorWorkMode)
            {
                ++m_tally.workModes;
                // The comparison adds 1 or 0.
                m_tally.lockedDown += m.GetInt("D_WORKMODE") == 6;
            }
            else if (m.name == names::kDoorParam)
                ++m_tally.doorParams;
            else if (m.name == names::kCheckAlive)
                ++m_tally.checkAlives;
            else if (m.name == names::kLogin)
                m_tally.loginsAccepted += m.GetInt("R_RESULT") == 0;
        }
        // Only Failed stops reading. Any other status that ends the loop falls through to the next
        // read, where the decoder can finish a partial message.
        if (status == protocol::Decoder::Status::Failed)
        {
            m_tally.broken = true;
            return;
        }
        Read();
    }

    asio::ip::tcp::socket m_socket;
    Tally& m_tally;
    protocol::Decoder m_decoder;
    // 64 KiB per client: at 200 hosts that is 200 × 65,536 bytes, which is 12.5 MiB of receive
    // buffers.
    std::array<char, 65536> m_buffer{};
};

// Runs the handlers until `done` holds; false when the links broke or the time ran out.
bool RunUntil(asio::io_context& io, const Tally& tally, const std::function<bool()>& done, int timeoutS)
{
    // The deadline is computed on each call, so every phase gets its own full timeout.
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutS);
    while (!done())
    {
        // done() is checked first, so a phase that has completed counts as a success even if a
        // link broke afterwards.
        if (tally.broken || Clock::now() > deadline)
            return false;
        // Waits at most 100 ms for a single handler, so done, broken and the deadline are
        // rechecked at least that often even when nothing arrives.
        io.run_one_for(std::chrono::milliseconds(100));
    }
    return true;
}

// This program's floor: decoding the same DOOR_WORKMODE messages from memory.
double DecodeMs(long long count)
{
    // The messages are encoded before the clock starts, so only decoding is timed. C_ID and D_ID
    // follow 50 controllers of 10 doors: for i = 523, C_ID = 52 % 50 + 1 = 3 and D_ID = 3.
    std::string bytes;
    for (long long i = 0; i < count; ++i)
        bytes += protocol::Encode(protocol::Message(names::kDoorWorkMode)
                                      .SetInt("C_ID", static_cast<std::int32_t>(i / 10 % 50 + 1))
                                      .SetInt("D_ID", static_cast<std::int32_t>(i % 10))
                                      .SetInt("D_WORKMODE", 6));
    const auto start = Clock::now();
    protocol::Decoder decoder;
    // The hello bytes go in ahead of the messages and are part of the timed work.
    decoder.Feed(protocol::Hello());
    protocol::Message m;
    long long seen = 0, locked = 0;
    // Uses 64 KiB slices, the size of a Client's buffer, so messages are split at boundaries like
    // those of socket reads; substr shortens the last slice.
    for (std::size_t at = 0; at < bytes.size(); at += 65536)
    {
        decoder.Feed(std::string_view(bytes).substr(at, 65536));
        while (decoder.Next(m) == protocol::Decoder::Status::Message)
        {
            ++seen;
            locked += m.name == names::kDoorWorkMode && m.GetInt("D_WORKMODE") == 6;
        }
    }
    const double ms = MsSince(start);
    // Returns -1 when any message was missed or was not read back as locked down, so a wrong
    // decode is never reported as a time.
    return seen == count && locked == count ? ms : -1;
}

// Appends args to the command taken by value, for example {"hostsim"} plus the shape gives the
// full argument list.
std::vector<std::string> SimCommand(std::vector<std::string> command, const std::vector<std::string>& args)
{
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"hostsim_load: what the host simulator costs at scale (start, memory, reports)",
                 "hostsim_load"};
    int hosts = 200, controllers = 50, doors = 10, doorDelay = 0, timeout = 300;
    double fail = 0, ignore = 0;
    int port = 0;
    // The default is this tree's native simulator; a positional command given after -- replaces
    // it.
    std::vector<std::string> command = {HOSTSIM_PATH};
    app.add_option("--hosts", hosts)->capture_default_str()->check(CLI::Range(1, 1000));
    app.add_option("--controllers", controllers)->capture_default_str()->check(CLI::Range(1, 100000));
    app.add_option("--doors", doors)->capture_default_str()->check(CLI::Range(1, 100000));
    app.add_option("--door-delay", doorDelay, "ms per door")->capture_default_str();
    app.add_option("--fail", fail, "percent of doors")->capture_default_str();
    app.add_option("--ignore", ignore, "percent of doors")->capture_default_str();
    app.add_option("--port", port, "first port (0: ephemeral)")->capture_default_str();
    app.add_option("--timeout", timeout, "seconds per phase")->capture_default_str();
    app.add_option("command", command, "how to start the simulator (after --)");
    CLI11_PARSE(app, argc, argv);

    // Every setting is passed as text; std::to_string gives a double six decimals, so 0 becomes
    // "0.000000". --exit-on-eof makes the simulator quit when SimChild closes its input.
    const std::vector<std::string> shape = {
        "--hosts", std::to_string(hosts), "--controllers", std::to_string(controllers),
        "--doors", std::to_string(doors), "--door-delay",  std::to_string(doorDelay),
        "--fail",  std::to_string(fail),  "--ignore",      std::to_string(ignore),
        "--port",  std::to_string(port),  "--quiet",       "--exit-on-eof"};

    // The same simulator with one door: what the process costs before any installation.
    long long baseKiB = -1;
    {
        // Scoped, so the one-door simulator's destructor ends and reaps it before the measured one
        // starts. baseKiB stays -1 if it never reports ready.
        SimChild tiny(SimCommand(command, {"--hosts", "1", "--controllers", "1", "--doors", "1", "--port",
                                           "0", "--quiet", "--exit-on-eof"}));
        if (tiny.WaitReady(60000))
            baseKiB = tiny.ResidentKiB();
    }

    // The clock starts before the spawn, so startMs includes process creation as well as the
    // simulator's own setup.
    const auto startTime = Clock::now();
    SimChild sim(SimCommand(command, shape));
    if (!sim.WaitReady(timeout * 1000))
    {
        std::fprintf(stderr, "hostsim_load: the simulator did not report ready: %s\n",
                     sim.readyLine().c_str());
        return 1;
    }
    const double startMs = MsSince(startTime);
    // CPU the simulator used from its start up to the ready line.
    const double startCpu = sim.CpuMs();
    const long long startKiB = sim.ResidentKiB();
    // These counts come from the ready line, not from the options, because the simulator itself
    // turns the fail and ignore percentages into door counts. held is the failed plus the ignored
    // doors. reporting leaves out only the ignored doors, and it is the number of DOOR_WORKMODE
    // reports that ends the lock-down.
    const long long total = sim.ReadyNumber("doors");
    const long long held = sim.ReadyNumber("fail") + sim.ReadyNumber("ignore");
    const long long reporting = total - sim.ReadyNumber("ignore");

    asio::io_context io;
    Tally tally;
    std::vector<std::shared_ptr<Client>> clients;
    double cpu0 = sim.CpuMs(), own0 = OwnCpuMs();
    auto t0 = Clock::now();
    // One client for each port named on the ready line.
    for (int p : sim.ports())
    {
        clients.push_back(std::make_shared<Client>(io, tally));
        clients.back()->Start(p);
    }
    const long long hostCount = static_cast<long long>(clients.size());
    // Phase one ends when every host has accepted a login and one DOOR_PARAM per door has arrived;
    // the counts must match exactly.
    if (!RunUntil(
            io, tally, [&] { return tally.loginsAccepted == hostCount && tally.doorParams == total; },
            timeout))
    {
        std::fprintf(stderr, "hostsim_load: reports incomplete: %lld logins, %lld of %lld DOOR_PARAM\n",
                     tally.loginsAccepted, tally.doorParams, total);
        return 1;
    }
    const double reportMs = MsSince(t0), reportCpu = sim.CpuMs() - cpu0, reportOwn = OwnCpuMs() - own0;
    const long long reportBytes = tally.bytes;
    const long long reportKiB = sim.ResidentKiB();

    // New baselines, so the lock-down figures exclude everything that happened during the login
    // phase.
    cpu0 = sim.CpuMs();
    own0 = OwnCpuMs();
    t0 = Clock::now();
    // Each host receives a single LOCK_DOWN message.
    for (auto& c : clients)
        c->Send(protocol::Encode(protocol::Message(names::kLockDown)));
    // checkAlives accumulates from the first connect, so this waits for one CHECK_ALIVE per host
    // over both phases, together with a report from every door that reports.
    if (!RunUntil(
            io, tally, [&] { return tally.workModes == reporting && tally.checkAlives == hostCount; },
            timeout))
    {
        std::fprintf(stderr,
                     "hostsim_load: lock-down incomplete: %lld of %lld DOOR_WORKMODE, %lld CHECK_ALIVE\n",
                     tally.workModes, reporting, tally.checkAlives);
        return 1;
    }
    const double lockMs = MsSince(t0), lockCpu = sim.CpuMs() - cpu0, lockOwn = OwnCpuMs() - own0;
    const long long lockBytes = tally.bytes - reportBytes;
    const long long peakKiB = sim.PeakResidentKiB();
    // Runs after both network phases, so its CPU does not fall into reportOwn or lockOwn.
    const double decodeMs = DecodeMs(reporting);

    std::printf(
        "hostsim_load: %lld hosts x %d controllers x %d doors = %lld doors (%lld held back), door delay %d "
        "ms, %s ports\n",
        hostCount, controllers, doors, total, held, doorDelay, port ? "base" : "ephemeral");
    // Prints only the last word of the command, for example the executable after wine.
    std::printf("  simulator: %s\n", command.back().c_str());
    std::printf("%-44s %10s %14s %12s\n", "phase", "wall ms", "simulator CPU", "bench CPU");
    std::printf("%-44s %10.0f %14.0f %12s\n", "start to the ready line", startMs, startCpu, "-");
    std::printf("%-44s %10.0f %14.0f %12.0f   %.1f MB\n", "logins and reports (DOOR_PARAM of every door)",
                reportMs, reportCpu, reportOwn, static_cast<double>(reportBytes) / 1e6);
    std::printf("%-44s %10.0f %14.0f %12.0f   %.1f MB, %.0f msg/s\n", "LOCK_DOWN to the last DOOR_WORKMODE",
                lockMs, lockCpu, lockOwn, static_cast<double>(lockBytes) / 1e6,
                1000.0 * static_cast<double>(reporting) / lockMs);
    std::printf("%-44s %10.1f\n", "decoding the same DOOR_WORKMODE from memory", decodeMs);
    // Bytes per door are 1024 × (peak − base) KiB / doors. For example, a peak of 600,000 KiB, a
    // base of 10,000 KiB and 100,000 doors give about 6,042 bytes. The figure is 0 when there is
    // no baseline.
    std::printf(
        "memory (resident): one-door simulator %.1f MiB; this one after start %.1f MiB, after the reports "
        "%.1f MiB, peak %.1f MiB; %.0f bytes per door over the one-door run\n",
        static_cast<double>(baseKiB) / 1024, static_cast<double>(startKiB) / 1024,
        static_cast<double>(reportKiB) / 1024, static_cast<double>(peakKiB) / 1024,
        baseKiB < 0 ? 0.0 : 1024.0 * static_cast<double>(peakKiB - baseKiB) / static_cast<double>(total));
    std::printf("ratios: lock-down wall / decode from memory %.1f; simulator CPU / lock-down wall %.2f; "
                "bench CPU / lock-down wall %.2f\n",
                lockMs / decodeMs, lockCpu / lockMs, lockOwn / lockMs);
    return 0;
}
