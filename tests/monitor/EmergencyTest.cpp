// Lock down, force unlock and the door filter on the main dialog with the fake control: what goes to
// which host, what the progress bar shows, and what the tree hides.
#include "res/resource.h"
#include "tests/monitor/MainDialogFixture.h"
#include "text/StringTable.h"

#include <random>

namespace
{
// Adds to the main dialog fixture the helpers these tests share: a builder that hangs numbered
// doors under a new controller, and readers for the progress bar's text, range and position and
// for the link requests the fake control received.
struct Emergency : MainDialogFixture
{
    CStringTable table; // English, from beside the test

    // Doors 0, 1, ... under controller `controllerId` of the host, with the work modes given.
    static CController* AddDoors(CASHost* host, int32_t controllerId,
                                 std::initializer_list<int32_t> workModes)
    {
        auto controller = std::make_unique<CController>(controllerId);
        controller->m_strName = L"C" + std::to_wstring(controllerId);
        int32_t doorId = 0;
        for (int32_t mode : workModes)
        {
            auto door = std::make_unique<CDoor>(controllerId, doorId);
            // Door ids count up from 0 under each controller, so controller 1 with modes {6, 3, 3}
            // gives doors D1.0, D1.1 and D1.2.
            door->m_strName = L"D" + std::to_wstring(controllerId) + L"." + std::to_wstring(doorId++);
            door->SetWorkMode(mode);
            controller->AddDoor(std::move(door));
        }
        CController* added = controller.get();
        host->AddController(std::move(controller));
        return added;
    }

    // The whole tree, shown as the model stands (as the device messages would have built it).
    void ShowAll() { dlg->RefreshDoorTree(); }

    std::wstring BarText() const { return dlg->m_progress.GetWindowText(); }
    std::pair<int, int> Range() const
    {
        int lower = 0, upper = 0;
        dlg->m_progress.GetRange(lower, upper);
        return {lower, upper};
    }
    int Pos() const { return dlg->m_progress.GetPos(); }

    std::vector<std::wstring> Requests() const
    {
        std::vector<std::wstring> requests;
        // rfind at position 0 only matches at the start, so this keeps the calls that begin with
        // SendRequest and drops Connect and Disconnect.
        for (const std::wstring& call : LinkCalls())
            if (call.rfind(L"SendRequest", 0) == 0)
                requests.push_back(call);
        return requests;
    }
};

// Both texts end with a space, and the tests compare the bar's text exactly.
const std::wstring kLockDownText = L"Lock Down ";
const std::wstring kForceUnlockText = L"Force Unlock ";
} // namespace

TEST_F(Emergency, ASecondLockDownSendsAndStampsAgainWithoutTouchingTheBar)
{
    // hall and depot are connected on links 5 and 6; away is known on link 0 but not connected,
    // and its stamp of 77 must survive both clicks.
    CASHost* hall = AddHost(1, 5);
    CASHost* depot = AddHost(2, 6);
    CASHost* away = AddHost(3, 0, /*connected=*/false);
    away->m_dwAliveStamp = 77;
    // That makes four doors in all, two of them in mode 6, so the bar is expected at 2 in a range
    // of 0 to 4; away's door counts although nothing is sent to its host.
    AddDoors(hall, 1, {6, 3, 3});
    AddDoors(away, 1, {6});

    // Both clicks send to the connected hosts and stamp them; the host that is not connected gets
    // nothing, and every known door counts, connected or not.
    auto clickAt = [&](DWORD now)
    {
        fake->m_calls.clear();
        s_now = now;
        dlg->OnLockDown();
        EXPECT_EQ(Requests(),
                  (std::vector<std::wstring>{L"SendRequest LOCK_DOWN 5", L"SendRequest LOCK_DOWN 6"}));
        EXPECT_EQ(hall->m_dwAliveStamp, now);
        EXPECT_EQ(depot->m_dwAliveStamp, now);
        EXPECT_EQ(away->m_dwAliveStamp, 77u);
        EXPECT_EQ(BarText(), kLockDownText);
        EXPECT_EQ(Range(), std::make_pair(0, 4));
        EXPECT_EQ(Pos(), 2);
    };
    clickAt(1000);
    EXPECT_EQ(dlg->m_nDoorsDone, 2);
    EXPECT_EQ(dlg->m_nDoorTotal, 4);
    // A door that switched without a report: the second click does not recount.
    hall->FindController(1)->FindDoor(1)->SetWorkMode(9);
    // The ForceUnlock test shows that mode 9 counts as locked down, so a recount here would move
    // the position to 3; the unchanged 2 shows that a repeated button keeps its earlier count.
    clickAt(2500);
}

