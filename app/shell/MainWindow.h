#pragma once
// CMainWindow: the application's main window for the framework, never shown. A second process finds
// the running instance by its title; destroying it ends the application.
#include "framework/FrameWnd.h"

extern const wchar_t kMainFrameTitle[];

// The shell's notifications for the tray icon (wParam icon id, lParam the mouse message).
constexpr UINT WM_TRAY_NOTIFY = 0x0FB9;
constexpr UINT kTrayIconId = 1;

class CMainWindow final : public CFrameWnd
{
public:
    // Creates the hidden frame window; m_hWnd stays null when that fails.
    CMainWindow();
};
