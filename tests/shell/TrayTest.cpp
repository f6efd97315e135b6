// The tray frame window in this process, with the notification area of Wine's shell and the fake
// control in the main dialog.
#include "ShellTestSupport.h"
#include "client/VoZadoraDlg.h"
#include "framework/WinApp.h"
#include "res/resource.h"
#include "shell/MainWindow.h"
#include "shell/StartupState.h"
#include "tests/support/FakeControl.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/ScratchAppFolder.h"
#include "text/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
ComPtr<IDispatch> MakeFakeControl()
{
    // Each frame made under this fixture gets a fresh fake in place of the real control, so no
    // installed control is needed.
    ComPtr<FakeControl> fake = FakeControl::Make();
    return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get()));
}

HICON TrayIcon(UINT id)
{
    // LR_SHARED returns the same handle each time for the same resource, so it can be compared
    // with the frame's stored icon.
    return static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED));
}

// Whether the shell holds the frame's icon: only an icon it has can be modified.
bool ShellHasIcon(HWND frame)
{
    NOTIFYICONDATAW record = MakeTrayRecord(frame, kTrayIconId, WM_TRAY_NOTIFY);
    return ::Shell_NotifyIconW(NIM_MODIFY, &record) != 0;
}

// The shell drops the icon, but the frame's own record is left unchanged, as when the shell loses
// it.
void RemoveIconBehindTheFramesBack(HWND frame)
{
    NOTIFYICONDATAW record = MakeTrayRecord(frame, kTrayIconId, WM_TRAY_NOTIFY);
    ::Shell_NotifyIconW(NIM_DELETE, &record);
}

// The frame owns machine-wide names (its title), so it takes turns with the other shell tests.
class Tray : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any frame is made, because the frame's main dialog creates its control and
        // reads the start flag when it is built.
        g_pfnCreateClientControl = &MakeFakeControl;
        g_bStartMinimized = false;
    }
    void TearDown() override
    {
        // The frame and its icon are destroyed before the real control factory and flag are put
        // back for the next test.
        m_frame.reset();
        g_pfnCreateClientControl = &CreateVoZadoraControl;
        g_bStartMinimized = false;
    }

    CMainWindow& MakeFrame()
    {
        m_frame = std::make_unique<CMainWindow>();
        return *m_frame;
    }

    // Declared first, it is built before and destroyed after the other members, so the whole
    // fixture runs under the lock.
    MachineStateLock m_lock;
    ScratchAppFolder m_folder; // the main dialog's host list file goes here
    CStringTable m_strings;
    std::unique_ptr<CMainWindow> m_frame;
};
} // namespace

