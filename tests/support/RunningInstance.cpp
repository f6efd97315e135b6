/*
 * Helpers for tests that run the application as a separate process: a machine-wide mutex that such
 * tests take turns on, polling, and starting and awaiting processes. FindFrame accepts a window
 * with the main frame's title only when another process owns it, so a frame created inside the
 * test process is skipped. WaitForFrame polls FindFrame, and MainDialogOf then looks among all
 * top-level windows for a #32770 window owned by that frame.
 */
#include "tests/support/RunningInstance.h"
#include "shell/MainWindow.h"

MachineStateLock::MachineStateLock() : m_hMutex(::CreateMutexW(nullptr, FALSE, L"Global\\KestraneShellTests"))
{
    // An abandoned lock (a test that crashed) is ours all the same.
    ::WaitForSingleObject(m_hMutex, INFINITE);
}

MachineStateLock::~MachineStateLock()
{
    ::ReleaseMutex(m_hMutex);
    ::CloseHandle(m_hMutex);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        // The condition is tried before the deadline is checked, so even a zero timeout evaluates
        // it once. Between tries the thread sleeps 20 ms and pumps no messages.
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(20);
    }
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

KernelHandle StartProcess(const std::wstring& application, std::wstring commandLine, const wchar_t* folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // commandLine is taken by value because CreateProcessW needs a writable buffer and may change
    // it. Handles are not inherited, and only the process handle is returned.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder, &startup, &process))
        return KernelHandle();
    ::CloseHandle(process.hThread);
    return KernelHandle(process.hProcess);
}

DWORD WaitForExit(HANDLE process, DWORD timeoutMs)
{
    // Stays STILL_ACTIVE when the wait times out or fails, so the caller cannot tell those cases
    // apart by the code.
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process, &code);
    return code;
}

HWND FindFrame()
{
    for (HWND window = ::FindWindowExW(nullptr, nullptr, nullptr, kMainFrameTitle); window;
         window = ::FindWindowExW(nullptr, window, nullptr, kMainFrameTitle))
    {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        if (processId != ::GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

HWND WaitForFrame(DWORD timeoutMs)
{
    HWND frame = nullptr;
    WaitUntil([&] { return (frame = FindFrame()) != nullptr; }, timeoutMs);
    return frame;
}

namespace
{
struct OwnedDialogSearch
{
    HWND frame;
    HWND dialog;
};

BOOL CALLBACK MatchOwnedDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<OwnedDialogSearch*>(param);
    wchar_t name[16]{};
    ::GetClassNameW(window, name, 16);
    // EnumWindows stops at the first top-level window that the frame owns and whose class is
    // #32770.
    if (::GetWindow(window, GW_OWNER) != search->frame || lstrcmpW(name, L"#32770") != 0)
        return TRUE;
    search->dialog = window;
    return FALSE;
}
} // namespace

HWND MainDialogOf(HWND frame)
{
    OwnedDialogSearch search{frame, nullptr};
    ::EnumWindows(&MatchOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.dialog;
}
