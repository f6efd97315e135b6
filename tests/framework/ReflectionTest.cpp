// A control's notifications and owner-draw requests go to its parent, which hands them back to the
// control's own object; what the object leaves alone stays with the parent.
#include "framework/FrameWnd.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A child control that answers its own owner-draw requests and notifications.
class SelfDrawnControl : public CWnd
{
public:
    std::vector<UINT> m_reflected;
    int m_nItemHeight = 33;

protected:
    BOOL OnReflectedMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) override
    {
        m_reflected.push_back(msg);
        if (msg == WM_MEASUREITEM)
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(m_nItemHeight);
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code != NM_CLICK)
            return FALSE;
        *result = 7;
        return TRUE;
    }
};

class Parent : public CFrameWnd
{
public:
    std::vector<UINT> m_notified;

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override
    {
        m_notified.push_back(header->code);
        *result = 1;
        return TRUE;
    }
};

LRESULT Notify(HWND parent, HWND from, UINT code)
{
    NMHDR header{from, static_cast<UINT_PTR>(::GetDlgCtrlID(from)), code};
    return ::SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}
} // namespace

TEST(Reflection, ChildMessagesGoBackToTheChildsObject)
{
    Parent parent;
    ASSERT_TRUE(parent.CreateEx(0, CWnd::DefaultClassName(), L"reflection", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                200, nullptr, nullptr));
    SelfDrawnControl list, button;
    ASSERT_TRUE(list.CreateEx(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 100, 100,
                              parent.m_hWnd, reinterpret_cast<HMENU>(11)));
    ASSERT_TRUE(button.CreateEx(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 100, 50, 20,
                                parent.m_hWnd, reinterpret_cast<HMENU>(12)));
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(13), nullptr, nullptr);

    // The list box measured its items through its parent while it was being created.
    EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT), 33);
    ::RedrawWindow(button.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(button.m_reflected, std::vector<UINT>{WM_DRAWITEM});

    EXPECT_EQ(Notify(parent.m_hWnd, button.m_hWnd, NM_CLICK), 7);
    EXPECT_EQ(Notify(parent.m_hWnd, button.m_hWnd, NM_RCLICK), 1) << "left alone by the child";
    EXPECT_EQ(Notify(parent.m_hWnd, plain, NM_CLICK), 1) << "a child without an object";
    EXPECT_EQ(parent.m_notified, (std::vector<UINT>{NM_RCLICK, NM_CLICK}));
    ::DestroyWindow(plain);
}
