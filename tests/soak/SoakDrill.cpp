// The soak drill: the main dialog with the real client control against 50 simulated hosts whose faults
// are driven at random from a seed, with "Lock Down" and "Force Unlock" pressed at random moments.
// When the faults stop it checks that every host is connected again within two keep-alive periods, the
// tree holds exactly the simulator's devices, the bar shows exactly the simulator's share, resources
// are back near where they were after the first full report, and the host list file is unchanged.
//
//   soak_drill.exe [--seconds N] [--seed S] [--speed K] [--hosts N] [--controllers N] [--doors N] [--verbose]
//
// --speed K runs the dialog's clock (its tick count, connect pass and keep-alive pass) K times faster
// than real time, so that a short run sees many keep-alive periods; the simulator, the control and the
// network keep real time. It prints the seed first, so a failure can be replayed with --seed.
#include "res/resource.h"
#include "shell/Seams.h"
#include "tests/soak/FaultPlan.h"
#include "tests/soak/ProcessFigures.h"
#include "tests/soak/SimulatorDevices.h"
#include "tests/support/ControlFile.h"
#include "tests/support/HostsimProcess.h"
#include "tests/support/ScratchAppFolder.h"
#include "ui/VOZadoraTestDlg.h"

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Options
{
    unsigned seconds = 60;
    uint32_t seed = 0;
    unsigned speed = 1;
    int hosts = 50;
    int controllers = 3;
    int doors = 4;
    bool verbose = false; // every step as it is taken
};

// The bounds of "back where they were": what the heap may keep after an hour of churn, and a few
// handles and objects that the system may cache.
constexpr SIZE_T kPrivateBytesSlack = 4 * 1024 * 1024;
constexpr DWORD kHandleSlack = 16;
constexpr DWORD kGuiObjectSlack = 8;

void Say(const std::string& line)
{
    static const ULONGLONG start = ::GetTickCount64();
    std::printf("soak: %6.1f s  %s\n", static_cast<double>(::GetTickCount64() - start) / 1000.0,
                line.c_str());
    std::fflush(stdout);
}

std::vector<uint8_t> FileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Drill
{
public:
    explicit Drill(const Options& options)
        : m_options(options), m_plan(options.seed, options.hosts, options.controllers, options.doors)
    {
    }

    int Run();

private:
    // Drill time: real time times the speed.
    uint64_t Now() const { return (::GetTickCount64() - m_startReal) * m_options.speed; }
    static DWORD FastTicks() { return s_drill->m_tickBase + static_cast<DWORD>(s_drill->Now()); }

    bool StartSimulator();
    std::string Command(const std::string& line);
    // Pumps messages for `realMs`, running the dialog's timers at drill speed and the due restorations.
    void Pump(DWORD realMs);
    // Pumps until the condition holds or `realMs` passed; the condition's last answer.
    template <typename Done> bool PumpUntil(Done done, DWORD realMs);
    void Press(UINT button);
    void Restart();

    bool AllConnected() const;
    int ConnectedCount() const;
    SimDevices Devices() { return ParseSimDevices(Command("devices *"), m_options.hosts); }
    bool TreeMatches(const SimDevices& devices) const;
    bool BarMatches(const SimDevices& devices) const;

    static inline Drill* s_drill = nullptr;
    Options m_options;
    FaultPlan m_plan;
    uint64_t m_startReal = ::GetTickCount64();
    DWORD m_tickBase = 1000;
    uint64_t m_nextConnect = 0;
    uint64_t m_nextKeepAlive = CVOZadoraTestDlg::kKeepAliveIntervalMs;
    bool m_bRestoring = true; // restorations run as they fall due
    LONG m_basePort = 0;
    std::wstring m_simArgs;
    std::unique_ptr<HostsimProcess> m_sim;
    std::unique_ptr<CVOZadoraTestDlg> m_dlg;
    int m_restarts = 0;
};

bool Drill::StartSimulator()
{
    m_sim.reset();
    m_sim = std::make_unique<HostsimProcess>(m_simArgs, m_basePort);
    return m_sim->ports().size() == static_cast<size_t>(m_options.hosts);
}

std::string Drill::Command(const std::string& line)
{
    return m_sim ? m_sim->Command(line) : std::string();
}

