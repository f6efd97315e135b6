// The demo's drill against a running Kestrane.exe, from another process and only through window
// messages: waits until every host is connected and every door is in the tree, presses "Lock Down",
// waits until the bar stops moving, saves a screenshot, prints one summary line and ends Kestrane
// through its tray menu, the way that saves its host list. Exit code 0 when the bar counted exactly
// the doors that the simulator switched and Kestrane ended.
#include "DrillOptions.h"
#include "HostsimCommands.h"
#include "KestraneWindows.h"
#include "RemoteTree.h"
#include "ScreenShot.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "shell/MainWindow.h"
#include "ui/DoorTreeCtrl.h"

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, int timeoutS, DWORD pollMs = 50)
{
    const auto end = Clock::now() + std::chrono::seconds(timeoutS);
    while (!condition())
    {
        if (Clock::now() >= end)
            return false;
        ::Sleep(pollMs);
    }
    return true;
}

double SecondsSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double>(end - start).count();
}

LRESULT Ask(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &answer);
    return static_cast<LRESULT>(answer);
}

struct TreeCount
{
    int hosts = 0;
    int connected = 0;
    int doors = 0;
};

TreeCount CountTree(const RemoteTree& tree)
{
    TreeCount count;
    for (HTREEITEM host : tree.Children())
    {
        ++count.hosts;
        if (tree.Image(host) == CDoorTreeCtrl::IMAGE_HOST_CONNECTED)
            ++count.connected;
        for (HTREEITEM controller : tree.Children(host))
            count.doors += static_cast<int>(tree.Children(controller).size());
    }
    return count;
}

