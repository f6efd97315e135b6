// Kestrane at scale, side by side with what it cannot go below, all in one run:
//   Kestrane  - the real main dialog with the real VoZadora.ocx against the simulator's hosts, shown
//               on the screen and driven by the application's message loop;
//   sink      - the same control receiving the same messages from a fresh simulator of the same size
//               into a sink that only counts them;
//   required  - the calls Kestrane must make per report, made alone: the named mutexes, the tree
//               view's inserts and image changes, the progress bar's position (bench/scale/RequiredCalls.h).
// Phases: start (dialog created to every host connected and every door in the tree) and lock-down
// (the emergency action to the last door reported). Kestrane's own time is what it takes beyond
// sink + required; the goal is at most 1.5 x that sum. Also: the longest time the dialog took to
// answer a WM_NULL sent every 10 ms from another thread, and memory per door.
//
// bench/monitor_scale.sh runs it under Wine against the optimised native simulator (README,
// Benchmarks):
//   monitor_scale.exe [--hosts 200] [--controllers 50] [--doors 10] [--runs 1] [--ports P1,P2,...]
//                     [--kestrane-only 1] (no baselines: for a profile)
// Without --ports it starts hostsim.exe under Wine itself, which is good for small sizes only.
#include "bench/scale/KestraneRun.h"
#include "bench/scale/Memory.h"
#include "bench/scale/RequiredCalls.h"
#include "bench/scale/SinkClient.h"
#include "bench/scale/Simulator.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const DWORD kPhaseTimeoutMs = 15 * 60 * 1000;
// Doors whose image is set item by item to time TVM_SETITEM (milliseconds each under Wine).
const size_t kSetItemSample = 500;

struct Run
{
    PhaseResult kestraneStart, kestraneLockDown;
    double sinkStart = -1, sinkLockDown = -1;
    RequiredTimes requiredStart, requiredLockDown, requiredBySetItem;
    double stop = -1;
    HeapUse own;
    int64_t privateGrowth = 0;
    double treeBytesPerItem = 0;
};

double Ratio(double kestrane, double sink, const RequiredTimes& required)
{
    return kestrane > 0 && sink > 0 ? kestrane / (sink + required.total) : -1;
}

void PrintPhase(const char* name, const PhaseResult& k, double sink, const RequiredTimes& required)
{
    std::printf("%-10s %9.3f %9.3f %9.3f (%6.3f mutex %6.3f tree) %9.3f %7.2f %10.1f %5ld/%ld\n", name,
                k.seconds, sink, required.total, required.mutexes, required.tree, sink + required.total,
                Ratio(k.seconds, sink, required), k.longestAnswerMs, k.late, k.probes);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return -1;
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintSpread(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %8.3f  min %8.3f  max %8.3f\n", name, Median(values), values.front(),
                values.back());
}

std::string Affinity()
{
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return "unknown";
    char text[96];
    std::snprintf(text, sizeof text, "process CPUs %#lx of %#lx (%s)", static_cast<unsigned long>(process),
                  static_cast<unsigned long>(system), process == system ? "not pinned" : "pinned");
    return text;
}

// One simulator serves every run: Kestrane's lock-down leaves the doors locked down, the baseline's
// force-unlock leaves them unlocked again, so each run's lock-down changes every door's image.
Run RunOnce(HMODULE ocx, const Simulator& hosts, const Shape& shape, bool kestraneOnly)
{
    Run run;
    {
        KestraneRun kestrane(ocx, shape, hosts.ports());
        run.kestraneStart = kestrane.Start(kPhaseTimeoutMs);
        run.own = kestrane.OwnGrowth();
        run.privateGrowth = kestrane.PrivateGrowth();
        if (run.kestraneStart.seconds >= 0)
            run.kestraneLockDown = kestrane.LockDown(kPhaseTimeoutMs);
        const SIZE tree = kestrane.TreeSize();
        run.stop = kestrane.Stop();
        if (kestraneOnly)
            return run;

        RequiredCalls required(shape, tree);
        if (required.ok())
        {
            run.requiredStart = required.Start();
            run.requiredLockDown = required.LockDown();
            run.requiredBySetItem = required.LockDownBySetItem(kSetItemSample);
            run.treeBytesPerItem = required.TreeBytesPerItem();
        }
    }
    SinkClient sink(ocx);
    if (sink.ok())
    {
        run.sinkStart = sink.Start(hosts.ports(), shape.StartMessages(), kPhaseTimeoutMs);
        if (run.sinkStart >= 0)
            run.sinkLockDown = sink.Emergency(L"LOCK_DOWN", shape.Doors(), kPhaseTimeoutMs);
        if (run.sinkLockDown >= 0)
            sink.Emergency(L"FORCE_UNLOCK", shape.Doors(), kPhaseTimeoutMs);
        sink.Stop();
    }
    return run;
}