void Drill::Pump(DWORD realMs)
{
    const ULONGLONG end = ::GetTickCount64() + realMs;
    for (;;)
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (m_options.speed > 1 && m_dlg)
        {
            // What the dialog's own timers do, at drill speed: each pass counts from the end of the last.
            if (Now() >= m_nextConnect)
            {
                m_dlg->ConnectAllHosts();
                m_nextConnect = Now() + CVOZadoraTestDlg::kConnectIntervalMs;
            }
            if (Now() >= m_nextKeepAlive)
            {
                m_dlg->KeepAlivePass();
                m_nextKeepAlive = Now() + CVOZadoraTestDlg::kKeepAliveIntervalMs;
            }
        }
        if (m_bRestoring)
            for (const std::string& line : m_plan.Due(Now()))
                Command(line);
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                                    QS_ALLINPUT);
    }
}

template <typename Done> bool Drill::PumpUntil(Done done, DWORD realMs)
{
    const ULONGLONG end = ::GetTickCount64() + realMs;
    while (!done())
    {
        if (::GetTickCount64() >= end)
            return false;
        Pump(50);
    }
    return true;
}

void Drill::Press(UINT button)
{
    // What a click on the button sends its dialog.
    m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_dlg->m_hWnd, button)));
}

void Drill::Restart()
{
    Command("die");
    if (m_sim)
        m_sim->WaitExit();
    m_plan.ForgetRestorations();
    // The ports were just given up; the new simulator may need a moment to have them again.
    for (int attempt = 0; attempt < 20 && !StartSimulator(); ++attempt)
        Pump(250);
    ++m_restarts;
}

int Drill::ConnectedCount() const
{
    int connected = 0;
    for (const auto& [id, host] : m_dlg->m_mapHosts)
        connected += host->m_bConnected ? 1 : 0;
    return connected;
}

bool Drill::AllConnected() const
{
    return ConnectedCount() == m_options.hosts;
}

bool Drill::TreeMatches(const SimDevices& devices) const
{
    const std::set<std::wstring> expected = devices.TreePaths();
    return devices.valid && ShownTreePaths(m_dlg->m_tree.m_hWnd) == expected &&
           m_dlg->m_tree.GetCount() == expected.size();
}

bool Drill::BarMatches(const SimDevices& devices) const
{
    int lower = 0, upper = 0;
    m_dlg->m_progress.GetRange(lower, upper);
    return devices.valid && upper == static_cast<int>(devices.doors.size()) &&
           m_dlg->m_progress.GetPos() == devices.DoorsDone(m_dlg->m_nEmergencyMode);
}

