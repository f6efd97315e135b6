// The connection life cycle: connect passes, the three link events, the keep-alive pass with the
// tick count from the test, the tray reports, adding and removing hosts.
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/PumpMessages.h"

#include <functional>

namespace
{
// Adds two helpers over MainDialogFixture. Add uses the name as both display name and address, so
// the host's Connect call in the expectations reads "Connect hall:9987".
struct Connection : MainDialogFixture
{
    // Returns the pointer taken before the move. AddHost then holds the host, and the tests use
    // the pointer only while the host is still in the dialog.
    CASHost* Add(int32_t id, const wchar_t* name)
    {
        auto host = std::make_unique<CASHost>(id);
        host->m_strName = name;
        host->m_strAddress = name;
        CASHost* raw = host.get();
        EXPECT_TRUE(dlg->AddHost(std::move(host)));
        return raw;
    }
    // Looks up the tree item labelled with the host's name and returns its image index. The cases
    // expect 0 for a connected host and 1 otherwise.
    int HostImage(const wchar_t* name) const
    {
        return ItemImage(dlg->m_tree.m_hWnd, FindItem(dlg->m_tree.m_hWnd, {name}));
    }
};

// One step of a sequence: a connect pass, or a link event with its link number and client id.
struct Step
{
    // The loop in the test switches on the kind to pick the dialog call for each step.
    enum Kind
    {
        Pass,
        Connected,
        ConnectFailed,
        Closed
    } kind;
    // A Pass step ignores the link number, so the default 0 never reaches a link event.
    int link = 0;
    // 200 is the client id whose events the cases expect to act on. Steps with 201 stand for
    // another client and are expected to change nothing.
    int client = 200;
};
} // namespace