TEST_F(Tray, CreationAddsTheDisconnectedIconAndShowsTheCentredDialog)
{
    CMainWindow& frame = MakeFrame();
    ASSERT_NE(frame.m_hWnd, nullptr);
    EXPECT_FALSE(frame.IsWindowVisible());
    ASSERT_NE(frame.m_dlgMain.m_hWnd, nullptr);
    EXPECT_EQ(::GetWindow(frame.m_dlgMain.m_hWnd, GW_OWNER), frame.m_hWnd);
    EXPECT_TRUE(frame.m_dlgMain.IsWindowVisible());

    RECT dialog{};
    frame.m_dlgMain.GetWindowRect(&dialog);
    MONITORINFO monitor{sizeof monitor};
    ::GetMonitorInfoW(::MonitorFromWindow(frame.m_dlgMain.m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The dialog is centred when its edge sums match the work area's edge sums, within one pixel
    // for odd sizes. For example, a work area from 0 to 1920 and a dialog from 660 to 1260 both
    // sum to 1920.
    EXPECT_NEAR(dialog.left + dialog.right, monitor.rcWork.left + monitor.rcWork.right, 1);
    EXPECT_NEAR(dialog.top + dialog.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 1);

    const NOTIFYICONDATAW& nid = frame.m_nid;
    EXPECT_EQ(nid.cbSize, 956u);
    EXPECT_EQ(nid.hWnd, frame.m_hWnd);
    EXPECT_EQ(nid.uID, 1u);
    EXPECT_EQ(nid.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(nid.uCallbackMessage, 0x0FB9u);
    EXPECT_EQ(nid.hIcon, TrayIcon(IDI_TRAY_DISCONNECTED));
    EXPECT_EQ(std::wstring(nid.szTip), CStringTable::Format(L"ORV_IDS_DISCONNECTED"));
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));
}

TEST_F(Tray, MinimisedStartKeepsTheDialogHiddenUntilTheDoubleClick)
{
    // Must be set before MakeFrame, since the dialog's first visibility is decided at creation.
    g_bStartMinimized = true;
    CMainWindow& frame = MakeFrame();
    ASSERT_NE(frame.m_dlgMain.m_hWnd, nullptr);
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));
    EXPECT_FALSE(frame.m_dlgMain.IsWindowVisible());

    // Other icons and other mouse actions do nothing.
    frame.SendMessage(WM_TRAY_NOTIFY, 2, WM_LBUTTONDBLCLK);
    frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONUP);
    EXPECT_FALSE(frame.m_dlgMain.IsWindowVisible());

    frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(frame.m_dlgMain.IsWindowVisible());
    // The double-click also brings the dialog to the foreground, not just shows it.
    EXPECT_EQ(::GetForegroundWindow(), frame.m_dlgMain.m_hWnd);

    // Hidden by its close box, it comes back the same way.
    frame.m_dlgMain.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return !frame.m_dlgMain.IsWindowVisible(); }));
    frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(frame.m_dlgMain.IsWindowVisible());
}

TEST_F(Tray, StatusChoosesIconAndTipAndIgnoresUnknownStates)
{
    CMainWindow& frame = MakeFrame();
    const struct
    {
        WPARAM state;
        UINT icon;
        const wchar_t* tip;
    } cases[] = {
        {0, IDI_TRAY_CONNECTED, L"ORV_IDS_CONNECTED"},
        {1, IDI_TRAY_CONNECTING, L"ORV_IDS_CONNECTING"},
        {2, IDI_TRAY_DISCONNECTED, L"ORV_IDS_DISCONNECTED"},
        {0, IDI_TRAY_CONNECTED, L"ORV_IDS_CONNECTED"},
    };
    for (const auto& c : cases)
    {
        // The state goes in wParam and the handler returns 0. The last case returns to connected
        // after disconnected, so each change is made from a different state.
        EXPECT_EQ(frame.SendMessage(0x0FBA, c.state, 0), 0);
        EXPECT_EQ(frame.m_nid.hIcon, TrayIcon(c.icon)) << c.state;
        EXPECT_EQ(std::wstring(frame.m_nid.szTip), CStringTable::Format(c.tip)) << c.state;
    }
    const NOTIFYICONDATAW before = frame.m_nid;
    for (WPARAM state : {WPARAM{3}, WPARAM{0xFFFFFFFF}})
    {
        frame.SendMessage(0x0FBA, state, 0);
        // Comparing the whole record byte for byte shows that states 3 and 0xFFFFFFFF change
        // neither icon, tip, flags nor anything else.
        EXPECT_EQ(std::memcmp(&before, &frame.m_nid, sizeof before), 0) << state;
    }
}

TEST_F(Tray, TipIsCutTo127CharactersAndAMissingIconKeepsThePicture)
{
    CMainWindow& frame = MakeFrame();
    const std::wstring longText = std::wstring(100, L'a') + std::wstring(100, L'b');
    frame.SetTrayIcon(IDI_TRAY_CONNECTED, longText.c_str());
    // 200 characters go in and the first 127 come out, the most szTip can hold with its
    // terminating NUL.
    EXPECT_EQ(std::wstring(frame.m_nid.szTip), longText.substr(0, 127));

    // No icon resource has this number and the tip is null, so the frame keeps both its last
    // picture and its last tip.
    frame.SetTrayIcon(9999, nullptr);
    EXPECT_EQ(frame.m_nid.hIcon, TrayIcon(IDI_TRAY_CONNECTED));
    EXPECT_EQ(std::wstring(frame.m_nid.szTip), longText.substr(0, 127));
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));
}