void PrintRun(const Run& run, const Shape& shape, double overhead)
{
    std::printf("%-10s %9s %9s %9s %29s %9s %7s %10s %s\n", "phase", "Kestrane", "sink", "required", "",
                "sum", "ratio", "answer ms", ">100ms/probes");
    PrintPhase("start", run.kestraneStart, run.sinkStart, run.requiredStart);
    PrintPhase("lock-down", run.kestraneLockDown, run.sinkLockDown, run.requiredLockDown);
    PrintPhase("  by item", run.kestraneLockDown, run.sinkLockDown, run.requiredBySetItem);
    std::printf(
        "(lock-down: the doors' images drawn on demand; by item: each set with TVM_SETITEM, timed on %zu "
        "doors and scaled)\n",
        run.requiredBySetItem.sampled);
    const double doors = static_cast<double>(shape.Doors());
    const double own = static_cast<double>(run.own.bytes) / doors;
    const double blocks = static_cast<double>(run.own.blocks) / doors;
    std::printf("memory per door: Kestrane's own %.0f bytes requested in %.2f blocks, %.0f with the heap's "
                "%.1f bytes a block; process %.0f (tree view %.0f per item)\n",
                own, blocks, own + blocks * overhead, overhead,
                static_cast<double>(run.privateGrowth) / doors, run.treeBytesPerItem);
    std::printf("stop (dialog destroyed with every item and record): %.3f s\n", run.stop);
    std::printf("on the monotonic clock: start %.3f-%.3f, lock-down %.3f-%.3f; longest answers from %.3f and %.3f\n",
                run.kestraneStart.from, run.kestraneStart.to, run.kestraneLockDown.from, run.kestraneLockDown.to,
                run.kestraneStart.longestAnswerAt, run.kestraneLockDown.longestAnswerAt);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Shape shape;
    int runs = 1;
    bool kestraneOnly = false; // for a profile of Kestrane alone
    std::string ports;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::wstring option = argv[i];
        const int value = _wtoi(argv[i + 1]);
        if (option == L"--hosts")
            shape.hosts = value;
        else if (option == L"--controllers")
            shape.controllers = value;
        else if (option == L"--doors")
            shape.doors = value;
        else if (option == L"--runs")
            runs = value;
        else if (option == L"--kestrane-only")
            kestraneOnly = value != 0;
        else if (option == L"--ports")
            for (const wchar_t* c = argv[i + 1]; *c; ++c)
                ports += static_cast<char>(*c);
        else
        {
            std::fwprintf(stderr, L"unknown option %ls\n", option.c_str());
            return 2;
        }
    }
    if (shape.hosts < 1 || shape.controllers < 1 || shape.doors < 1 || runs < 1)
        return 2;
    ::CoInitialize(nullptr);
    const HMODULE ocx = ::LoadLibraryW((TestExecutableFolder() + L"VoZadora.ocx").c_str());
    if (!ocx)
    {
        std::fprintf(stderr, "cannot load VoZadora.ocx beside the program\n");
        return 1;
    }
    const double overhead = HeapOverheadPerBlock();
    std::printf("%d hosts x %d controllers x %d doors = %lld doors, %lld tree items; %s\n", shape.hosts,
                shape.controllers, shape.doors, static_cast<long long>(shape.Doors()),
                static_cast<long long>(shape.TreeItems()), Affinity().c_str());
    const Simulator hosts(ports, shape);
    std::printf("simulator: %s\n", hosts.description().c_str());
    std::fflush(stdout);
    if (hosts.ports().size() != static_cast<size_t>(shape.hosts))
    {
        std::fprintf(stderr, "%zu hosts' ports, not %d\n", hosts.ports().size(), shape.hosts);
        return 1;
    }

    std::vector<Run> all;
    for (int r = 0; r < runs; ++r)
    {
        std::printf("-- run %d of %d (seconds)\n", r + 1, runs);
        all.push_back(RunOnce(ocx, hosts, shape, kestraneOnly));
        PrintRun(all.back(), shape, overhead);
        std::fflush(stdout);
    }
    if (runs > 1)
    {
        std::vector<double> start, lockDown, startAnswer, lockDownAnswer;
        for (const Run& run : all)
        {
            start.push_back(Ratio(run.kestraneStart.seconds, run.sinkStart, run.requiredStart));
            lockDown.push_back(Ratio(run.kestraneLockDown.seconds, run.sinkLockDown, run.requiredLockDown));
            startAnswer.push_back(run.kestraneStart.longestAnswerMs);
            lockDownAnswer.push_back(run.kestraneLockDown.longestAnswerMs);
        }
        std::printf("-- %d runs\n", runs);
        PrintSpread("ratio start", start);
        PrintSpread("ratio lock-down", lockDown);
        PrintSpread("longest answer ms, start", startAnswer);
        PrintSpread("longest answer ms, lock-down", lockDownAnswer);
    }
    ::CoUninitialize();
    return 0;
}