// Each case starts from a single fresh host "hall", runs its steps in order, and then checks the
// link number, the connected flag, the privilege, the link calls, the tray reports and the tree
// image.
TEST_F(Connection, LinkEventsMoveAHostBetweenIdleConnectingAndConnected)
{
    using S = Step;
    const std::wstring kConnect = L"Connect hall:9987";
    const std::wstring kLogin = L"SendRequest REMOTEMONITOR_LOGIN 5";
    const struct
    {
        const char* what;
        // The fake Connect returns this value, and the host keeps it as its link number. The cases
        // expect 5, 0 or -1 to be stored as given.
        long connectAnswer;
        std::vector<Step> steps;
        // The expected m_nLinkNo afterwards. An event 5 or 3 on a connected host leaves it 0,
        // while event 5 on a host still connecting leaves the old 5.
        int32_t link;
        bool connected;
        std::vector<std::wstring> calls;
        // The tray reports expected, in order. With one host, connecting reports 0 and closing
        // reports 2. A connect failure reports nothing, even on a connected host.
        std::vector<WPARAM> tray;
    } cases[] = {
        {"a pass opens a link", 5, {{S::Pass}}, 5, false, {kConnect}, {}},
        {"a connecting host gets no second Connect", 5, {{S::Pass}, {S::Pass}}, 5, false, {kConnect}, {}},
        {"Connect answering 0 leaves it idle for the next pass",
         0,
         {{S::Pass}, {S::Pass}},
         0,
         false,
         {kConnect, kConnect},
         {}},
        {"Connect answering -1 too", -1, {{S::Pass}, {S::Pass}}, -1, false, {kConnect, kConnect}, {}},
        {"event 4 connects and logs in", 5, {{S::Pass}, {S::Connected, 5}}, 5, true, {kConnect, kLogin}, {0}},
        {"event 4 again logs in again",
         5,
         {{S::Pass}, {S::Connected, 5}, {S::Connected, 5}},
         5,
         true,
         {kConnect, kLogin, kLogin},
         {0, 0}},
        {"event 5 makes it idle without a tray report; the next pass connects",
         5,
         {{S::Pass}, {S::ConnectFailed, 5}, {S::Pass}},
         5,
         false,
         {kConnect, kConnect},
         {}},
        {"event 5 on a connected host",
         5,
         {{S::Pass}, {S::Connected, 5}, {S::ConnectFailed, 5}},
         0,
         false,
         {kConnect, kLogin},
         {0}},
        {"event 3 on a connected host",
         5,
         {{S::Pass}, {S::Connected, 5}, {S::Closed, 5}},
         0,
         false,
         {kConnect, kLogin},
         {0, 2}},
        {"event 3 for a link no host has", 5, {{S::Pass}, {S::Closed, 9}}, 5, false, {kConnect}, {}},
        {"event 5 for a link no host has", 5, {{S::Pass}, {S::ConnectFailed, 9}}, 5, false, {kConnect}, {}},
        {"event 4 for a link no host has is dropped",
         5,
         {{S::Pass}, {S::Connected, 9}},
         5,
         false,
         {kConnect, L"Disconnect 9"},
         {}},
        {"an event of another client changes nothing",
         5,
         {{S::Pass}, {S::Connected, 5, 201}, {S::ConnectFailed, 5, 201}, {S::Closed, 5, 201}},
         5,
         false,
         {kConnect},
         {}},
    };
    for (const auto& c : cases)
    {
        // Clears the previous case's host so that id 1 can be added again and no link number or
        // link state carries over.
        dlg->RemoveAllHosts();
        CASHost* host = Add(1, L"hall");
        // A nonzero privilege, so that the check below can tell whether a drop reset it.
        host->m_nPrivilege = 0x180;
        // The answer is set before the call log is cleared, so only this case's link calls are
        // compared.
        fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int4(c.connectAnswer));
        fake->m_calls.clear();
        tray.m_states.clear();
        for (const Step& step : c.steps)
        {
            switch (step.kind)
            {
            case Step::Pass:
                dlg->ConnectAllHosts();
                break;
            case Step::Connected:
                dlg->OnConnected(step.client, step.link);
                break;
            case Step::ConnectFailed:
                dlg->OnConnectFailed(step.client, step.link);
                break;
            case Step::Closed:
                dlg->OnClosed(step.client, step.link);
                break;
            }
        }
        EXPECT_EQ(host->m_nLinkNo, c.link) << c.what;
        EXPECT_EQ(host->m_bConnected, c.connected) << c.what;
        // A case counts as dropped when any step was event 5 or 3 on link 5 from client 200. For
        // example, "event 5 makes it idle" never connected but still expects privilege 0, while
        // "event 3 for a link no host has" uses link 9 and keeps 0x180.
        bool dropped = false;
        for (const Step& step : c.steps)
            dropped |= (step.kind == Step::ConnectFailed || step.kind == Step::Closed) && step.link == 5 &&
                       step.client == 200;
        EXPECT_EQ(host->m_nPrivilege, dropped ? 0u : 0x180u) << c.what;
        EXPECT_EQ(LinkCalls(), c.calls) << c.what;
        EXPECT_EQ(tray.m_states, c.tray) << c.what;
        EXPECT_EQ(HostImage(L"hall"), c.connected ? 0 : 1) << c.what;
    }
}

// Closing keeps the controllers, their tree items and the alive stamp. The next OnConnected wipes
// all three, reports tray 0 and sends the login request.
TEST_F(Connection, ConnectingWipesTheDevicesAndTheirItemsButClosingKeepsThem)
{
    CASHost* host = Add(1, L"hall");
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int4(5));
    dlg->ConnectAllHosts();
    dlg->OnConnected(200, 5);
    auto controller = std::make_unique<CController>(3);
    controller->m_strName = L"East";
    controller->m_nStatus = 6;
    controller->AddDoor(std::make_unique<CDoor>(3, 0));
    CController* east = controller.get();
    host->AddController(std::move(controller));
    // Adds the controller and door items to the tree. Tree() renders each node as name:image, with
    // its children in +[...].
    dlg->m_tree.UpdateDoorNode(host, east, east->FindDoor(0));
    host->m_dwAliveStamp = 777;
    ASSERT_EQ(Tree(), L"hall:0+[East:2+[Door 1:5]]");

    dlg->OnClosed(200, 5);
    EXPECT_EQ(Tree(), L"hall:1+[East:2+[Door 1:5]]") << "the last known devices under a closed host";
    EXPECT_EQ(host->m_mapControllers.size(), 1u);
    EXPECT_EQ(host->m_dwAliveStamp, 777u);

    // This pass reconnects the closed host because the close left it idle. The log is cleared
    // afterwards so that only OnConnected's calls are checked.
    dlg->ConnectAllHosts();
    fake->m_calls.clear();
    tray.m_states.clear();
    dlg->OnConnected(200, 5);
    EXPECT_EQ(Tree(), L"hall:0");
    EXPECT_TRUE(host->m_mapControllers.empty());
    EXPECT_EQ(host->m_dwAliveStamp, 0u);
    EXPECT_EQ(tray.m_states, std::vector<WPARAM>{0});
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"SendRequest REMOTEMONITOR_LOGIN 5"});
}

