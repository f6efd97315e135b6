/*
 * Exercises CDialog through a subclass that logs, in order, what its init, command and
 * window-procedure handlers see. Modal and modeless runs are driven from inside their own message
 * loop. OnInitDialog posts a private ping, and the ping handler posts BM_CLICK to each listed
 * button, so clicks arrive through the queue as a user's would. The tests check the result of
 * DoModal, that data exchange writes members into controls and reads them back, and that the
 * dialog and its bound child are unbound once the window is gone.
 */
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "tests/framework/framework_test_ids.h"
#include "tests/support/PumpMessages.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A private message posted by OnInitDialog; its parameters 5 and 6 appear in the logged event as
// "ping 5,6".
const UINT WM_TEST_PING = WM_APP + 7;

// A dialog that records what reaches its handlers and, when asked, drives itself from inside
// the modal loop by posting clicks, the way a user's clicks arrive.
class RecordingDialog : public CDialog
{
public:
    RecordingDialog() : CDialog(IDD_TEST_DIALOG) {}

    std::wstring m_strText = L"hello";
    int m_nNumber = 42;
    CButton m_btnPress;
    std::vector<std::wstring> m_events;
    std::vector<UINT> m_clicksToPost; // button ids clicked, in order, once the dialog is up

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_events.push_back(L"init");
        // Posted rather than sent, so the ping is handled only once the dialog's message loop is
        // running and its controls exist.
        PostMessage(WM_TEST_PING, 5, 6);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_TEST_BUTTON, m_btnPress);
        DDX_Text(pDX, IDC_TEST_EDIT, m_strText);
        DDX_Text(pDX, IDC_TEST_NUMBER, m_nNumber);
    }
    BOOL OnCommand(WORD id, WORD code, HWND control) override
    {
        // Only the test button's click is taken here; clicks on IDOK or IDCANCEL go to the base,
        // which ends the dialog with that id.
        if (id == IDC_TEST_BUTTON && code == BN_CLICKED)
        {
            m_events.push_back(L"press");
            return TRUE;
        }
        return CDialog::OnCommand(id, code, control);
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TEST_PING)
        {
            m_events.push_back(L"ping " + std::to_wstring(wParam) + L"," + std::to_wstring(lParam));
            // Clicks are posted in list order, so the test button's "press" is logged before the
            // closing button ends the dialog.
            for (UINT id : m_clicksToPost)
                ::PostMessageW(GetDlgItem(static_cast<int>(id)), BM_CLICK, 0, 0);
            return 0;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }
};

} // namespace

TEST(Dialog, ModalRunEndsWithTheClickedButtonsResult)
{
    struct Case
    {
        std::vector<UINT> clicks;
        INT_PTR result;
    };
    // Each case clicks the test button and then a closing button; DoModal returns the closing
    // button's id.
    const Case cases[] = {
        {{IDC_TEST_BUTTON, IDOK}, IDOK},
        {{IDC_TEST_BUTTON, IDCANCEL}, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        RecordingDialog dlg;
        dlg.m_clicksToPost = c.clicks;
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_events, (std::vector<std::wstring>{L"init", L"ping 5,6", L"press"}));
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_btnPress.m_hWnd, nullptr) << "a bound child is unbound when its window goes";
    }
}

TEST(Dialog, DataExchangeFillsControlsAndReadsThemBack)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_btnPress.m_hWnd, dlg.GetDlgItem(IDC_TEST_BUTTON));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_btnPress.m_hWnd), &dlg.m_btnPress);

    wchar_t text[32]{};
    ::GetDlgItemTextW(dlg.m_hWnd, IDC_TEST_EDIT, text, 32);
    EXPECT_STREQ(text, L"hello");
    ::GetDlgItemTextW(dlg.m_hWnd, IDC_TEST_NUMBER, text, 32);
    EXPECT_STREQ(text, L"42");

    ::SetDlgItemTextW(dlg.m_hWnd, IDC_TEST_EDIT, L"changed");
    ::SetDlgItemTextW(dlg.m_hWnd, IDC_TEST_NUMBER, L" -17 ");
    // UpdateData(TRUE) reads the controls into the members; " -17 " shows that spaces around a
    // number are accepted.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strText, L"changed");
    EXPECT_EQ(dlg.m_nNumber, -17);

    // A number that does not parse fails the exchange and keeps the member as it was.
    for (const wchar_t* bad : {L"", L"12x", L"99999999999", L"--1"})
    {
        ::SetDlgItemTextW(dlg.m_hWnd, IDC_TEST_NUMBER, bad);
        // An empty text, trailing letters, a value beyond int range and a doubled sign each make
        // the whole exchange fail.
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << bad;
        EXPECT_EQ(dlg.m_nNumber, -17) << bad;
    }
    // Create made a modeless window, so the test has to destroy it itself.
    dlg.DestroyWindow();
}

TEST(Dialog, ModelessDialogRoutesMessagesAndEndsByDestroyingItself)
{
    RecordingDialog dlg;
    // With no modal loop, the posted clicks are handled while PumpUntil pumps messages; the
    // IDCANCEL click destroys the modeless window, which sets m_hWnd to null and ends the wait.
    dlg.m_clicksToPost = {IDC_TEST_BUTTON, IDCANCEL};
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(PumpUntil([&] { return dlg.m_hWnd == nullptr; }));
    EXPECT_EQ(dlg.m_events, (std::vector<std::wstring>{L"init", L"ping 5,6", L"press"}));
}
