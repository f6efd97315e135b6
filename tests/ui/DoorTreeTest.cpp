// The door tree as the tree view shows it: items, order, images, expansion, the door filter, the
// labels on demand and the right click.
#include "tests/ui/DoorTreeFixture.h"

#include <climits>

using DoorTree = DoorTreeFixture;

// Three doors arrive out of id order under a host and controller the tree does not have yet; the
// one update call creates both parents expanded and places the doors as D3, D7, D12, so children
// are ordered by id, not by arrival. In the described text each item reads name:image, with +
// before expanded children and - before collapsed ones.
TEST_F(DoorTree, ADoorUpdateCreatesItsHostAndControllerExpandedAndSortsNewChildrenById)
{
    for (int32_t id : {12, 3, 7})
    {
        const CDoor door = Door(id, L"D" + std::to_wstring(id));
        tree.UpdateDoorNode(&hall, &east, &door);
    }
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[D3:5,D7:5,D12:5]]");

    // Ids far apart: a difference of them would overflow.
    for (int32_t id : {INT_MAX, INT_MIN, 0})
    {
        CController controller(id);
        controller.m_strName = L"C" + std::to_wstring(id);
        tree.UpdateControllerNode(&hall, &controller);
    }
    // East keeps its id 3, so the expected order is INT_MIN, 0, East, INT_MAX; the new controllers
    // have no doors and so carry no child list, and they show image 3 where East, with status 6
    // from SetUp, shows 2.
    EXPECT_EQ(Describe(), L"Hall:0+[C-2147483648:3,C0:3,East:2+[D3:5,D7:5,D12:5],C2147483647:3]");
}

// The second update must reuse the item found after the first: the count stays the same and the
// handle is found again under the new names, so names and images are changed in place.
TEST_F(DoorTree, ASecondUpdateRefreshesTheSameItem)
{
    CDoor door = Door(7, L"Roof");
    tree.UpdateDoorNode(&hall, &east, &door);
    const HTREEITEM item = Item({L"Hall", L"East", L"Roof"});
    ASSERT_NE(item, nullptr);
    // Taken before the second update so that any item added by it would show in the count.
    const UINT count = tree.GetCount();

    door.m_strName = L"Roof hatch";
    door.SetWorkMode(6);
    hall.m_strName = L"Main hall";
    hall.m_bConnected = false;
    tree.UpdateDoorNode(&hall, &east, &door);
    EXPECT_EQ(tree.GetCount(), count);
    EXPECT_EQ(Item({L"Main hall", L"East", L"Roof hatch"}), item);
    // The disconnected host now shows image 1 and the door in work mode 6 shows image 7, the same
    // values the image test expects.
    EXPECT_EQ(Describe(), L"Main hall:1+[East:2+[Roof hatch:7]]");
}

TEST_F(DoorTree, AControllerTheUserCollapsedIsExpandedAgainByItsNextDoorUpdate)
{
    const CDoor door = Door(7, L"Roof");
    tree.UpdateDoorNode(&hall, &east, &door);
    // Pending messages are handled before the key is sent, so the tree has settled its first
    // update when the user collapses the controller.
    Settle();
    const HTREEITEM eastItem = Item({L"Hall", L"East"});
    tree.SelectItem(eastItem);
    // Sent straight to the tree, the key collapses the selected item, which is why East is
    // selected first.
    tree.SendMessage(WM_KEYDOWN, VK_SUBTRACT); // the user collapses it
    ASSERT_EQ(Describe(), L"Hall:0+[East:2-[Roof:5]]");

    // The same door again, with nothing changed, still expands its controller.
    tree.UpdateDoorNode(&hall, &east, &door);
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[Roof:5]]");
}