TEST_F(Tray, RightClickMenuOffersExitAtTheCursor)
{
    CMainWindow& frame = MakeFrame();
    ::SetCursorPos(300, 200);
    // The position is read back rather than assumed, since the system may place the cursor
    // elsewhere than asked.
    POINT cursor{};
    ::GetCursorPos(&cursor);

    // Dismissed: nothing happens.
    std::wstring itemText;
    UINT itemId = 0;
    int itemCount = 0;
    RECT menuRect{};
    {
        // The script runs while the menu's modal loop is active. It finds the menu by its window
        // class, records the menu before Escape dismisses it, and its handler returns true to
        // report it has acted.
        ModalScript script({{L"#32768", [&](HWND menuWindow)
                             {
                                 HMENU menu =
                                     reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
                                 itemCount = ::GetMenuItemCount(menu);
                                 itemId = ::GetMenuItemID(menu, 0);
                                 wchar_t text[64]{};
                                 ::GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
                                 itemText = text;
                                 ::GetWindowRect(menuWindow, &menuRect);
                                 ::PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
                                 return true;
                             }}});
        // SendMessage returns only after the menu loop ends, so the values recorded above are
        // ready on the next lines.
        frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(itemCount, 1);
    EXPECT_EQ(itemId, 500u);
    EXPECT_EQ(itemText, CStringTable::Format(L"ORV_ID_APP_EXIT"));
    // The menu's top-left corner is placed at the cursor.
    EXPECT_EQ(menuRect.left, cursor.x);
    EXPECT_EQ(menuRect.top, cursor.y);
    EXPECT_NE(frame.m_hWnd, nullptr);
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));
}

TEST_F(Tray, ExitFromTheMenuEndsTheApplicationAndRemovesTheIcon)
{
    // An application object must exist so the frame can be its main window, whose end posts
    // WM_QUIT.
    struct App : CWinApp
    {
    } app;
    CMainWindow& frame = MakeFrame();
    app.m_pMainWnd = &frame;
    // The handles are copied now because the frame destroys its windows during the exit.
    const HWND window = frame.m_hWnd;
    const HWND dialog = frame.m_dlgMain.m_hWnd;
    {
        ModalScript script({{L"#32768", [&](HWND menuWindow)
                             {
                                 ::PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
                                 ::PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
                                 return true;
                             }}});
        // WM_CONTEXTMENU opens the same menu as the right button.
        frame.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_CONTEXTMENU);
    }
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(::IsWindow(dialog)) << "the owned dialog goes with its frame";
    EXPECT_FALSE(ShellHasIcon(window));
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop ends";
}

TEST_F(Tray, LostIconComesBackWhenTheShellAnnouncesItselfOrAModifyFails)
{
    CMainWindow& frame = MakeFrame();
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");

    // The shell restarted and lost the icon: its broadcast reaches the hidden frame.
    RemoveIconBehindTheFramesBack(frame.m_hWnd);
    ASSERT_FALSE(ShellHasIcon(frame.m_hWnd));
    ::PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
    // The broadcast is posted, so messages are pumped for up to 5 seconds until the frame has
    // added its icon again.
    EXPECT_TRUE(PumpUntil([&] { return ShellHasIcon(frame.m_hWnd); }, 5000));

    // The shell kept the icon (as Wine's does): the announcement changes nothing visible.
    frame.SendMessage(taskbarCreated);
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));

    // Lost without an announcement: the next state change puts it back.
    RemoveIconBehindTheFramesBack(frame.m_hWnd);
    // State 0 makes the frame modify its icon. That fails for the lost icon, so the icon is added
    // again, now showing the connected picture.
    frame.SendMessage(0x0FBA, 0, 0);
    EXPECT_TRUE(ShellHasIcon(frame.m_hWnd));
    EXPECT_EQ(frame.m_nid.hIcon, TrayIcon(IDI_TRAY_CONNECTED));
}
