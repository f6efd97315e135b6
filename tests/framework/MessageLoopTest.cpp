#include "framework/FrameWnd.h"
#include "framework/WinApp.h"

#include <gtest/gtest.h>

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
    BOOL m_bInitResult = TRUE;

    BOOL InitInstance() override
    {
        m_bInitialised = true;
        if (!m_bInitResult)
            return FALSE;
        if (!m_frame.Create(L"LoopTestFrame"))
            return FALSE;
        m_pMainWnd = &m_frame;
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