TEST_F(DoorTree, AChangedImageOrNameIsRepaintedAndAnUnchangedItemIsNot)
{
    // The cases run in order on one door, so each change stays in place for the later cases.
    CDoor door = Door(7, L"Roof");
    tree.UpdateDoorNode(&hall, &east, &door);
    Settle();
    const struct
    {
        const char* what;
        void (*change)(CDoor&);
        bool repainted;
    } cases[] = {
        {"nothing", [](CDoor&) {}, false},
        {"work mode", [](CDoor& d) { d.SetWorkMode(6); }, true},
        {"name", [](CDoor& d) { d.m_strName = L"Roof hatch"; }, true},
    };
    // Each case first clears the tree's update region, so whatever is invalid afterwards comes
    // only from that case's update.
    for (const auto& c : cases)
    {
        ::ValidateRect(tree.m_hWnd, nullptr);
        c.change(door);
        tree.UpdateDoorNode(&hall, &east, &door);
        // Only posted messages are handled, so no WM_PAINT runs and the invalid region is still
        // there to be read.
        Settle(PM_QS_POSTMESSAGE); // the queue is handled; the paint has not come yet
        // A nonzero result means part of the tree is waiting to be painted, which is how a repaint
        // is detected.
        EXPECT_EQ(::GetUpdateRect(tree.m_hWnd, nullptr, FALSE) != FALSE, c.repainted) << c.what;
    }
    // Both earlier changes are still there at the end: the work mode 6 image and the new name.
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[Roof hatch:7]]");
}

TEST_F(DoorTree, ALongBurstIsShownAsFarAsItCameThoughTheQueueBehindItIsNotHandled)
{
    // A row added with the redrawing off gets its place only once the tree shows its rows again.
    const CDoor first = Door(1, L"A");
    // The first update of a burst turns the redrawing off, so the new row has no rectangle yet.
    tree.UpdateDoorNode(&hall, &east, &first);
    RECT row{};
    ASSERT_FALSE(tree.GetItemRect(Item({L"Hall", L"East", L"A"}), &row, TRUE)) << "the batch has begun";

    ::Sleep(350);
    const CDoor second = Door(2, L"B");
    // Coming after the pause, this update shows the rows again on its own, although no message has
    // been handled since the first one.
    tree.UpdateDoorNode(&hall, &east, &second); // no message was handled meanwhile
    EXPECT_TRUE(tree.GetItemRect(Item({L"Hall", L"East", L"A"}), &row, TRUE));
    // The queued messages are then handled, and both doors end up in the tree.
    Settle();
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[A:5,B:5]]");
}

TEST_F(DoorTree, ImagesFollowTheStates)
{
    // Eight images of 16 pixels: the icons' small artwork.
    const HIMAGELIST images = TreeView_GetImageList(tree.m_hWnd, TVSIL_NORMAL);
    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(images, &cx, &cy));
    EXPECT_EQ(::ImageList_GetImageCount(images), 8);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    const struct
    {
        // One row per door: its status, its work mode and the image index the tree is expected to
        // give it.
        int32_t status, workMode, image;
    } doors[] = {
        {0, 3, 5}, {2, 3, 4},                       // closed, open
        {0, 6, 7}, {0, 9, 7}, {2, 6, 4}, {2, 9, 4}, // locked down: closed shows it, open shows open
        {0, 5, 6}, {2, 5, 6}, {0, 8, 6}, {2, 8, 6}, // force-unlocked, open or not
        {7, 3, 5}, {0, 4, 5},                       // other values
    };
    // Each row gets a new id, so each door becomes its own item rather than an update of the
    // previous one.
    int32_t id = 0;
    for (const auto& d : doors)
    {
        const CDoor door = Door(id, L"door " + std::to_wstring(id), d.status, d.workMode);
        tree.UpdateDoorNode(&hall, &east, &door);
        // The door is looked up by the path of names, which works because every door has a
        // different name.
        EXPECT_EQ(ItemImage(tree.m_hWnd, Item({L"Hall", L"East", door.m_strName})), d.image)
            << "status " << d.status << ", work mode " << d.workMode;
        ++id;
    }

    const struct
    {
        bool connected;
        uint32_t status;
        int hostImage, controllerImage;
    } devices[] = {{true, 6, 0, 2}, {false, 0xFF, 1, 2}, {true, 2, 0, 3}, {false, 4, 1, 3}};
    for (const auto& d : devices)
    {
        hall.m_bConnected = d.connected;
        east.m_nStatus = d.status;
        // One controller update refreshes the host's image as well as the controller's.
        tree.UpdateControllerNode(&hall, &east);
        EXPECT_EQ(ItemImage(tree.m_hWnd, Item({L"Hall"})), d.hostImage);
        EXPECT_EQ(ItemImage(tree.m_hWnd, Item({L"Hall", L"East"})), d.controllerImage) << d.status;
    }
}