int Drill::Run()
{
    s_drill = this;
    bool ok = true;
    const auto check = [&](bool passed, const std::string& what)
    {
        Say(std::string(passed ? "ok   " : "FAIL ") + what);
        ok = ok && passed;
    };

    // 50 ports in a row, below the ephemeral range that the client's own sockets come from.
    std::mt19937 ports(static_cast<uint32_t>(::GetTickCount64() ^ ::GetCurrentProcessId()));
    m_simArgs = L"--hosts " + std::to_wstring(m_options.hosts) + L" --controllers " +
                std::to_wstring(m_options.controllers) + L" --doors " + std::to_wstring(m_options.doors) +
                L" --fail 5 --door-delay 5 --stall-timeout 5000 --seed " + std::to_wstring(m_options.seed);
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        m_basePort = std::uniform_int_distribution<LONG>(20000, 30000)(ports);
        if (StartSimulator())
            break;
    }
    if (!m_sim || m_sim->ports().empty())
    {
        Say("FAIL the simulator did not start");
        return 1;
    }
    Say("simulator: " + std::to_string(m_options.hosts) + " hosts on ports " + std::to_string(m_basePort) +
        "-" + std::to_string(m_basePort + m_options.hosts - 1) + ", " +
        std::to_string(m_sim->ReadyCount("doors")) + " doors");

    // The host list the dialog reads at start: the hosts as they name themselves, so that their names
    // coming back from the hosts change nothing.
    ScratchAppFolder folder;
    const std::wstring hostList = folder.File(kHostListFileName);
    std::vector<HostListRecord> records;
    for (int i = 1; i <= m_options.hosts; ++i)
        records.push_back({i, u"Host " + std::u16string(std::to_wstring(i).begin(), std::to_wstring(i).end()),
                           u"operator", u"operator", u"127.0.0.1", static_cast<int32_t>(m_basePort + i - 1)});
    CHostListFile(hostList).Write(records);
    const std::vector<uint8_t> listBytes = FileBytes(hostList);

    if (m_options.speed > 1)
        g_pfnTickCount = &FastTicks;
    HMODULE ocx = ::LoadLibraryW((TestExecutableFolder() + L"VoZadora.ocx").c_str());
    m_dlg = std::make_unique<CVOZadoraTestDlg>();
    m_dlg->m_clientHost.SetControlFactory([ocx] { return CreateControlFromFile(ocx); });
    if (!ocx || !m_dlg->Create())
    {
        Say("FAIL the main dialog could not be created");
        return 1;
    }
    if (m_options.speed > 1)
    {
        m_dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer);
        m_dlg->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer);
    }
    m_dlg->ShowWindow(SW_SHOW);

    // The first full report: every host connected and every door known.
    const long doors = m_sim->ReadyCount("doors");
    const bool reported =
        PumpUntil([&] { return AllConnected() && m_dlg->m_mapHosts.Tally().m_nDoors == doors; }, 60000);
    check(reported, "first full report: " + std::to_string(ConnectedCount()) + " hosts connected, " +
                        std::to_string(m_dlg->m_mapHosts.Tally().m_nDoors) + " of " + std::to_string(doors) +
                        " doors");
    if (!reported)
        return 1;
    Pump(1000);
    const ProcessFigures baseline = ProcessFigures::Now();
    Say("after the first full report: " + baseline.Describe());

    // Faults.
    const uint64_t faultsEnd = Now() + uint64_t{m_options.seconds} * 1000 * m_options.speed;
    UINT lastButton = IDC_LOCK_DOWN;
    int steps = 0;
    while (Now() < faultsEnd)
    {
        const uint64_t due = Now() + m_plan.NextGap();
        while (Now() < due && Now() < faultsEnd)
            Pump(20);
        const FaultPlan::Step step = m_plan.Next(Now());
        ++steps;
        if (m_options.verbose)
            Say("at " + std::to_string(Now()) + " ms: " +
                (step.kind == FaultPlan::Kind::Command ? step.command
                                                       : std::to_string(static_cast<int>(step.kind))));
        switch (step.kind)
        {
        case FaultPlan::Kind::Command:
            Command(step.command);
            break;
        case FaultPlan::Kind::LockDown:
            Press(lastButton = IDC_LOCK_DOWN);
            break;
        case FaultPlan::Kind::ForceUnlock:
            Press(lastButton = IDC_FORCE_UNLOCK);
            break;
        case FaultPlan::Kind::Restart:
            Restart();
            break;
        }
        if (!m_sim || m_sim->ports().empty())
        {
            Say("FAIL the simulator did not come back after a restart");
            return 1;
        }
    }
    std::string counts;
    for (const auto& [name, count] : m_plan.Counts())
        counts += (counts.empty() ? "" : ", ") + name + " " + std::to_string(count);
    Say(std::to_string(steps) + " steps (" + counts + ")");

    // The faults stop: every lasting one ends now.
    m_bRestoring = false;
    m_plan.ForgetRestorations();
    const uint64_t stopped = Now();
    for (const std::string& line : FaultPlan::RestoreAll())
        if (Command(line) != "OK")
            PumpUntil([&] { return Command(line) == "OK"; }, 10000);

    // Every host back, and the tree as the simulator has it, within two keep-alive periods.
    const uint64_t limit = 2 * CVOZadoraTestDlg::kAliveLimitMs;
    const DWORD limitReal = static_cast<DWORD>(limit / m_options.speed) + 5000;
    SimDevices devices;
    std::optional<uint64_t> connectedAfter;
    const bool recovered = PumpUntil(
        [&]
        {
            if (!AllConnected())
                return false;
            if (!connectedAfter)
                connectedAfter = Now() - stopped;
            devices = Devices();
            return TreeMatches(devices);
        },
        limitReal);
    const uint64_t recoveredAfter = Now() - stopped;
    check(::IsWindow(m_dlg->m_hWnd) && m_sim->Command("hosts").rfind("OK", 0) == 0,
          "the dialog and the simulator are alive");
    check(connectedAfter && *connectedAfter <= limit,
          "every host connected again " +
              (connectedAfter ? std::to_string(*connectedAfter) + " ms" : std::string("never")) +
              " after the faults stopped (" + std::to_string(ConnectedCount()) + " of " +
              std::to_string(m_options.hosts) + " now; limit " + std::to_string(limit) + " ms)");
    check(recovered && recoveredAfter <= limit + 5000 * m_options.speed,
          "the tree holds exactly the simulator's " + std::to_string(devices.controllers.size()) +
              " controllers and " + std::to_string(devices.doors.size()) + " doors, " +
              std::to_string(recoveredAfter) + " ms after the faults stopped");

    // Still so one keep-alive period later: no host was connected only in name.
    Pump(static_cast<DWORD>(CVOZadoraTestDlg::kAliveLimitMs / m_options.speed));
    devices = Devices();
    check(AllConnected() && TreeMatches(devices),
          "still every host connected and the tree exact one keep-alive "
          "period later");

    // The bar is recounted by the hosts' work-mode reports: one more press of the last button, and it
    // must come to the simulator's share once the hosts have switched.
    Press(lastButton);
    const bool barRight = PumpUntil(
        [&]
        {
            devices = Devices();
            return BarMatches(devices);
        },
        10000);
    int lower = 0, upper = 0;
    m_dlg->m_progress.GetRange(lower, upper);
    check(barRight, std::string("the bar after ") +
                        (lastButton == IDC_LOCK_DOWN ? "Lock Down" : "Force Unlock") + " shows " +
                        std::to_string(m_dlg->m_progress.GetPos()) + " of " + std::to_string(upper) +
                        "; the simulator has " + std::to_string(devices.DoorsDone(m_dlg->m_nEmergencyMode)) +
                        " of " + std::to_string(devices.doors.size()));

    Pump(1000);
    const ProcessFigures end = ProcessFigures::Now();
    Say("at the end: " + end.Describe());
    check(end.Within(baseline, kPrivateBytesSlack, kHandleSlack, kGuiObjectSlack),
          "resources back within bounds: " +
              end.Compare(baseline, kPrivateBytesSlack, kHandleSlack, kGuiObjectSlack));

    check(FileBytes(hostList) == listBytes,
          "the host list file is unchanged (" + std::to_string(listBytes.size()) + " bytes)");
    m_dlg.reset(); // the dialog writes the list as it ends
    check(FileBytes(hostList) == listBytes,
          "the host list file is unchanged after the dialog wrote it at its end");
    g_pfnTickCount = &SystemTickCount;
    m_sim.reset();
    ::FreeLibrary(ocx);

    Say(std::string(ok ? "PASS" : "FAIL") + " seed " + std::to_string(m_options.seed) + ", " +
        std::to_string(m_options.seconds) + " s of faults at speed " + std::to_string(m_options.speed) +
        ", " + std::to_string(m_restarts) + " simulator restarts");
    return ok ? 0 : 1;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring name = argv[i];
        if (name == L"--verbose")
        {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(argv[++i], &end, 10);
        if (*end != L'\0')
            return false;
        if (name == L"--seconds")
            options.seconds = value;
        else if (name == L"--seed")
            options.seed = static_cast<uint32_t>(value);
        else if (name == L"--speed" && value >= 1)
            options.speed = value;
        else if (name == L"--hosts" && value >= 1 && value <= 1000)
            options.hosts = static_cast<int>(value);
        else if (name == L"--controllers" && value >= 1 && value <= 100)
            options.controllers = static_cast<int>(value);
        else if (name == L"--doors" && value >= 1 && value <= 100)
            options.doors = static_cast<int>(value);
        else
            return false;
    }
    return true;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    options.seed = static_cast<uint32_t>(::GetTickCount64() ^ (::GetCurrentProcessId() << 16));
    if (!ParseOptions(argc, argv, options))
    {
        std::printf("usage: soak_drill [--seconds N] [--seed S] [--speed K] [--hosts N] [--controllers N] "
                    "[--doors N] [--verbose]\n");
        return 2;
    }
    Say("seed " + std::to_string(options.seed) + ", " + std::to_string(options.seconds) +
        " s of faults, speed " + std::to_string(options.speed) + ", " + std::to_string(options.hosts) +
        " hosts");
    if (FAILED(::CoInitialize(nullptr)))
        return 1;
    int rc = 1;
    {
        Drill drill(options);
        rc = drill.Run();
    }
    ::CoUninitialize();
    return rc;
}
