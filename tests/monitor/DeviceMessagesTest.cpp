// The eight device messages, each delivered through the fake control: which keys are read and in what
// order, what the model keeps and what the tree shows.
#include "tests/monitor/MainDialogFixture.h"

#include <functional>
#include <map>

namespace
{
// Each case rebuilds the same installation, answers the keys of one message and fires it on link
// 5.
struct DeviceMessages : MainDialogFixture
{
    // A connected host "Hall" on link 5 with controller 3 "East" (online) and its door 0 "Lobby".
    CASHost* Installation()
    {
        // Removing all hosts first gives every case the same single host, so its starting tree is
        // always kInstalled.
        dlg->RemoveAllHosts();
        auto created = std::make_unique<CASHost>(1);
        created->m_strName = L"Hall";
        created->m_nLinkNo = 5;
        created->m_bConnected = true;
        CASHost* host = created.get();
        dlg->AddHost(std::move(created));
        auto controller = std::make_unique<CController>(3);
        controller->m_strName = L"East";
        controller->m_nStatus = 6;
        auto door = std::make_unique<CDoor>(3, 0);
        door->m_strName = L"Lobby";
        controller->AddDoor(std::move(door));
        CController* east = controller.get();
        host->AddController(std::move(controller));
        // Without this call the tree would show only the host. The door's item is what puts East
        // and Lobby into the rendered tree.
        dlg->m_tree.UpdateDoorNode(host, east, east->FindDoor(0));
        return host;
    }

    // The keys read from the delivered message, in order.
    std::vector<std::wstring> KeysRead() const
    {
        // Keeps only the key argument of each parameter read. The argument is logged with a type
        // prefix ("BSTR:C_ID" in the fake's format), and substr(5) cuts that to "C_ID".
        std::vector<std::wstring> keys;
        for (const FakeCall& call : fake->m_calls)
            if (call.dispid == DISPID_VZ_GET_INT_PARAM || call.dispid == DISPID_VZ_GET_STRING_PARAM)
                keys.push_back(call.args.at(0).substr(5));
        return keys;
    }
};

using Keys = std::vector<std::wstring>;
// The rendering of the untouched installation. Cases that expect it check that the message left
// the tree as it was.
const wchar_t kInstalled[] = L"Hall:0+[East:2+[Lobby:5]]";
} // namespace