TEST_F(DoorTree, TheDoorFilterHidesDoorsAndAControllerWithItsLastDoor)
{
    CController west(4);
    west.m_strName = L"West";
    const struct
    {
        const char* what;
        int32_t filter;
        // A std::function rather than a plain function pointer, because the last case captures
        // west.
        std::function<void(DoorTree&)> act;
        const wchar_t* expected;
    } cases[] = {
        {"locked-down door hidden under filter 0, its sibling stays", 0,
         [](DoorTree& t)
         {
             const CDoor door = Door(1, L"A", 0, 9);
             t.tree.UpdateDoorNode(&t.hall, &t.east, &door);
         },
         L"Hall:0+[East:2+[B:5]]"},
        {"the last door takes its controller, the host stays", 0,
         [](DoorTree& t)
         {
             for (int32_t id : {1, 2})
             {
                 const CDoor door = Door(id, L"?", 0, 6);
                 t.tree.UpdateDoorNode(&t.hall, &t.east, &door);
             }
         },
         L"Hall:0"},
        {"force-unlocked door hidden under filter 1", 1,
         [](DoorTree& t)
         {
             const CDoor door = Door(2, L"B", 2, 8);
             t.tree.UpdateDoorNode(&t.hall, &t.east, &door);
         },
         L"Hall:0+[East:2+[A:5]]"},
        {"a locked-down door stays under filter 1", 1,
         [](DoorTree& t)
         {
             const CDoor door = Door(2, L"B", 0, 6);
             t.tree.UpdateDoorNode(&t.hall, &t.east, &door);
         },
         L"Hall:0+[East:2+[A:5,B:7]]"},
        {"filter -1 never removes a controller", -1,
         [](DoorTree& t)
         {
             for (int32_t id : {1, 2})
             {
                 const CDoor door = Door(id, L"?");
                 t.tree.RemoveDoorNode(&t.hall, &t.east, &door);
             }
         },
         L"Hall:0+[East:2]"},
        {"a controller without doors keeps its item under a filter", 0,
         [&west](DoorTree& t) { t.tree.UpdateControllerNode(&t.hall, &west); },
         L"Hall:0+[East:2+[A:5,B:5],West:3]"},
    };
    // Every case starts from the same tree: the host is removed with its subtree, and both doors
    // are added with filter -1 so neither is hidden, before the case's filter is set.
    for (const auto& c : cases)
    {
        tree.RemoveHostNode(&hall, false);
        tree.m_nDoorFilter = -1;
        for (const CDoor& door : {Door(1, L"A"), Door(2, L"B")})
            tree.UpdateDoorNode(&hall, &east, &door);
        tree.m_nDoorFilter = c.filter;
        c.act(*this);
        // The second case ends with Hall alone: once both doors are hidden East goes too, while
        // the host stays.
        EXPECT_EQ(Describe(), c.expected) << c.what;
    }
}

TEST_F(DoorTree, RemovalsTakeTheirSubtreesAndMissingObjectsChangeNothing)
{
    CController west(4);
    west.m_strName = L"West";
    for (const CDoor& door : {Door(1, L"A"), Door(2, L"B")})
        tree.UpdateDoorNode(&hall, &east, &door);
    tree.UpdateControllerNode(&hall, &west);
    const CDoor a = Door(1, L"A");
    CASHost other(2);

    // Each call below lacks an object, or names a host (id 2) that is not in the tree, and the
    // tree must come out unchanged.
    tree.UpdateDoorNode(nullptr, &east, &a);
    tree.UpdateDoorNode(&hall, nullptr, &a);
    tree.UpdateControllerNode(&hall, nullptr);
    tree.UpdateHostNode(nullptr);
    tree.RemoveDoorNode(&other, &east, &a);
    tree.RemoveControllerNode(&hall, nullptr);
    tree.RemoveHostNode(nullptr, false);
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[A:5,B:5],West:3]");

    // Removing East takes its doors A and B with it; West is left alone.
    tree.RemoveControllerNode(&hall, &east);
    EXPECT_EQ(Describe(), L"Hall:0+[West:3]");
    // A door update for a removed controller creates it again, now holding only that door.
    tree.UpdateDoorNode(&hall, &east, &a); // a controller comes back with its door
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[A:5],West:3]");
    const HTREEITEM hallItem = Item({L"Hall"});
    // With true the host keeps its item, the same handle as before, and loses only its children.
    tree.RemoveHostNode(&hall, true);
    EXPECT_EQ(Describe(), L"Hall:0");
    EXPECT_EQ(Item({L"Hall"}), hallItem);
    tree.UpdateDoorNode(&hall, &east, &a);
    EXPECT_EQ(Describe(), L"Hall:0+[East:2+[A:5]]");
    // With false the host's own item goes too, so the tree is left empty.
    tree.RemoveHostNode(&hall, false);
    EXPECT_EQ(Describe(), L"");
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(DoorTree, ADeletedItemStillAnswersForItsNodeWhileTheTreeDeletesIt)
{
    // Names too long to be kept inside their records, so a freed record shows.
    hall.m_strName = L"Hall of the north wing";
    east.m_strName = L"East controller cabinet";
    const CDoor door = Door(7, L"Roof hatch over the loading bay");
    tree.UpdateDoorNode(&hall, &east, &door);
    std::vector<std::wstring> asked;
    // The handler reads each item's label while the tree is deleting it, so the label must still
    // come from a node that has not been freed yet.
    window.m_onNotify = [&](NMHDR* header)
    {
        if (header->code == TVN_DELETEITEMW)
            asked.push_back(ItemText(tree.m_hWnd, reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem));
    };
    tree.RemoveHostNode(&hall, false);
    window.m_onNotify = nullptr;
    // The deletions arrive child first: the door, then the controller, then the host.
    EXPECT_EQ(asked, (std::vector<std::wstring>{door.m_strName, east.m_strName, hall.m_strName}));
}

