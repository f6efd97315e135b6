/*
 * Tests running an application and the loop's pretranslation. RunApplication runs the constructed
 * app: its InitInstance is called, the loop pumps until the main window is destroyed, and
 * ExitInstance runs; when initialisation fails the loop is skipped. Other tests check that a CWnd
 * bound to a stock EDIT window sees its messages while the control's own procedure still runs.
 * They also check that PreTranslateThroughWindows offers a message to the target window's object
 * and then to each ancestor's until one takes it, and that a modeless dialog gets Tab navigation
 * through that walk.
 */
#include "framework/Dialog.h"
#include "framework/FrameWnd.h"
#include "framework/WinApp.h"
#include "tests/framework/framework_test_ids.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An application whose initialisation creates a frame and posts its own close, so the run
// shows the whole path: hook, loop, close, destroy, loop end, exit code.
class ClosingApp : public CWinApp
{
public:
    CFrameWnd m_frame;
    bool m_bInitialised = false;
    bool m_bExited = false;
    // Set to FALSE to make InitInstance fail before any window is created.
    BOOL m_bInitResult = TRUE;

    BOOL InitInstance() override
    {
        m_bInitialised = true;
        if (!m_bInitResult)
            return FALSE;
        if (!m_frame.Create(L"LoopTestFrame"))
            return FALSE;
        // Making the frame the main window is what lets its destruction end the loop; the test
        // later expects m_pMainWnd to be reset to null.
        m_pMainWnd = &m_frame;
        // Posted, not sent, so the close is handled only after RunApplication's loop has started.
        m_frame.PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override
    {
        m_bExited = true;
        return 0;
    }
};
} // namespace

TEST(MessageLoop, EndsWhenTheMainWindowIsDestroyed)
{
    ClosingApp app;
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_TRUE(app.m_bInitialised);
    EXPECT_TRUE(app.m_bExited);
    EXPECT_EQ(app.m_frame.m_hWnd, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, L"LoopTestFrame"), nullptr);
}

TEST(MessageLoop, IsSkippedWhenInitialisationFails)
{
    ClosingApp app;
    app.m_bInitResult = FALSE;
    // A WM_QUIT left behind would end the loop at once; a skipped loop leaves this one queued.
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_TRUE(app.m_bExited);
    MSG msg;
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
}

TEST(Window, WindowOfAStockClassRoutesToItsObjectAndKeepsItsOwnDefaults)
{
    struct Edit : CWnd
    {
        int m_nChars = 0;
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_CHAR)
                ++m_nChars;
            return CWnd::WindowProc(msg, wParam, lParam);
        }
    } edit;
    // A top-level popup with no parent; CreateEx binds the object to the new EDIT window so its
    // WindowProc sees each character.
    ASSERT_TRUE(edit.CreateEx(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
    edit.SendMessage(WM_CHAR, L'a', 0);
    edit.SendMessage(WM_CHAR, L'b', 0);
    EXPECT_EQ(edit.m_nChars, 2);
    EXPECT_EQ(edit.GetWindowText(), L"ab") << "the edit control's own procedure still runs";
    HWND hwnd = edit.m_hWnd;
    EXPECT_TRUE(edit.DestroyWindow());
    EXPECT_EQ(edit.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
}

namespace
{
// Records which windows are offered a message, and takes one kind of message.
struct PreTranslating : CWnd
{
    // The log is held by reference and shared by several windows, so it records the order in which
    // they were offered a message.
    PreTranslating(std::vector<std::wstring>& log, const wchar_t* name) : m_log(log), m_pszName(name) {}
    BOOL PreTranslateMessage(MSG* msg) override
    {
        m_log.push_back(m_pszName);
        // The default m_nTake of 0 matches none of the messages these tests use, so the window
        // declines and the walk goes on.
        return msg->message == m_nTake;
    }
    std::vector<std::wstring>& m_log;
    const wchar_t* m_pszName;
    UINT m_nTake = 0;
};
} // namespace

TEST(MessageLoop, AWindowAndThenItsParentsMayTakeAMessageBeforeItIsDispatched)
{
    std::vector<std::wstring> log;
    PreTranslating parent(log, L"parent"), child(log, L"child");
    ASSERT_TRUE(parent.CreateEx(0, CWnd::DefaultClassName(), L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    ASSERT_TRUE(child.CreateEx(0, CWnd::DefaultClassName(), L"", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                               reinterpret_cast<HMENU>(1)));
    // A child created straight through the API, with no CWnd object attached; the walk passes over
    // it and still reaches its parent.
    HWND plain = ::CreateWindowExW(0, CWnd::DefaultClassName(), L"", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(2), nullptr, nullptr);

    MSG msg{child.m_hWnd, WM_APP, 0, 0, 0, {}};
    EXPECT_FALSE(PreTranslateThroughWindows(msg));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"child", L"parent"}));

    log.clear();
    child.m_nTake = WM_APP;
    EXPECT_TRUE(PreTranslateThroughWindows(msg));
    EXPECT_EQ(log, std::vector<std::wstring>{L"child"}) << "a window that takes it ends the walk";

    log.clear();
    msg.hwnd = plain; // a window without an object of its own
    EXPECT_FALSE(PreTranslateThroughWindows(msg));
    EXPECT_EQ(log, std::vector<std::wstring>{L"parent"});
    ::DestroyWindow(plain);
}

TEST(MessageLoop, ABoundModelessDialogGetsItsKeyboardNavigation)
{
    CDialog dlg(IDD_TEST_DIALOG);
    ASSERT_TRUE(dlg.Create());
    ::ShowWindow(dlg.m_hWnd, SW_SHOW);
    ::SetForegroundWindow(dlg.m_hWnd);
    HWND edit = dlg.GetDlgItem(IDC_TEST_EDIT);
    ::SetFocus(edit);
    // A Tab key-down aimed at the edit; the dialog's pretranslation moves the focus on to the
    // number field.
    MSG tab{edit, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(PreTranslateThroughWindows(tab));
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_TEST_NUMBER));
    dlg.DestroyWindow();
}