RECT WholeScreen()
{
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// Lets the windows paint what they just got before a picture is taken.
void Shoot(const RECT& area, const std::wstring& path)
{
    ::Sleep(400);
    if (!SaveScreenPng(area, path))
        std::fwprintf(stderr, L"drill: could not save %ls\n", path.c_str());
}

class Drill
{
public:
    explicit Drill(const DrillOptions& options) : m_options(options) {}

    int Run()
    {
        if (!FindKestrane() || !WaitUntilEverythingIsReported())
        {
            ExitThroughTray(); // what there is of the host list is saved all the same
            return 1;
        }
        Ask(m_tree, WM_VSCROLL, SB_TOP); // the first host, not the last door reported
        if (!m_options.shots.empty())
        {
            Shoot(DialogAndTray(), m_options.shots + L"\\main-window.png");
            ShowHostDialog();
            if (m_options.controlPort != 0)
                ShowDisconnectedHost();
        }
        const bool counted = LockDown();
        Shoot(WholeScreen(), m_options.screenshot);
        const bool ended = ExitThroughTray();
        return counted && ended ? 0 : 1;
    }

private:
    bool FindKestrane()
    {
        if (!WaitFor([&] { return (m_frame = FindKestraneFrame()) != nullptr; }, m_options.timeoutS))
            return Fail(L"no Kestrane is running");
        DWORD processId = 0;
        ::GetWindowThreadProcessId(m_frame, &processId);
        m_processId = processId;
        m_process.reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                          PROCESS_QUERY_INFORMATION | SYNCHRONIZE,
                                      FALSE, processId));
        if (!m_process)
            return Fail(L"cannot open Kestrane's process");
        if (!WaitFor([&] { return (m_dialog = FindWindowWithChild(m_processId, IDC_PROGRESS)) != nullptr; },
                     m_options.timeoutS))
            return Fail(L"Kestrane shows no main window");
        m_tree = ::GetDlgItem(m_dialog, IDC_DOOR_TREE);
        m_bar = ::GetDlgItem(m_dialog, IDC_PROGRESS);
        return m_tree && m_bar;
    }

    bool WaitUntilEverythingIsReported()
    {
        RemoteTree tree(m_tree, m_process.get());
        TreeCount count;
        const bool reported = WaitFor(
            [&]
            {
                count = CountTree(tree);
                return count.hosts == m_options.hosts && count.connected == m_options.hosts &&
                       count.doors == m_options.doors;
            },
            m_options.timeoutS, 200);
        if (!reported)
            std::fwprintf(stderr, L"drill: the tree shows %d of %d hosts connected and %d of %d doors\n",
                          count.connected, m_options.hosts, count.doors, m_options.doors);
        return reported;
    }

    // The host dialog as "Add host" opens it, filled in for the picture and cancelled.
    void ShowHostDialog()
    {
        ::PostMessageW(::GetDlgItem(m_dialog, IDC_ADD_HOST), BM_CLICK, 0, 0);
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = FindWindowWithChild(m_processId, IDC_HOST_PORT)) != nullptr; },
                     10))
        {
            Fail(L"the host dialog did not open");
            return;
        }
        const struct
        {
            int id;
            const wchar_t* text;
        } fields[] = {{IDC_HOST_NAME, L"South Yard"},
                      {IDC_HOST_ADDRESS, L"192.0.2.40"},
                      {IDC_HOST_PORT, L"9987"},
                      {IDC_HOST_USER, L"operator"},
                      {IDC_HOST_PASSWORD, L"operator"}};
        for (const auto& field : fields)
            Ask(::GetDlgItem(dialog, field.id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(field.text));
        Shoot(ScreenRect(dialog), m_options.shots + L"\\host-dialog.png");
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (!WaitFor([&] { return !::IsWindow(dialog); }, 10))
            Fail(L"the host dialog did not close");
    }

    // A host whose links the simulator dropped, before Kestrane connects it again: the host's picture
    // and the tray icon change, its devices stay as they were last reported.
    void ShowDisconnectedHost()
    {
        HostsimCommands sim;
        if (!sim.Connect(static_cast<unsigned short>(m_options.controlPort)))
        {
            Fail(L"the simulator's command port does not answer");
            return;
        }
        RemoteTree tree(m_tree, m_process.get());
        const auto disconnectedWithDevices = [&]
        {
            const std::vector<HTREEITEM> hosts = tree.Children();
            return hosts.size() > 1 && tree.Image(hosts[1]) == CDoorTreeCtrl::IMAGE_HOST_DISCONNECTED &&
                   !tree.Children(hosts[1]).empty();
        };
        // The next connect pass may come before the picture is taken: then once more.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (sim.Command("drop 2").rfind("OK", 0) != 0)
                break;
            if (!WaitFor(disconnectedWithDevices, 5, 10))
                continue;
            Shoot(DialogAndTray(), m_options.shots + L"\\disconnected-host.png");
            if (disconnectedWithDevices())
                break;
            WaitUntilEverythingIsReported();
        }
        WaitUntilEverythingIsReported();
    }

    // The main dialog and the lower right corner of the screen, where the tray icon is.
    RECT DialogAndTray() const
    {
        const RECT dialog = ScreenRect(m_dialog);
        const RECT screen = WholeScreen();
        return RECT{std::max(0L, dialog.left - 8), std::max(0L, dialog.top - 8), screen.right, screen.bottom};
    }

    // Presses "Lock Down" and follows the bar until it has stood still for a while; true when it
    // counted exactly the doors that the simulator switched.
    bool LockDown()
    {
        const int target = m_options.doors - m_options.held;
        const auto click = Clock::now();
        auto lastMove = click;
        int position = 0;
        ::PostMessageW(::GetDlgItem(m_dialog, IDC_LOCK_DOWN), BM_CLICK, 0, 0);
        WaitFor(
            [&]
            {
                const int now = static_cast<int>(Ask(m_bar, PBM_GETPOS));
                if (now != position)
                {
                    position = now;
                    lastMove = Clock::now();
                }
                // Doors switch one after another, some of them slowly: the bar has stopped when it
                // reached the doors that can switch, or when it has not moved for a long while.
                const double still = SecondsSince(lastMove);
                return (position == target && still >= 1.0) || still >= 5.0;
            },
            m_options.timeoutS, 20);
        const int range = static_cast<int>(Ask(m_bar, PBM_GETRANGE, FALSE, 0));
        std::wprintf(L"drill: %d hosts, %d doors, %d locked down, %d left by the simulator's faults, "
                     L"%.1f s from the click to the last report\n",
                     m_options.hosts, range, position, m_options.held, SecondsSince(click, lastMove));
        std::fflush(stdout);
        if (position == target && range == m_options.doors)
            return true;
        std::fwprintf(stderr, L"drill: the bar counts %d of %d doors; the simulator switched %d of %d\n",
                      position, range, target, m_options.doors);
        return false;
    }

    // Right-clicks the tray icon (its callback message, with the cursor where the taskbar shows
    // it) and chooses the menu's one item; true when Kestrane ended.
    bool ExitThroughTray()
    {
        if (!m_frame || !m_process)
            return false;
        if (HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr))
        {
            RECT bar{};
            ::GetWindowRect(taskbar, &bar);
            // The menu opens at the cursor. A warp may be lost while another process has the
            // foreground, so it is repeated until the cursor is there.
            const POINT icon{bar.right - 14, (bar.top + bar.bottom) / 2};
            if (!WaitFor(
                    [&]
                    {
                        ::SetCursorPos(icon.x, icon.y);
                        POINT cursor{};
                        return ::GetCursorPos(&cursor) && cursor.x == icon.x && cursor.y == icon.y;
                    },
                    2))
                Fail(L"the cursor did not move to the tray icon");
        }
        ::PostMessageW(m_frame, WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
        HWND menu = nullptr;
        if (!WaitFor([&] { return (menu = FindOpenMenu(m_processId)) != nullptr; }, 10))
            return Fail(L"the tray menu did not open");
        if (!m_options.shots.empty())
        {
            RECT area = ScreenRect(menu);
            const RECT screen = WholeScreen();
            area = RECT{area.left - 240, area.top - 60, screen.right, screen.bottom};
            Shoot(area, m_options.shots + L"\\tray-menu.png");
        }
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        if (::WaitForSingleObject(m_process.get(), 15000) != WAIT_OBJECT_0)
            return Fail(L"Kestrane did not end through its tray menu");
        return true;
    }

    static bool Fail(const wchar_t* what)
    {
        std::fwprintf(stderr, L"drill: %ls\n", what);
        return false;
    }

    const DrillOptions& m_options;
    HWND m_frame = nullptr;
    DWORD m_processId = 0;
    KernelHandle m_process;
    HWND m_dialog = nullptr;
    HWND m_tree = nullptr;
    HWND m_bar = nullptr;
};
} // namespace

int wmain(int argc, wchar_t** argv)
{
    const auto options = ReadDrillOptions(argc, argv);
    if (!options)
        return 2;
    if (FAILED(::CoInitialize(nullptr)))
        return 1;
    const int code = Drill(*options).Run();
    ::CoUninitialize();
    return code;
}
