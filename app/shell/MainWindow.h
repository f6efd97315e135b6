#pragma once
// CMainWindow: the application's main window for the framework, never shown. It owns the main dialog
// and the tray icon, through which alone the operator reaches the application. A second process
// finds the running instance by its title; destroying it ends the application.
#include "framework/FrameWnd.h"
#include "shell/TrayIcon.h"
#include "ui/VOZadoraTestDlg.h"

extern const wchar_t kMainFrameTitle[];

// The shell's notifications for the tray icon (wParam icon id, lParam the mouse message).
constexpr UINT WM_TRAY_NOTIFY = 0x0FB9;
constexpr UINT kTrayIconId = 1;
// The tray menu's one command.
constexpr UINT ID_TRAY_EXIT = 500;

class CMainWindow final : public CFrameWnd
{
public:
    // Creates the hidden frame window and, with it, the main dialog; m_hWnd stays null when the frame
    // cannot be created.
    CMainWindow();

    // Sets the tray icon's picture (a 16 x 16 icon resource; one that does not load keeps the
    // previous picture) and, when a text is given, its tip.
    void SetTrayIcon(UINT iconId, const wchar_t* text);

    CVOZadoraTestDlg m_dlgMain;
    NOTIFYICONDATAW m_nid;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;

private:
    void OnTrayNotify(UINT iconId, UINT mouseMessage);
    void OnTrayStatus(WPARAM state);
    void ShowTrayMenu();
    void ShowMainDialog();
    // Puts the icon into the notification area again, after the shell lost it.
    void RestoreTrayIcon();

    // Set once the icon has been added, until the window goes: only then is a lost icon put back.
    bool m_bTrayIconWanted = false;
};