// Read order matters. The CTRL_PARAM cases read all three keys even when none is answered. An
// unknown door or controller stops the reading right after C_ID and D_ID, so D_STATUS and
// D_WORKMODE are never read. A host that is not connected reads nothing. CHECK_ALIVE reads no key,
// and HOST_PARAM stores the name but leaves the tree label unchanged.
TEST_F(DeviceMessages, EachMessageReadsItsKeysInOrderAndOnlyForKnownDevices)
{
    const struct
    {
        const char* what;
        const wchar_t* message;
        std::map<std::wstring, LONG> ints;
        std::map<std::wstring, std::wstring> texts;
        Keys keys;
        const wchar_t* tree;
        std::function<void(CASHost&)> prepare; // before the message
        std::function<bool(const CASHost&)> model;
    } cases[] = {
        {"new controller",
         L"CTRL_PARAM",
         {{L"C_ID", 4}, {L"C_TYPE", 2}},
         {{L"C_NAME", L"West"}},
         {L"C_ID", L"C_TYPE", L"C_NAME"},
         L"Hall:0+[East:2+[Lobby:5],West:3]",
         nullptr,
         [](const CASHost& h)
         { return h.m_mapControllers.size() == 2 && h.FindController(4)->m_nType == 2; }},
        {"known controller renamed",
         L"CTRL_PARAM",
         {{L"C_ID", 3}, {L"C_TYPE", 7}},
         {{L"C_NAME", L"Main"}},
         {L"C_ID", L"C_TYPE", L"C_NAME"},
         L"Hall:0+[Main:2+[Lobby:5]]",
         nullptr,
         [](const CASHost& h)
         { return h.m_mapControllers.size() == 1 && h.FindController(3)->m_nType == 7; }},
        {"an empty name replaces the default",
         L"CTRL_PARAM",
         {{L"C_ID", 4}},
         {},
         {L"C_ID", L"C_TYPE", L"C_NAME"},
         L"Hall:0+[East:2+[Lobby:5],:3]",
         nullptr,
         [](const CASHost& h) { return h.FindController(4)->m_strName.empty(); }},
        {"controller offline",
         L"CTRL_STATUS",
         {{L"C_ID", 3}, {L"C_STATUS", 2}},
         {},
         {L"C_ID", L"C_STATUS"},
         L"Hall:0+[East:3+[Lobby:5]]",
         nullptr,
         [](const CASHost& h) { return h.FindController(3)->m_nStatus == 2; }},
        {"status of an unknown controller",
         L"CTRL_STATUS",
         {{L"C_ID", 4}, {L"C_STATUS", 6}},
         {},
         {L"C_ID", L"C_STATUS"},
         kInstalled,
         nullptr,
         [](const CASHost& h) { return !h.FindController(4); }},
        {"new door locked down",
         L"DOOR_PARAM",
         {{L"C_ID", 3}, {L"D_ID", 1}, {L"D_WORKMODE", 6}},
         {{L"D_NAME", L"Dock"}},
         {L"C_ID", L"D_ID", L"D_NAME", L"D_WORKMODE"},
         L"Hall:0+[East:2+[Lobby:5,Dock:7]]",
         nullptr,
         [](const CASHost& h) { return h.FindController(3)->FindDoor(1)->m_nControllerID == 3; }},
        {"known door renamed, force-unlocked",
         L"DOOR_PARAM",
         {{L"C_ID", 3}, {L"D_ID", 0}, {L"D_WORKMODE", 5}},
         {{L"D_NAME", L"Foyer"}},
         {L"C_ID", L"D_ID", L"D_NAME", L"D_WORKMODE"},
         L"Hall:0+[East:2+[Foyer:6]]",
         nullptr,
         [](const CASHost& h) { return h.FindController(3)->m_mapDoors.size() == 1; }},
        {"door of a controller never announced",
         L"DOOR_PARAM",
         {{L"C_ID", 9}, {L"D_ID", 0}},
         {},
         {L"C_ID", L"D_ID"},
         kInstalled,
         nullptr,
         [](const CASHost& h) { return !h.FindController(9); }},
        {"door opens",
         L"DOOR_STATUS",
         {{L"C_ID", 3}, {L"D_ID", 0}, {L"D_STATUS", 2}},
         {},
         {L"C_ID", L"D_ID", L"D_STATUS"},
         L"Hall:0+[East:2+[Lobby:4]]",
         [](CASHost& h) { h.FindController(3)->FindDoor(0)->SetWorkMode(6); },
         [](const CASHost& h) { return h.FindController(3)->FindDoor(0)->IsOpen(); }},
        {"status of an unknown door",
         L"DOOR_STATUS",
         {{L"C_ID", 3}, {L"D_ID", 5}, {L"D_STATUS", 2}},
         {},
         {L"C_ID", L"D_ID"},
         kInstalled,
         nullptr,
         [](const CASHost& h) { return !h.FindController(3)->FindDoor(5); }},
        {"work mode force-unlock",
         L"DOOR_WORKMODE",
         {{L"C_ID", 3}, {L"D_ID", 0}, {L"D_WORKMODE", 5}},
         {},
         {L"C_ID", L"D_ID", L"D_WORKMODE"},
         L"Hall:0+[East:2+[Lobby:6]]",
         nullptr,
         [](const CASHost& h) { return h.FindController(3)->FindDoor(0)->IsForceUnlocked(); }},
        {"work mode of a door under an unknown controller",
         L"DOOR_WORKMODE",
         {{L"C_ID", 4}, {L"D_ID", 0}, {L"D_WORKMODE", 5}},
         {},
         {L"C_ID", L"D_ID"},
         kInstalled,
         nullptr,
         nullptr},
        {"remove a door",
         L"KESTRANE_REMOVE_MONITOR",
         {{L"C_ID", 3}, {L"D_ID", 0}},
         {},
         {L"C_ID", L"D_ID"},
         L"Hall:0+[East:2]",
         nullptr,
         [](const CASHost& h) { return h.FindController(3)->m_mapDoors.empty(); }},
        {"remove a controller",
         L"KESTRANE_REMOVE_MONITOR",
         {{L"C_ID", 3}, {L"D_ID", -1}},
         {},
         {L"C_ID", L"D_ID"},
         L"Hall:0",
         nullptr,
         [](const CASHost& h) { return h.m_mapControllers.empty(); }},
        {"remove what is not there",
         L"KESTRANE_REMOVE_MONITOR",
         {{L"C_ID", 4}, {L"D_ID", -1}},
         {},
         {L"C_ID", L"D_ID"},
         kInstalled,
         nullptr,
         [](const CASHost& h) { return h.m_mapControllers.size() == 1; }},
        {"remove a door that is not there",
         L"KESTRANE_REMOVE_MONITOR",
         {{L"C_ID", 3}, {L"D_ID", 4}},
         {},
         {L"C_ID", L"D_ID"},
         kInstalled,
         nullptr,
         nullptr},
        {"the host's name waits for the next update",
         L"HOST_PARAM",
         {},
         {{L"H_NAME", L"North"}},
         {L"H_NAME"},
         kInstalled,
         nullptr,
         [](const CASHost& h) { return h.m_strName == L"North"; }},
        {"keep-alive answer clears the stamp",
         L"CHECK_ALIVE",
         {},
         {},
         {},
         kInstalled,
         [](CASHost& h) { h.m_dwAliveStamp = 1234; },
         [](const CASHost& h) { return h.m_dwAliveStamp == 0; }},
        {"a host not connected reads nothing",
         L"CTRL_PARAM",
         {{L"C_ID", 4}},
         {},
         {},
         kInstalled,
         [](CASHost& h) { h.m_bConnected = false; },
         [](const CASHost& h) { return !h.FindController(4); }},
    };
    for (const auto& c : cases)
    {
        CASHost* host = Installation();
        if (c.prepare)
            c.prepare(*host);
        // Drops the previous case's answers. The "empty name" case depends on C_TYPE and C_NAME
        // being left unanswered.
        fake->ClearAnswers();
        for (const auto& [key, value] : c.ints)
            fake->Answer(DISPID_VZ_GET_INT_PARAM, key, Variant::Int4(value));
        for (const auto& [key, value] : c.texts)
            fake->Answer(DISPID_VZ_GET_STRING_PARAM, key, Variant::String(value));
        fake->m_calls.clear();
        // Link 5 is the installed host's link. S_OK is expected even when the message is ignored.
        EXPECT_EQ(FireMessage(c.message, 5), S_OK) << c.what;
        EXPECT_EQ(KeysRead(), c.keys) << c.what;
        EXPECT_EQ(Tree(), c.tree) << c.what;
        if (c.model)
            EXPECT_TRUE(c.model(*host)) << c.what;
    }
}

// C_ID -1 is expected to disconnect the host's link and leave the tree unchanged. Per the
// connection tests, the devices are wiped only when the host connects again.
TEST_F(DeviceMessages, RemovingTheWholeHostReconnectsIt)
{
    Installation();
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"C_ID", Variant::Int4(-1));
    fake->Answer(DISPID_VZ_GET_INT_PARAM, L"D_ID", Variant::Int4(0));
    fake->m_calls.clear();
    FireMessage(L"KESTRANE_REMOVE_MONITOR", 5);
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"Disconnect 5"});
    EXPECT_EQ(Tree(), kInstalled) << "the devices go when the host connects again";
}
