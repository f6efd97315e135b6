/*
 * These tests check how the dialog routes a host message to its handler. They check the handler
 * table's names, and that OnMessage and OnMessage2 give the same calls for a table of names,
 * client ids and link numbers. They also check that both message events of the control reach the
 * dispatcher. The login handler is the visible one: it reads R_RESULT, and with the answer given
 * here it ends by disconnecting link 5.
 */
#include "tests/monitor/MainDialogFixture.h"

#include <set>

namespace
{
using Dispatch = MainDialogFixture;

// The login handler is the one whose work the control sees: it reads "R_RESULT" first.
const FakeCall kLoginRead{DISPID_VZ_GET_RESULT_INT, {L"BSTR:R_RESULT"}};
// The tests refuse every login, so a reply that was handled ends in this.
const FakeCall kRefusedDrop{DISPID_VZ_DISCONNECT, {L"I4:5"}};
} // namespace

// The table must hold exactly these nine names, each with a non-null handler.
TEST_F(Dispatch, EveryHostMessageHasItsHandler)
{
    std::set<std::wstring> names;
    for (const auto& [name, handler] : dlg->m_mapHandlers)
    {
        names.insert(name);
        EXPECT_NE(handler, nullptr);
    }
    EXPECT_EQ(names, (std::set<std::wstring>{L"REMOTEMONITOR_LOGIN", L"HOST_PARAM", L"CHECK_ALIVE",
                                             L"CTRL_PARAM", L"CTRL_STATUS", L"DOOR_PARAM", L"DOOR_STATUS",
                                             L"DOOR_WORKMODE", L"KESTRANE_REMOVE_MONITOR"}));
    EXPECT_EQ(dlg->m_mapHandlers.at(L"REMOTEMONITOR_LOGIN"), &CVOZadoraTestDlg::OnLoginReply);
}

// Names must match exactly, so letter case or a trailing space finds nothing. A link no host has
// gets a Disconnect of that link from either client, even link 0. Another client on a known link,
// or a null name, gets nothing.
TEST_F(Dispatch, TableOfCases)
{
    const struct
    {
        const char* what;
        int clientId;
        const wchar_t* name;
        int linkNo;
        std::vector<FakeCall> calls; // what the control sees
    } cases[] = {
        {"known name on a host's link", 200, L"REMOTEMONITOR_LOGIN", 5, {kLoginRead, kRefusedDrop}},
        {"other letter case", 200, L"remotemonitor_login", 5, {}},
        {"trailing space", 200, L"REMOTEMONITOR_LOGIN ", 5, {}},
        {"unknown name", 200, L"NO_SUCH_MESSAGE", 5, {}},
        {"empty name", 200, L"", 5, {}},
        {"registered, not yet followed", 200, L"CHECK_ALIVE", 5, {}},
        {"unknown link", 200, L"REMOTEMONITOR_LOGIN", 7, {{DISPID_VZ_DISCONNECT, {L"I4:7"}}}},
        {"unknown link, other client", 201, L"REMOTEMONITOR_LOGIN", 7, {{DISPID_VZ_DISCONNECT, {L"I4:7"}}}},
        {"other client on a host's link", 201, L"REMOTEMONITOR_LOGIN", 5, {}},
        {"null name", 200, nullptr, 5, {}},
        {"null name, unknown link", 200, nullptr, 7, {}},
        {"link 0 is no host's link", 200, L"REMOTEMONITOR_LOGIN", 0, {{DISPID_VZ_DISCONNECT, {L"I4:0"}}}},
    };
    AddHost(1, 5);
    AddHost(2, 0); // no link yet, but marked connected: only its own link could reach it
    fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_RESULT", Variant::Int4(1));
    for (const auto& c : cases)
    {
        // Both dispatchers run on every case, with the log cleared in between, so each must match
        // the same expected calls on its own.
        for (auto dispatcher : {&CVOZadoraTestDlg::OnMessage, &CVOZadoraTestDlg::OnMessage2})
        {
            fake->m_calls.clear();
            (dlg.get()->*dispatcher)(c.clientId, c.name, c.linkNo);
            EXPECT_EQ(fake->m_calls, c.calls) << c.what;
        }
    }
}

TEST_F(Dispatch, BothMessageEventsOfTheControlReachTheDispatcher)
{
    AddHost(1, 5);
    for (DISPID event : {DISPID_VZ_EVENT_MESSAGE, DISPID_VZ_EVENT_MESSAGE2})
    {
        fake->m_calls.clear();
        EXPECT_EQ(FireMessage(L"REMOTEMONITOR_LOGIN", 5, event), S_OK);
        ASSERT_FALSE(fake->m_calls.empty()) << event;
        EXPECT_EQ(fake->m_calls[0], kLoginRead) << event;
        fake->m_calls.clear();
        // Link 9 belongs to no host, so HOST_PARAM there yields only Disconnect 9, whichever event
        // delivered it.
        FireMessage(L"HOST_PARAM", 9, event);
        EXPECT_EQ(fake->m_calls, (std::vector<FakeCall>{{DISPID_VZ_DISCONNECT, {L"I4:9"}}})) << event;
    }
}