TEST_F(DoorTree, ALongLabelIsCutToTheCallersBuffer)
{
    // 303 characters, so the label is longer than any buffer used below.
    hall.m_strName = std::wstring(300, L'x') + L"end";
    tree.UpdateHostNode(&hall);
    ASSERT_EQ(ChildItems(tree.m_hWnd).size(), 1u);
    // A buffer of 8 receives 7 characters and the terminating null.
    EXPECT_EQ(ItemText(tree.m_hWnd, ChildItems(tree.m_hWnd)[0], 8), std::wstring(7, L'x'));

    // The notification itself, with a buffer shorter than the name and a guard behind it.
    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    NMTVDISPINFOW info{};
    info.hdr.hwndFrom = tree.m_hWnd;
    // 1016 is the control id the fixture gives the tree.
    info.hdr.idFrom = 1016;
    info.hdr.code = TVN_GETDISPINFOW;
    info.item.mask = TVIF_TEXT;
    info.item.hItem = ChildItems(tree.m_hWnd)[0];
    // Set as the control itself would, since the request carries the item's own data.
    info.item.lParam = tree.GetItemData(info.item.hItem);
    info.item.pszText = buffer;
    // Five characters of room in an eight-character buffer: four x's and a null must be written,
    // and the last three '#' must stay.
    info.item.cchTextMax = 5;
    ::SendMessageW(window.m_hWnd, WM_NOTIFY, 1016, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::wstring(buffer, 8), std::wstring(L"xxxx") + L'\0' + L"###");
}

TEST_F(DoorTree, ARightClickReportsTheNodeUnderThePointerAndKeepsTheSelection)
{
    const CDoor door = Door(7, L"Roof");
    tree.UpdateDoorNode(&hall, &east, &door);
    const HTREEITEM hallItem = Item({L"Hall"});
    tree.SelectItem(hallItem);
    Settle();

    RECT row{};
    // The middle of the door's text rectangle is a point that lies on the door's row.
    tree.GetItemRect(Item({L"Hall", L"East", L"Roof"}), &row, TRUE);
    RECT client{};
    tree.GetClientRect(&client);
    const struct
    {
        POINT at;
        int32_t type, id;
    } cases[] = {
        {{(row.left + row.right) / 2, (row.top + row.bottom) / 2}, CDoorTreeCtrl::NODE_DOOR, 7},
        {{client.right / 2, client.bottom - 5}, -1, -1},
    };
    for (const auto& c : cases)
    {
        POINT screen = c.at;
        ::ClientToScreen(tree.m_hWnd, &screen);
        // The expected coordinates are this screen point, so the cursor is moved there as well.
        ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
        window.m_clicks.clear();
        // The control tracks the button until it is released; the release is already waiting.
        ::PostMessageW(tree.m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(c.at.x, c.at.y));
        ::SendMessageW(tree.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(c.at.x, c.at.y));
        // Exactly one report per click, with the node under the point and its screen coordinates.
        EXPECT_EQ(window.m_clicks, (std::vector<RightClick>{{c.type, c.id, screen.x, screen.y}}));
        // The right click does not move the selection off the host.
        EXPECT_EQ(tree.GetSelectedItem(), hallItem);
    }
}
