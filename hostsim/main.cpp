// hostsim: plays access-control hosts over the host protocol. docs/hostsim.md describes the options,
// the installation file and the commands.
#include "hostsim/Installation.h"
#include "hostsim/Log.h"
#include "hostsim/Simulator.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// Exits with 0 after help or --print-sample, 2 for a bad command line or installation, 1 when
// Start throws, and otherwise with Run's result.
int main(int argc, char** argv)
{
#ifdef _WIN32
    // Answer lines end in "\n" on every platform.
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A driver that stops reading our output must not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    CLI::App app{
        "hostsim: simulates access-control hosts for Kestrane over the host protocol.\n"
        "Prints \"READY ports=P1,P2,... control=P doors=N fail=N ignore=N\" once listening, then\n"
        "answers commands (one per line, on standard input and the command port; \"help\" lists them).",
        "hostsim"};
    std::string file;
    hostsim::Options options;
    // -1 means the option was not given; only values of 0 or more are later copied into the
    // optional Options fields.
    int port = -1;
    int controlPort = -1;
    long long doorDelay = -1;
    // Seeded from the Options default so that the help text shows 10000.
    long long stallTimeout = options.stallTimeout.count();
    bool noStdin = false;
    bool printSample = false;
    bool quiet = false;
    auto* fileOption = app.add_option("-f,--file", file,
                                      "Installation file (JSON); without it the built-in sample of 3 hosts")
                           ->check(CLI::ExistingFile);
    hostsim::Shape shape;
    shape.controllers = 5;
    shape.doors = 8;
    // --hosts cannot be combined with --file, and the shape options below are accepted only
    // together with --hosts.
    auto* hostsOption =
        app.add_option(
               "--hosts", shape.hosts,
               "Generate this many alike hosts instead of the sample (HOSTS x CONTROLLERS x DOORS doors)")
            ->check(CLI::Range(1, 1000))
            ->excludes(fileOption);
    app.add_option("--controllers", shape.controllers, "Controllers of each generated host")
        ->check(CLI::Range(1, 100000))
        ->needs(hostsOption)
        ->capture_default_str();
    app.add_option("--doors", shape.doors, "Doors of each generated controller")
        ->check(CLI::Range(1, 100000))
        ->needs(hostsOption)
        ->capture_default_str();
    app.add_option("--fail", shape.failPercent,
                   "Percent of the generated doors that fail the emergency requests (report their old mode)")
        ->check(CLI::Range(0.0, 100.0))
        ->needs(hostsOption);
    app.add_option("--ignore", shape.ignorePercent,
                   "Percent of the generated doors that ignore the emergency requests (report nothing)")
        ->check(CLI::Range(0.0, 100.0))
        ->needs(hostsOption);
    app.add_option("--seed", shape.seed, "Chooses which generated doors fail or ignore")
        ->needs(hostsOption)
        ->capture_default_str();
    app.add_option("-p,--port", port,
                   "Host i (from 0) listens on port N+i; 0 gives every host an ephemeral port")
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bindAddress, "Address to listen on")->capture_default_str();
    app.add_option("--control-port", controlPort,
                   "Also take commands on this loopback TCP port (0: ephemeral)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--door-delay", doorDelay, "Switching delay of every door in ms, overriding the file")
        ->check(CLI::Range(0LL, 3600000LL));
    app.add_option("--stall-timeout", stallTimeout,
                   "Drop a client silent this many ms in the middle of a frame")
        ->check(CLI::Range(1LL, 3600000LL))
        ->capture_default_str();
    app.add_flag("--no-stdin", noStdin, "Take no commands from standard input");
    app.add_flag("--exit-on-eof", options.exitOnEof, "Quit when standard input closes");
    app.add_flag("--print-sample", printSample,
                 "Print the built-in sample installation (or the generated one) as JSON and exit");
    app.add_flag("-q,--quiet", quiet, "No log on standard error");
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        // app.exit prints the help or the error; help exits with 0 and every other parse error
        // with 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    hostsim::SetQuiet(quiet);

    hostsim::Installation installation;
    try
    {
        // A given --hosts wins; without it, an empty file name selects the built-in sample.
        if (*hostsOption)
            installation = hostsim::GenerateInstallation(shape);
        else
            installation = file.empty() ? hostsim::SampleInstallation() : hostsim::LoadInstallation(file);
    }
    catch (const hostsim::InstallationError& e)
    {
        if (*hostsOption)
            std::fprintf(stderr, "hostsim: cannot generate that installation: %s\n", e.what());
        else
            std::fprintf(stderr, "hostsim: bad installation file %s: %s\n", file.c_str(), e.what());
        return 2;
    }
    if (printSample)
    {
        // Prints whichever installation was built, so a loaded file is printed back as well.
        std::cout << hostsim::ToJson(installation);
        return 0;
    }

    // The Range checks above keep these values within the target types, so the casts cannot
    // truncate.
    if (port >= 0)
        options.firstPort = static_cast<std::uint16_t>(port);
    if (controlPort >= 0)
        options.controlPort = static_cast<std::uint16_t>(controlPort);
    if (doorDelay >= 0)
        options.doorDelayMs = static_cast<std::uint32_t>(doorDelay);
    options.stallTimeout = std::chrono::milliseconds(stallTimeout);
    options.readStdin = !noStdin;

    int code = 1;
    {
        // The inner scope destroys the simulator, detaching the stdin thread, before the process
        // ends.
        hostsim::Simulator simulator(std::move(installation), options);
        try
        {
            simulator.Start();
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "hostsim: %s\n", e.what());
            return 1;
        }
        code = simulator.Run();
    }
    // _Exit skips stdio flushing, so the remaining output is flushed first.
    std::fflush(stdout);
    // The thread reading standard input may still be blocked in a read: end without waiting for it.
    std::_Exit(code);
}