TEST_F(Connection, KeepAliveAsksOnceAndReconnectsAHostSilentForMoreThan20000Ms)
{
    int readings = 0;
    // A static local can be used by a lambda without a capture. A captureless lambda converts to a
    // plain function pointer, and that is what is assigned to g_pfnTickCount.
    static int* s_readings = nullptr;
    s_readings = &readings;
    g_pfnTickCount = []
    {
        ++*s_readings;
        return s_now;
    };
    CASHost* hall = Add(1, L"hall");
    CASHost* yard = Add(2, L"yard");
    // This host has no link and is not connected, so no pass asks it. The check after the passes
    // expects its stamp to stay 0.
    CASHost* idle = Add(3, L"idle");
    hall->m_nLinkNo = 5;
    hall->m_bConnected = true;
    yard->m_nLinkNo = 6;
    yard->m_bConnected = true;
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int4(8));

    // The hall never answers; the yard answers every request before the next pass.
    const struct
    {
        DWORD now;
        std::vector<std::wstring> calls;
        std::function<void()> after;
    } passes[] = {
        {1000,
         {L"SendRequest CHECK_ALIVE 5", L"SendRequest CHECK_ALIVE 6"},
         [&] { FireMessage(L"CHECK_ALIVE", 6); }},
        {11000, {L"SendRequest CHECK_ALIVE 6"}, [&] { FireMessage(L"CHECK_ALIVE", 6); }},
        {21000, {L"SendRequest CHECK_ALIVE 6"}, nullptr}, // exactly 20000: still waiting
        {21001, {L"Disconnect 5"}, nullptr},              // the yard waits for its answer
        {31001, {L"Disconnect 5"}, [&] { dlg->OnClosed(200, 5); }},
        {41001, {L"Disconnect 6"}, nullptr},
    };
    // Trace: at 1000 both hosts are asked. At 11000 the hall has waited 10000 and is not asked
    // again. At 21000 it has waited exactly 20000 and still waits. At 21001 it is disconnected,
    // and again at 31001 because its link has not yet closed. After OnClosed its link is 0 and it
    // is skipped. The yard, asked at 21000 and never answering, is disconnected at 41001 after
    // 20001.
    for (const auto& pass : passes)
    {
        // The tick lambda returns s_now. readings is reset so that the check below sees how many
        // times the pass read the clock.
        s_now = pass.now;
        readings = 0;
        fake->m_calls.clear();
        dlg->KeepAlivePass();
        EXPECT_EQ(LinkCalls(), pass.calls) << pass.now;
        EXPECT_EQ(readings, 1) << "one reading per pass";
        if (pass.after)
            pass.after();
    }
    EXPECT_EQ(hall->m_nLinkNo, 0);
    EXPECT_EQ(idle->m_dwAliveStamp, 0u);
    fake->m_calls.clear();
    dlg->ConnectAllHosts();
    // The yard still has link 6 and is still marked connected, so only the hall, whose link
    // closed, and the idle host get Connect.
    EXPECT_EQ(LinkCalls(), (std::vector<std::wstring>{L"Connect hall:9987", L"Connect idle:9987"}));
}