TEST_F(Emergency, ForceUnlockAfterLockDownSwitchesTheTextAndRecountsAgainstItsOwnTest)
{
    CASHost* hall = AddHost(1, 5);
    // Modes 6 and 9 count for lock down and modes 5 and 8 for force unlock, so each click gives 2
    // of 5.
    AddDoors(hall, 1, {6, 9, 5, 3, 8});
    dlg->OnLockDown();
    EXPECT_EQ(Pos(), 2);

    fake->m_calls.clear();
    dlg->OnForceUnlock();
    EXPECT_EQ(Requests(), std::vector<std::wstring>{L"SendRequest FORCE_UNLOCK 5"});
    EXPECT_EQ(BarText(), kForceUnlockText);
    EXPECT_EQ(Range(), std::make_pair(0, 5));
    EXPECT_EQ(Pos(), 2) << "modes 5 and 8";
    EXPECT_EQ(dlg->m_nEmergencyMode, CVOZadoraTestDlg::EMERGENCY_FORCE_UNLOCK);

    // Back to lock down, with a door that has switched meanwhile.
    hall->FindController(1)->FindDoor(3)->SetWorkMode(6);
    // Switching back to lock down recounts: door 3, now in mode 6, joins the doors in modes 6 and
    // 9, which gives 3.
    dlg->OnLockDown();
    EXPECT_EQ(BarText(), kLockDownText);
    EXPECT_EQ(Pos(), 3);
}

TEST_F(Emergency, WithoutDoorsAButtonSetsTextAndZeroButKeepsTheRange)
{
    for (bool withHost : {false, true})
    {
        // The first pass has no host at all and the second a host whose controller has no doors;
        // both must leave the range at 0 to 100 while the position drops from 40 to 0.
        if (withHost)
            AddDoors(AddHost(1, 5), 1, {}); // a host whose controller has no doors
        dlg->m_progress.SetPos(40);
        dlg->OnForceUnlock();
        dlg->OnLockDown();
        EXPECT_EQ(BarText(), kLockDownText) << withHost;
        EXPECT_EQ(Range(), std::make_pair(0, 100)) << withHost;
        EXPECT_EQ(Pos(), 0) << withHost;
        EXPECT_EQ(dlg->m_progress.Percent(), 0) << withHost;
        dlg->m_nEmergencyMode = CVOZadoraTestDlg::EMERGENCY_NONE;
    }
}

TEST_F(Emergency, AReportBeforeAnyButtonSetsTheRangeToTheDoorsAndThePositionToZero)
{
    CASHost* hall = AddHost(1, 5);
    AddDoors(hall, 3, {3, 3, 3});
    // The scripted answers make the report name door 1 of controller 3 with mode 6; the bar takes
    // the 3 doors as its range but, with no button pressed yet, counts none as done.
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"C_ID", Variant::Int4(3));
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"D_ID", Variant::Int4(1));
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"D_WORKMODE", Variant::Int4(6));
    dlg->m_progress.SetPos(40);
    FireMessage(L"DOOR_WORKMODE", 5);
    EXPECT_EQ(Range(), std::make_pair(0, 3));
    EXPECT_EQ(Pos(), 0);
    EXPECT_TRUE(hall->FindController(3)->FindDoor(1)->IsLockedDown());
}

// The range is 32 bits wide: above 65535 doors the bar still shows the true share.
TEST_F(Emergency, TheBarCountsMoreThan65535Doors)
{
    CASHost* hall = AddHost(1, 5);
    int32_t controllerId = 0;
    int32_t doors = 0;
    for (int32_t total : {65535, 65536, 70000})
    {
        // Doors are added in controllers of 1000. For 65535 the loop makes 65 full controllers and
        // one of 535; 65536 then adds one controller of 1 door, and 70000 adds four of 1000 and
        // one of 464.
        for (; doors < total; doors += 1000)
        {
            auto controller = std::make_unique<CController>(++controllerId);
            for (int32_t d = 0; d < std::min(1000, total - doors); ++d)
            {
                auto door = std::make_unique<CDoor>(controllerId, d);
                door->SetWorkMode(d % 2 == 0 ? 6 : 3);
                controller->AddDoor(std::move(door));
            }
            hall->AddController(std::move(controller));
        }
        // The loop steps past the total (to 66000 for 65535), so the counter is set back to the
        // number of doors actually added.
        doors = total;
        // With no mode set, each OnLockDown is a first click and so recounts; a repeated click
        // would keep the earlier count.
        dlg->m_nEmergencyMode = CVOZadoraTestDlg::EMERGENCY_NONE;
        dlg->OnLockDown();
        const DoorTally walked = CountDoorsOneByOne(dlg->m_mapHosts);
        ASSERT_EQ(walked.m_nDoors, total);
        EXPECT_EQ(Range(), std::make_pair(0, total)) << total;
        EXPECT_EQ(Pos(), walked.m_nLockedDown) << total;
        EXPECT_EQ(dlg->m_progress.Percent(), 50) << total;
    }
}

