// What the progress recount costs after each DOOR_WORKMODE report of a lock-down, at 1,000, 10,000
// and 100,000 doors (or the sizes given), measured side by side in one run:
//   walk   - counting door by door over every host, controller and door (CountDoorsOneByOne);
//   tally  - reading the door tally that the host map keeps up to date (what CalibrateProgress does);
// and what every recount adds to either: the named mutex taken and given back, and the bar's range and
// position set on a visible progress bar, which repaints.
// Each report first switches one more door to work mode 6 through the model, as the handler does. The
// tally is timed together with that switch, which keeps it up to date; the walk is timed alone, on a
// sample of reports spread over the whole lock-down.
// Run under Wine (a display is needed for the bar): wine recount_cost.exe [doors ...]
#include "framework/FrameWnd.h"
#include "model/HostMap.h"
#include "monitor/NamedMutex.h"
#include "ui/TextProgressCtrl.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace
{
double Now()
{
    LARGE_INTEGER t, f;
    ::QueryPerformanceCounter(&t);
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Hosts of 100 controllers with 10 doors each (fewer controllers for fewer doors).
void Build(HostMap& hosts, int doors, std::vector<CDoor*>& order)
{
    const int perHost = std::min(doors, 1000);
    for (int32_t hostId = 1, left = doors; left > 0; ++hostId, left -= perHost)
    {
        auto host = std::make_unique<CASHost>(hostId);
        for (int32_t c = 0; c * 10 < std::min(left, perHost); ++c)
        {
            auto controller = std::make_unique<CController>(c);
            for (int32_t d = 0; d < 10 && c * 10 + d < std::min(left, perHost); ++d)
                controller->AddDoor(std::make_unique<CDoor>(c, d));
            host->AddController(std::move(controller));
        }
        hosts.emplace(hostId, std::move(host));
    }
    for (const auto& [hostId, host] : hosts)
        for (const auto& [controllerId, controller] : host->m_mapControllers)
            for (const auto& [doorId, door] : controller->m_mapDoors)
                order.push_back(door.get());
}

volatile int32_t g_sink;

struct Row
{
    int doors;
    double walk, tally, mutex, bar; // seconds per report
};

Row Measure(int doors, CTextProgressCtrl& bar, CNamedMutex& mutex)
{
    HostMap hosts;
    std::vector<CDoor*> order;
    Build(hosts, doors, order);

    // The tally after every report of the lock-down, timed with the report's own update of the tally,
    // which is where keeping it costs.
    const double tallyStart = Now();
    for (CDoor* door : order)
    {
        door->SetWorkMode(6);
        g_sink = hosts.Tally().m_nDoors + hosts.Tally().m_nLockedDown;
    }
    const double tally = Now() - tallyStart;
    // The walk after about 2,000 reports spread over the same lock-down.
    for (CDoor* door : order)
        door->SetWorkMode(3);
    const size_t every = std::max<size_t>(1, order.size() / 2000);
    double walk = 0;
    size_t walks = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        order[i]->SetWorkMode(6);
        if (i % every != 0)
            continue;
        const double start = Now();
        const DoorTally counted = CountDoorsOneByOne(hosts);
        g_sink = counted.m_nDoors + counted.m_nLockedDown;
        walk += Now() - start;
        ++walks;
    }
    if (CountDoorsOneByOne(hosts) != hosts.Tally())
        std::printf("the tally and the walk differ at %d doors\n", doors);

    // What each recount adds: the mutex, and the bar's two messages (the position changes every time,
    // so the bar repaints every time).
    const int reports = 2000;
    double start = Now();
    for (int i = 1; i <= reports; ++i)
        mutex.Run([] {});
    const double mutexCost = (Now() - start) / reports;
    start = Now();
    for (int i = 1; i <= reports; ++i)
    {
        bar.SetRange32(0, reports);
        bar.SetPos(i);
    }
    const double barCost = (Now() - start) / reports;
    return {doors, walk / static_cast<double>(walks), tally / static_cast<double>(order.size()), mutexCost,
            barCost};
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<int>(std::wcstol(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    CFrameWnd frame;
    if (!frame.Create(L"recount_cost", WS_OVERLAPPEDWINDOW | WS_VISIBLE))
        return 1;
    HWND barWindow = ::CreateWindowExW(0, PROGRESS_CLASSW, L"Lock Down ", WS_CHILD | WS_VISIBLE, 10, 10, 474,
                                       34, frame.m_hWnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    CTextProgressCtrl bar;
    if (!bar.SubclassWindow(barWindow))
        return 1;
    CNamedMutex mutex(L"KestraneRecountBench");

    DWORD_PTR process = 0, system = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system);
    std::printf("recount per DOOR_WORKMODE report (process affinity mask 0x%lx of 0x%lx)\n",
                static_cast<unsigned long>(process), static_cast<unsigned long>(system));
    std::printf("%8s %12s %12s %9s | %10s %10s | %14s %14s %7s\n", "doors", "walk (us)", "tally (us)",
                "ratio", "mutex (us)", "bar (us)", "walk+both (us)", "tally+both (us)", "ratio");
    for (int doors : sizes)
    {
        const Row r = Measure(doors, bar, mutex);
        const double us = 1e6, shared = r.mutex + r.bar;
        std::printf("%8d %12.3f %12.4f %9.0f | %10.1f %10.1f | %14.1f %14.1f %7.1f\n", r.doors, r.walk * us,
                    r.tally * us, r.walk / r.tally, r.mutex * us, r.bar * us, (r.walk + shared) * us,
                    (r.tally + shared) * us, (r.walk + shared) / (r.tally + shared));
        std::fflush(stdout);
    }
    return 0;
}
