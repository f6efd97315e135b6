// Warm start to the tray: Kestrane.exe started as the operator starts it, with a host list of the
// simulator's sample installation, timed from CreateProcess to
//   frame   - the hidden frame window, whose creation adds the tray icon;
//   icon    - the shell holding the icon (a modification of it from here succeeds);
//   dialog  - the main dialog shown;
//   hosts   - every host of the sample connected: Kestrane logs in the moment a link connects, so
//             each host has received its login (the simulator answers "wait" on its command port).
// Then the frame is closed as a second "/uninstall" process closes it, and the next run starts.
// The first start is a warm-up and not counted; the wineserver runs already.
//
// bench/tray_start.sh starts the native simulator and runs this under Wine (README, Benchmarks):
//   tray_start.exe --ports P1,P2,P3 --control P [--runs 5]
// It copies Kestrane.exe, VoZadora.ocx and the string table from beside itself into a temporary
// folder, writes the host list there, and deletes the folder at the end.
#include <winsock2.h> // before <windows.h>, which the others include

#include "bench/scale/Shape.h"
#include "model/HostListFile.h"
#include "tests/support/TestFolder.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const wchar_t kFrameTitle[] = L"KestraneMainFrame";
const UINT kTrayNotify = 0x0FB9;
const UINT kTrayIconId = 1;
const DWORD kStepTimeoutMs = 15000;

struct Times
{
    double frame = -1, icon = -1, dialog = -1, hosts = -1; // seconds; negative: not reached
};

std::vector<LONG> ParsePorts(const std::wstring& text)
{
    std::vector<LONG> ports;
    for (const wchar_t* c = text.c_str(); *c;)
    {
        wchar_t* end = nullptr;
        ports.push_back(std::wcstol(c, &end, 10));
        if (end == c)
            return {};
        c = *end == L',' ? end + 1 : end;
    }
    return ports;
}