// Whatever happens to hosts, controllers and doors, the counts that the recount reads are those of a
// walk over every door, and the bar shows them.
TEST_F(Emergency, TheRecountAlwaysEqualsAWalkOverEveryDoor)
{
    // The fixed seed makes the 600 steps the same on every run, so a failing step number can be
    // replayed.
    std::mt19937 random(20240611);
    auto pick = [&](int n) { return static_cast<int32_t>(random() % static_cast<unsigned>(n)); };
    const int32_t modes[] = {3, 5, 6, 7, 8, 9};
    auto ints = [&](std::initializer_list<std::pair<const wchar_t*, LONG>> values)
    {
        fake->ClearAnswers();
        for (const auto& [key, value] : values)
            fake->Answer(DISPID_VZ_GET_INT_PARAM, key, Variant::Int4(value));
    };

    for (int32_t id = 1; id <= 3; ++id)
        AddHost(id, 4 + id);
    for (int step = 0; step < 600; ++step)
    {
        const int32_t hostId = 1 + pick(3);
        // FindHost can give null once case 8 has removed the host, which is why cases 7 and 8
        // check it.
        CASHost* host = dlg->FindHost(hostId);
        const LONG link = 4 + hostId;
        const LONG controllerId = pick(4);
        const LONG doorId = pick(5);
        // Of the ten draws, door parameters take two, work-mode reports three and each other
        // action one.
        switch (pick(10))
        {
        case 0:
            ints({{L"C_ID", controllerId}, {L"C_TYPE", 1}});
            FireMessage(L"CTRL_PARAM", link);
            break;
        case 1:
        case 2:
            ints({{L"C_ID", controllerId}, {L"D_ID", doorId}, {L"D_WORKMODE", modes[pick(6)]}});
            FireMessage(L"DOOR_PARAM", link);
            break;
        case 3:
        case 4:
        case 5: // a report, which recounts by itself
            ints({{L"C_ID", controllerId}, {L"D_ID", doorId}, {L"D_WORKMODE", modes[pick(6)]}});
            FireMessage(L"DOOR_WORKMODE", link);
            break;
        case 6:
            ints({{L"C_ID", controllerId}, {L"D_ID", pick(3) == 0 ? -1 : doorId}});
            FireMessage(L"KESTRANE_REMOVE_MONITOR", link);
            break;
        case 7: // the link comes up again: the host's devices go
            if (host)
                dlg->OnConnected(200, link);
            break;
        case 8: // the host is removed, or configured again
            if (host && pick(2) == 0)
                dlg->RemoveHost(hostId);
            else if (!host)
                AddHost(hostId, link);
            break;
        case 9:
            if (pick(2) == 0)
                dlg->OnLockDown();
            else
                dlg->OnForceUnlock();
            break;
        }
        // The bar is calibrated after every step, whatever the action was, before the counts are
        // compared.
        dlg->CalibrateProgress();
        const DoorTally walked = CountDoorsOneByOne(dlg->m_mapHosts);
        ASSERT_EQ(dlg->m_mapHosts.Tally(), walked) << "step " << step;
        ASSERT_EQ(dlg->m_nDoorTotal, walked.m_nDoors) << "step " << step;
        // Only the count that matches the current mode is expected as done; with no mode it is 0.
        const int32_t done =
            dlg->m_nEmergencyMode == CVOZadoraTestDlg::EMERGENCY_LOCK_DOWN      ? walked.m_nLockedDown
            : dlg->m_nEmergencyMode == CVOZadoraTestDlg::EMERGENCY_FORCE_UNLOCK ? walked.m_nForceUnlocked
                                                                                : 0;
        ASSERT_EQ(dlg->m_nDoorsDone, done) << "step " << step;
        // With no doors a button leaves the bar's range as it was, so the range and position are
        // only checked when some door exists.
        if (walked.m_nDoors > 0)
        {
            ASSERT_EQ(Range(), std::make_pair(0, walked.m_nDoors)) << "step " << step;
            ASSERT_EQ(Pos(), done) << "step " << step;
        }
    }
}

