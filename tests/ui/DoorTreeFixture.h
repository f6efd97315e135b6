#pragma once
// A door tree in a plain top-level window that records the tree's right clicks and passes every
// other notification to the test. The model objects are the real ones.
#include "tests/support/TreeInspector.h"
#include "ui/DoorTreeCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct RightClick
{
    int32_t type, id;
    int x, y;
    bool operator==(const RightClick&) const = default;
};

class TreeHostWindow : public CWnd, public CDoorTreeCtrlCallback
{
public:
    std::vector<RightClick> m_clicks;
    std::function<void(NMHDR*)> m_onNotify;

    BOOL OnDoorTreeRClick(int32_t type, int32_t id, int x, int y) override
    {
        m_clicks.push_back({type, id, x, y});
        return TRUE;
    }

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override
    {
        if (m_onNotify)
            m_onNotify(header);
        return CWnd::OnNotify(header, result);
    }
};

struct DoorTreeFixture : testing::Test
{
    TreeHostWindow window;
    CDoorTreeCtrl tree{&window};
    CASHost hall{1};
    CController east{3};

    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
        ASSERT_TRUE(window.CreateEx(0, CWnd::DefaultClassName(), L"door tree", WS_POPUP | WS_VISIBLE, 0, 0,
                                    320, 400, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_SHOWSELALWAYS,
                                RECT{0, 0, 320, 400}, &window, 1016));
        hall.m_strName = L"Hall";
        hall.m_bConnected = true;
        east.m_strName = L"East";
        east.m_nStatus = 6;
    }

    static CDoor Door(int32_t id, const std::wstring& name, int32_t status = 0, int32_t workMode = 3)
    {
        CDoor door(3, id);
        door.m_strName = name;
        door.m_nStatus = status;
        door.SetWorkMode(workMode);
        return door;
    }

    // Handles the messages waiting in the queue, as the application's loop does before anything is
    // painted or clicked: the tree then shows its latest changes.
    static void Settle(UINT which = PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE)
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | which))
            ::DispatchMessageW(&msg);
    }

    std::wstring Describe() const { return DescribeTree(tree.m_hWnd); }
    HTREEITEM Item(const std::vector<std::wstring>& path) const { return FindItem(tree.m_hWnd, path); }
};