// The simulator's command port: one command a line, one answer line each.
class Commands
{
public:
    explicit Commands(LONG port)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = ::htons(static_cast<u_short>(port));
        to.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        if (m_socket != INVALID_SOCKET &&
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        {
            ::closesocket(m_socket);
            m_socket = INVALID_SOCKET;
        }
    }
    ~Commands()
    {
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
        ::WSACleanup();
    }
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    bool ok() const { return m_socket != INVALID_SOCKET; }
    bool Send(const std::string& lines)
    {
        return ::send(m_socket, lines.data(), static_cast<int>(lines.size()), 0) ==
               static_cast<int>(lines.size());
    }
    // The next answer line, or empty when the connection ended.
    std::string ReadLine()
    {
        for (;;)
        {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos)
            {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const int n = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_buffer;
};

struct WindowOf
{
    DWORD process;
    HWND frame;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    auto& search = *reinterpret_cast<WindowOf*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search.process || window == search.frame || !::IsWindowVisible(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

// A visible top-level window of the process other than its frame: the main dialog.
HWND ShownDialog(DWORD process, HWND frame)
{
    WindowOf search{process, frame};
    ::EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FrameOf(DWORD process)
{
    for (HWND window = ::FindWindowExW(nullptr, nullptr, nullptr, kFrameTitle); window;
         window = ::FindWindowExW(nullptr, window, nullptr, kFrameTitle))
    {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == process)
            return window;
    }
    return nullptr;
}

// Only an icon the shell holds can be modified; the modification changes nothing.
bool ShellHasIcon(HWND frame)
{
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof record;
    record.hWnd = frame;
    record.uID = kTrayIconId;
    record.uFlags = NIF_MESSAGE;
    record.uCallbackMessage = kTrayNotify;
    return ::Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

void Close(const PROCESS_INFORMATION& process, HWND frame)
{
    if (frame)
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
    if (!frame || ::WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
    {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

Times StartOnce(const std::wstring& exe, Commands& commands, size_t hosts)
{
    Times times;
    commands.Send("received * clear\n");
    commands.ReadLine();
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = Now();
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return times;
    HWND frame = nullptr;
    const double end = start + kStepTimeoutMs / 1000.0;
    while ((times.icon < 0 || times.dialog < 0) && Now() < end)
    {
        if (!frame && (frame = FrameOf(process.dwProcessId)))
            times.frame = Now() - start;
        if (frame && times.icon < 0 && ShellHasIcon(frame))
            times.icon = Now() - start;
        if (frame && times.dialog < 0 && ShownDialog(process.dwProcessId, frame))
            times.dialog = Now() - start;
        ::Sleep(1);
    }
    // The simulator answers each wait once its host has the login; the last answer is the time.
    std::string waits;
    for (size_t h = 1; h <= hosts; ++h)
        waits +=
            "wait " + std::to_string(h) + " REMOTEMONITOR_LOGIN 1 " + std::to_string(kStepTimeoutMs) + "\n";
    commands.Send(waits);
    bool all = true;
    for (size_t h = 1; h <= hosts; ++h)
        all = commands.ReadLine().rfind("OK", 0) == 0 && all;
    if (all)
        times.hosts = Now() - start;
    Close(process, frame);
    return times;
}

bool CopyBeside(const std::wstring& from, const std::wstring& to, const wchar_t* name)
{
    return ::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE) != FALSE;
}

void DeleteFolder(const std::wstring& folder)
{
    for (const wchar_t* name : {L"Kestrane.exe", L"VoZadora.ocx", L"BrevantKestrane.StringTable",
                                L"BrevantKestraneHosts", L"BrevantKestraneHosts.new"})
        ::DeleteFileW((folder + name).c_str());
    ::RemoveDirectoryW(folder.c_str());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty() || values.front() < 0)
        return -1;
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRow(const char* name, const Times& t)
{
    std::printf("%-8s %8.3f %8.3f %8.3f %8.3f\n", name, t.frame, t.icon, t.dialog, t.hosts);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<LONG> ports;
    LONG control = 0;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::wstring option = argv[i];
        if (option == L"--ports")
            ports = ParsePorts(argv[i + 1]);
        else if (option == L"--control")
            control = _wtoi(argv[i + 1]);
        else if (option == L"--runs")
            runs = _wtoi(argv[i + 1]);
        else
        {
            std::fwprintf(stderr, L"unknown option %ls\n", option.c_str());
            return 2;
        }
    }
    if (ports.empty() || control <= 0 || runs < 1)
    {
        std::fprintf(stderr, "usage: tray_start.exe --ports P1,P2,... --control P [--runs 5]\n");
        return 2;
    }
    Commands commands(control);
    if (!commands.ok())
    {
        std::fprintf(stderr, "cannot reach the simulator's command port %ld\n", static_cast<long>(control));
        return 1;
    }

    wchar_t temp[MAX_PATH]{};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"kestrane-tray-start-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring here = TestExecutableFolder();
    std::vector<HostListRecord> records;
    for (size_t i = 0; i < ports.size(); ++i)
    {
        const std::wstring name = L"Host " + std::to_wstring(i + 1);
        records.push_back({static_cast<int32_t>(i + 1), std::u16string(name.begin(), name.end()), u"operator",
                           u"operator", u"127.0.0.1", static_cast<int32_t>(ports[i])});
    }
    CHostListFile list(folder + L"BrevantKestraneHosts");
    if (!CopyBeside(here, folder, L"Kestrane.exe") || !CopyBeside(here, folder, L"VoZadora.ocx") ||
        !CopyBeside(here, folder, L"BrevantKestrane.StringTable") || !list.Write(records))
    {
        std::fprintf(stderr, "cannot prepare the folder for Kestrane\n");
        DeleteFolder(folder);
        return 1;
    }

    const std::wstring exe = folder + L"Kestrane.exe";
    std::printf("Kestrane.exe with %zu hosts of the sample; seconds from CreateProcess to:\n", ports.size());
    std::printf("%-8s %8s %8s %8s %8s\n", "run", "frame", "icon", "dialog", "hosts");
    std::fflush(stdout);
    PrintRow("warm-up", StartOnce(exe, commands, ports.size()));
    std::vector<double> frame, icon, dialog, hosts;
    for (int r = 0; r < runs; ++r)
    {
        const Times t = StartOnce(exe, commands, ports.size());
        PrintRow(std::to_string(r + 1).c_str(), t);
        std::fflush(stdout);
        frame.push_back(t.frame);
        icon.push_back(t.icon);
        dialog.push_back(t.dialog);
        hosts.push_back(t.hosts);
    }
    PrintRow("median", {Median(frame), Median(icon), Median(dialog), Median(hosts)});
    std::printf("(negative: not reached within %lu s)\n", kStepTimeoutMs / 1000);
    DeleteFolder(folder);
    return 0;
}