TEST_F(Emergency, FilterMenuMarksChooseTheFilterCaptionAndButton)
{
    struct Step
    {
        UINT command;
        bool unlockChecked, lockChecked;
        int32_t filter;
        const wchar_t* caption;
    };
    // Each row gives a command and the state it must leave: filter 0 with "Unlocked doors", 1 with
    // "Locked doors", and -1 with the plain "Filter" caption.
    const Step steps[] = {
        {ID_FILTER_UNLOCK, true, false, 0, L"Unlocked doors"},
        {ID_FILTER_REFRESH, true, false, 0, L"Unlocked doors"}, // no mark changes
        {ID_FILTER_LOCK, false, true, 1, L"Locked doors"},      // the mark moves
        {ID_FILTER_LOCK, false, false, -1, L"Filter"},          // the checked item again clears it
        {ID_FILTER_REFRESH, false, false, -1, L"Filter"},
        {ID_FILTER_LOCK, false, true, 1, L"Locked doors"},
        {ID_FILTER_UNLOCK, true, false, 0, L"Unlocked doors"},
        {ID_FILTER_UNLOCK, false, false, -1, L"Filter"},
    };
    auto checked = [&](UINT id) { return (dlg->m_menuFilter.GetMenuState(id) & MF_CHECKED) != 0; };
    ASSERT_TRUE(dlg->m_menuFilter);
    EXPECT_FALSE(checked(ID_FILTER_UNLOCK) || checked(ID_FILTER_LOCK)) << "both unchecked at start";
    for (const Step& s : steps)
    {
        // Sent as WM_COMMAND so that the dialog's message map routes it, rather than calling the
        // handler directly.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(s.command, 0), 0); // as the menu sends it
        EXPECT_EQ(checked(ID_FILTER_UNLOCK), s.unlockChecked) << s.command;
        EXPECT_EQ(checked(ID_FILTER_LOCK), s.lockChecked) << s.command;
        EXPECT_EQ(dlg->m_tree.m_nDoorFilter, s.filter) << s.command;
        EXPECT_EQ(dlg->m_lblFilter.GetWindowText(), s.caption) << s.command;
        EXPECT_EQ(dlg->m_btnFilter.GetCheck(), s.filter == -1 ? BST_UNCHECKED : BST_CHECKED) << s.command;
    }
}

TEST_F(Emergency, FilterZeroHidesLockedDoorsAndClearingBringsThemBackWithTheirController)
{
    CASHost* hall = AddHost(1, 5);
    hall->m_strName = L"Hall";
    AddDoors(hall, 1, {6, 3});
    AddDoors(hall, 2, {9, 6});
    dlg->m_tree.UpdateHostNode(hall);
    ShowAll();
    // Doors in modes 6 and 9 show image 7 and the mode-3 door shows image 5, in the form
    // name:image+[children].
    ASSERT_EQ(Tree(), L"Hall:0+[C1:3+[D1.0:7,D1.1:5],C2:3+[D2.0:7,D2.1:7]]");

    // Filter 0 hides the three image-7 doors, which empties C2.
    dlg->OnDoorFilter(ID_FILTER_UNLOCK);
    EXPECT_EQ(Tree(), L"Hall:0+[C1:3+[D1.1:5]]") << "a controller goes with its last shown door";

    // A door that reports lock down disappears; one that leaves it comes back.
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"C_ID", Variant::Int4(1));
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"D_ID", Variant::Int4(1));
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"D_WORKMODE", Variant::Int4(6));
    // D1.1 moving to mode 6 empties C1 as well, so only the host is left.
    FireMessage(L"DOOR_WORKMODE", 5);
    EXPECT_EQ(Tree(), L"Hall:0");

    // A second ID_FILTER_UNLOCK clears the filter, and both controllers come back with all four
    // doors.
    dlg->OnDoorFilter(ID_FILTER_UNLOCK);
    EXPECT_EQ(Tree(), L"Hall:0+[C1:3+[D1.0:7,D1.1:7],C2:3+[D2.0:7,D2.1:7]]");

    // With all four doors now locked down, filter 1 hides none of them.
    dlg->OnDoorFilter(ID_FILTER_LOCK);
    EXPECT_EQ(Tree(), L"Hall:0+[C1:3+[D1.0:7,D1.1:7],C2:3+[D2.0:7,D2.1:7]]") << "nothing is force-unlocked";
}
