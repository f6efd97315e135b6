#include "shell/VOZadoraTestApp.h"
#include "framework/Handles.h"
#include "framework/SecurityAttributes.h"
#include "shell/AutoStart.h"
#include "shell/Relaunch.h"
#include "shell/Seams.h"
#include "shell/StartupState.h"
#include "text/StringTable.h"

#include <commctrl.h>
#include <objbase.h>

const wchar_t kInstanceMutex[] = L"Global\\Kestrane Mutex xxx xox oxo";

bool TakeInstanceMutex(HANDLE mutex, DWORD timeoutMs)
{
    const DWORD result = ::WaitForSingleObject(mutex, timeoutMs);
    if (result == WAIT_OBJECT_0)
        return true;
    if (result != WAIT_ABANDONED)
        return false;
    ::ReleaseMutex(mutex);
    return ::WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
}

namespace
{
std::wstring LongPath(const std::wstring& path)
{
    wchar_t expanded[MAX_PATH]{};
    const DWORD length = ::GetLongPathNameW(path.c_str(), expanded, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(expanded, length) : path;
}

// Whether the process runs this same executable file.
bool RunsThisExecutable(DWORD processId, const std::wstring& ownPath)
{
    KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t image[MAX_PATH]{};
    DWORD length = MAX_PATH;
    if (!process || !::QueryFullProcessImageNameW(process.get(), 0, image, &length))
        return false;
    const std::wstring theirs = LongPath(std::wstring(image, length));
    const std::wstring ours = LongPath(ownPath);
    return ::CompareStringOrdinal(theirs.c_str(), static_cast<int>(theirs.size()), ours.c_str(),
                                  static_cast<int>(ours.size()), TRUE) == CSTR_EQUAL;
}
} // namespace

HWND FindRunningInstanceFrame()
{
    const std::wstring ownPath = ExecutablePath();
    for (HWND window = ::FindWindowExW(nullptr, nullptr, nullptr, kMainFrameTitle); window;
         window = ::FindWindowExW(nullptr, window, nullptr, kMainFrameTitle))
    {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        if (RunsThisExecutable(processId, ownPath))
            return window;
    }
    return nullptr;
}

bool CloseRunningInstanceAndWait(HWND frame)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(frame, &processId);
    KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    return process && ::WaitForSingleObject(process.get(), kCloseInstanceWaitMs) == WAIT_OBJECT_0;
}

void BringRunningInstanceForward(HWND frame)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(frame, &processId);
    HWND popup = ::GetLastActivePopup(frame);
    if (popup == frame)
    {
        // None of the frame's pop-ups has been active yet (started with /minimize). The frame itself
        // must stay hidden, so ask it to show its main dialog, as a double-click on its tray icon does.
        ::AllowSetForegroundWindow(processId);
        ::PostMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
        return;
    }
    if (!::IsWindowVisible(popup))
        ::ShowWindow(popup, SW_RESTORE);
    ::SetForegroundWindow(popup);
}

BOOL RegisterClientControl()
{
    // By its full path: by name, a missing file would be looked for in the current folder and along
    // the path, and this elevated process would run whatever registration code it found there.
    const std::wstring folder = g_pfnExecutableFolder();
    if (folder.empty())
        return FALSE;
    ModuleHandle control(::LoadLibraryW((folder + L"\\VoZadora.ocx").c_str()));
    if (!control)
        return FALSE;
    using RegisterServer = HRESULT(STDAPICALLTYPE*)();
    auto registerServer =
        reinterpret_cast<RegisterServer>(::GetProcAddress(control.get(), "DllRegisterServer"));
    if (!registerServer)
        return FALSE;
    registerServer();
    return TRUE;
}

BOOL CVOZadoraTestApp::InitInstance()
{
    // Nothing is loaded from the current folder: an elevated process may be started in any folder.
    ::SetDllDirectoryW(L"");

    const std::wstring exePath = ExecutablePath();
    if (exePath.empty())
        return FALSE;
    g_strArguments = ArgumentTextFromCommandLine(::GetCommandLineW());

    // "/Service" marks the relaunched process: it goes on even without rights, so no relaunch loop.
    if (!g_pfnHasAdminRights() && !HasSwitch(g_strArguments, L"/Service"))
    {
        RunElevated(exePath.c_str(), (g_strArguments + L" /Service").c_str());
        return FALSE;
    }

    CNullDaclAttributes everyone;
    KernelHandle instanceMutex(::CreateMutexW(everyone.get(), FALSE, kInstanceMutex));
    if (!instanceMutex)
        return FALSE;
    const bool uninstall = HasSwitch(g_strArguments, L"/uninstall");
    if (!TakeInstanceMutex(instanceMutex.get(), 0))
    {
        HWND frame = FindRunningInstanceFrame();
        if (frame && !uninstall)
        {
            BringRunningInstanceForward(frame);
            return FALSE;
        }
        if (frame && !CloseRunningInstanceAndWait(frame))
            return FALSE;
        // Once the other instance has ended it is this one's turn: after an uninstall closed it, to
        // remove the autostart value that names what is about to be deleted; while it shuts down (its
        // frame already gone), to become the new instance. A holder that does not let go (another
        // session's instance, or anyone at all: the mutex is open to every account) is waited for
        // only so long.
        if (!TakeInstanceMutex(instanceMutex.get(), kInstanceMutexWaitMs))
            return FALSE;
    }
    // Owned until the process ends and never closed: the system releases it with the process.
    instanceMutex.release();

    SetAutoStart(!uninstall);
    if (uninstall)
        return FALSE;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    // The framework's own initialisation; it hosts controls without a separate switch and keeps no
    // settings in the registry.
    CWinApp::InitInstance();
    RegisterClientControl();
    // The apartment stays until the message loop has ended: the client control lives in it.
    m_bComInitialised = SUCCEEDED(::CoInitialize(nullptr));
    if (CStringTable::IsRightToLeft())
        ::SetProcessDefaultLayout(LAYOUT_RTL);
    g_bStartMinimized = HasSwitch(g_strArguments, L"/minimize");

    m_pFrame = std::make_unique<CMainWindow>();
    // Without its window the message loop would never end.
    if (!m_pFrame->m_hWnd)
        return FALSE;
    m_pMainWnd = m_pFrame.get();
    return TRUE;
}

int CVOZadoraTestApp::ExitInstance()
{
    if (m_bComInitialised)
        ::CoUninitialize();
    m_bComInitialised = false;
    return 0;
}