// The hall is asked at the first pass and never answers, so its stamp alone decides the wait.
TEST_F(Connection, AWrappedTickCountRestartsTheWait)
{
    CASHost* hall = Add(1, L"hall");
    hall->m_nLinkNo = 5;
    hall->m_bConnected = true;
    const struct
    {
        DWORD now;
        DWORD stamp;
        bool reconnect;
    } passes[] = {
        {0xFFFFF000u, 0xFFFFF000u, false}, // the request goes out just before the wrap
        {500, 500, false},                 // now is less than the stamp: the wait counts from now
        {20500, 500, false},
        {20501, 500, true},
    };
    // At 500 the tick count is below the stamp 0xFFFFF000, so the pass takes the wait as starting
    // now: the stamp becomes 500 and no disconnect follows. From there 20500 is 20000 elapsed,
    // which still waits, and 20501 is 20001, which disconnects. The stamp stays 500 throughout,
    // with no new request.
    for (const auto& pass : passes)
    {
        s_now = pass.now;
        fake->m_calls.clear();
        dlg->KeepAlivePass();
        EXPECT_EQ(hall->m_dwAliveStamp, pass.stamp) << pass.now;
        EXPECT_EQ(!fake->CallsOf(DISPID_VZ_DISCONNECT).empty(), pass.reconnect) << pass.now;
    }
}

// Trace of the ten reports: each Add reports 2 (none connected); the connects report 1, 1, 0;
// closing b reports 1; removing b leaves a and c connected, 0; removing a, 0; removing c empties
// the map, 2. So 0 means all, 1 some and 2 none.
TEST_F(Connection, TheTrayHearsWhetherAllSomeOrNoHostsAreConnected)
{
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int4(0));
    Add(1, L"a")->m_nLinkNo = 5;
    Add(2, L"b")->m_nLinkNo = 6;
    Add(3, L"c")->m_nLinkNo = 7;
    dlg->OnConnected(200, 5);
    dlg->OnConnected(200, 6);
    dlg->OnConnected(200, 7);
    dlg->OnClosed(200, 6);
    dlg->RemoveHost(2);
    dlg->RemoveHost(1);
    dlg->RemoveHost(3);
    EXPECT_EQ(tray.m_states, (std::vector<WPARAM>{2, 2, 2, 1, 1, 0, 1, 0, 0, 2}));
}

// Id -1, a duplicate id and null are all refused, with no tray report and no change to the tree.
TEST_F(Connection, AddingAndRemovingHosts)
{
    Add(1, L"hall");
    tray.m_states.clear();
    for (int32_t id : {-1, 1})
    {
        auto refused = std::make_unique<CASHost>(id);
        EXPECT_FALSE(dlg->AddHost(std::move(refused))) << id;
        EXPECT_NE(refused, nullptr) << "a refused host stays with the caller";
    }
    EXPECT_FALSE(dlg->AddHost(nullptr));
    EXPECT_TRUE(tray.m_states.empty());
    EXPECT_EQ(Tree(), L"hall:1");

    // A host removed while connecting: its link goes, and the link's later events find no host.
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int4(5));
    // Opens link 5 for the hall. Removing the hall while it is connecting sends Disconnect 5.
    // After that, events 5 and 3 on link 5 find no host and add no calls.
    dlg->ConnectAllHosts();
    fake->m_calls.clear();
    EXPECT_TRUE(dlg->RemoveHost(1));
    // Removing an id that is no longer present returns false and makes no link call.
    EXPECT_FALSE(dlg->RemoveHost(1));
    dlg->OnConnectFailed(200, 5);
    dlg->OnClosed(200, 5);
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"Disconnect 5"});
    EXPECT_EQ(tray.m_states, std::vector<WPARAM>{2});
    EXPECT_EQ(Tree(), L"");
    EXPECT_TRUE(dlg->m_mapHosts.empty());
}

// A second dialog with its own fake control. After Create, adding a host leads to a Connect within
// 2000 ms of pumping messages, with no explicit ConnectAllHosts call. The tree control is expected
// to have id 1016.
TEST_F(Connection, TheFirstConnectPassRunsAtOnceAfterInitialisation)
{
    auto other = FakeControl::Make();
    CVOZadoraTestDlg second;
    second.m_clientHost.SetControlFactory(
        [&] { return ComPtr<IDispatch>(static_cast<IDispatch*>(other.get())); });
    ASSERT_TRUE(second.Create());
    auto host = std::make_unique<CASHost>(1);
    host->m_strAddress = L"hall";
    second.AddHost(std::move(host));
    EXPECT_TRUE(PumpUntil([&] { return !other->CallsOf(DISPID_VZ_CONNECT).empty(); }, 2000));
    EXPECT_NE(second.m_tree.m_hWnd, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(second.m_tree.m_hWnd), 1016);
}
