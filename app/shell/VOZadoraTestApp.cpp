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

bool TakeInstanceMutex(HANDLE mutex)
{
    const DWORD result = ::WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0)
        return true;
    if (result != WAIT_ABANDONED)
        return false;
    ::ReleaseMutex(mutex);
    return ::WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
}

void HandOverToRunningInstance(bool uninstall)
{
    HWND frame = ::FindWindowW(nullptr, kMainFrameTitle);
    if (!frame)
        return;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(frame, &processId);
    if (uninstall)
    {
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
        if (process)
            ::WaitForSingleObject(process.get(), INFINITE);
        return;
    }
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

void RegisterClientControl()
{
    // By name: the library search order starts with the executable's folder.
    ModuleHandle control(::LoadLibraryW(L"VoZadora.ocx"));
    if (!control)
        return;
    using RegisterServer = HRESULT(STDAPICALLTYPE*)();
    if (auto registerServer =
            reinterpret_cast<RegisterServer>(::GetProcAddress(control.get(), "DllRegisterServer")))
        registerServer();
}

BOOL CVOZadoraTestApp::InitInstance()
{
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

    // Owned until the process ends and never closed: the system releases it with the process.
    CNullDaclAttributes everyone;
    HANDLE instanceMutex = ::CreateMutexW(everyone.get(), FALSE, kInstanceMutex);
    if (!instanceMutex)
        return FALSE;
    const bool uninstall = HasSwitch(g_strArguments, L"/uninstall");
    if (!TakeInstanceMutex(instanceMutex))
    {
        HandOverToRunningInstance(uninstall);
        ::CloseHandle(instanceMutex);
        return FALSE;
    }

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
