// The control against a real simulated host (hostsim.exe) over loopback: login, device reports
// read through the read operations, the emergency requests, and hosts that fail in every way.
#include "control/Identity.h"
#include "tests/control/ControlHarness.h"
#include "tests/support/HostsimProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace control_test;
using namespace vozadora;

namespace
{

// What a sink reads while a message's event runs, the way the application does.
struct Delivered
{
    // The message name passed with the event.
    std::wstring name;
    // Every integer key that was read, including those the message lacks (read as 0).
    std::map<std::wstring, LONG> ints;
    std::map<std::wstring, std::wstring> texts;
};

class ControlHostsim : public testing::Test
{
protected:
    void SetUp() override { ::CoInitialize(nullptr); }
    void TearDown() override { ::CoUninitialize(); }

    // The simulator's arguments: the installation file beside the test executable, quoted so a
    // path with spaces stays one argument.
    static std::wstring Installation() { return L"--file \"" + ExecutableFolder() + L"installation.json\""; }

    // Records every message with the keys of the installation's reports.
    static void Record(Client& client, std::vector<Delivered>& out)
    {
        // The raw pointer is enough here: the Client owns the control and outlives its sink's
        // callback.
        IDispatch* control = client.get();
        client.sink.onEvent = [control, &out](const Event& e)
        {
            // Only message events become Delivered entries; connect and close events stay in
            // sink.events alone.
            if (e.id != kEventMessage)
                return;
            Delivered d{e.name, {}, {}};
            // The login reply is read through the result operations, every other message through
            // the param operations; all keys are read each time, so a missing key shows as 0 or
            // empty text.
            const bool login = e.name == L"REMOTEMONITOR_LOGIN";
            for (const wchar_t* key : {L"R_RESULT", L"R_PRIVILEGE", L"R_GP", L"C_ID", L"D_ID", L"D_STATUS",
                                       L"D_WORKMODE", L"C_STATUS"})
                d.ints[key] = CallInt(control, login ? kGetResultInt : kGetIntParam, Args(Str(key)));
            for (const wchar_t* key : {L"R_GUID", L"H_NAME", L"C_NAME", L"D_NAME"})
                d.texts[key] =
                    CallString(control, login ? kGetResultString : kGetStringParam, Args(Str(key)));
            // The reads must happen inside the event, the only time the control has a delivered
            // message to answer from.
            out.push_back(std::move(d));
        };
    }

    // The login fields are set before the request is sent, so the request carries them; each step
    // must report true.
    static void SendLogin(IDispatch* control, LONG link, const wchar_t* user, const wchar_t* password)
    {
        EXPECT_TRUE(CallBool(control, kSetIntParam, Args(Str(L"VERSION"), I4(67306752))));
        EXPECT_TRUE(CallBool(control, kSetStringParam, Args(Str(L"USERNAME"), Str(user))));
        EXPECT_TRUE(CallBool(control, kSetStringParam, Args(Str(L"PASSWORD"), Str(password))));
        EXPECT_TRUE(CallBool(control, kSetIntParam, Args(Str(L"BREVANT_TYPE"), I4(1))));
        EXPECT_TRUE(CallBool(control, kSendRequest, Args(Str(L"REMOTEMONITOR_LOGIN"), I4(link))));
    }

    // How many recorded messages have this name.
    static size_t Count(const std::vector<Delivered>& all, const wchar_t* name)
    {
        size_t n = 0;
        for (const Delivered& d : all)
            n += d.name == name;
        return n;
    }

    // The (C_ID, D_ID) pairs of the messages with this name, limited to one work mode unless
    // workMode is negative; a set hides repeats, so the tests also check counts.
    static std::set<std::pair<LONG, LONG>> Doors(const std::vector<Delivered>& all, const wchar_t* name,
                                                 LONG workMode = -1)
    {
        std::set<std::pair<LONG, LONG>> doors;
        for (const Delivered& d : all)
            if (d.name == name && (workMode < 0 || d.ints.at(L"D_WORKMODE") == workMode))
                doors.insert({d.ints.at(L"C_ID"), d.ints.at(L"D_ID")});
        return doors;
    }
};

// The five doors the installation should report, as (controller id, door id).
const std::set<std::pair<LONG, LONG>> kAllDoors = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 7}};

} // namespace

TEST_F(ControlHostsim, LoginReportsTheInstallationAndEmergencyRequestsSwitchEveryDoor)
{
    HostsimProcess sim(Installation());
    // The simulator must listen on exactly one port.
    ASSERT_EQ(sim.ports().size(), 1u);
    Client client;
    std::vector<Delivered> got;
    Record(client, got);
    const LONG link = client.Connect(L"127.0.0.1", sim.ports()[0]);
    // Connect only returns the link handle; the tests wait for the connected event before sending
    // anything.
    ASSERT_TRUE(client.WaitFor(kEventConnected, link));

    SendLogin(client.get(), link, L"operator", L"operator");
    // The login reply is followed by the host, controller and door reports; the fifth DOOR_PARAM
    // means all of them have arrived.
    ASSERT_TRUE(PumpUntil([&] { return Count(got, L"DOOR_PARAM") == 5; }));
    ASSERT_EQ(got[0].name, L"REMOTEMONITOR_LOGIN");
    EXPECT_EQ(got[0].ints[L"R_RESULT"], 0);
    EXPECT_EQ(got[0].ints[L"R_PRIVILEGE"], 384);
    EXPECT_EQ(got[0].texts[L"R_GUID"], L"5D2C7A10-0001-4e00-8000-0000000000AA");
    ASSERT_EQ(got[1].name, L"HOST_PARAM");
    EXPECT_EQ(got[1].texts[L"H_NAME"], L"Test Hall");
    EXPECT_EQ(Count(got, L"CTRL_PARAM"), 2u);
    EXPECT_EQ(Doors(got, L"DOOR_PARAM"), kAllDoors);
    for (const Delivered& d : got)
        if (d.name == L"DOOR_PARAM" && d.ints.at(L"C_ID") == 2 && d.ints.at(L"D_ID") == 7)
            EXPECT_EQ(d.texts.at(L"D_NAME"), L"Roof");
    // The simulator's record of what it received must contain the fields set by SendLogin.
    const std::string received = sim.Command("received 1");
    EXPECT_NE(received.find("\"USERNAME\":\"operator\""), std::string::npos) << received;
    EXPECT_NE(received.find("\"BREVANT_TYPE\":1"), std::string::npos) << received;

    EXPECT_TRUE(CallBool(client.get(), kSendRequest, Args(Str(L"CHECK_ALIVE"), I4(link))));
    ASSERT_TRUE(PumpUntil([&] { return Count(got, L"CHECK_ALIVE") == 1; }));

    EXPECT_TRUE(CallBool(client.get(), kSendRequest, Args(Str(L"LOCK_DOWN"), I4(link))));
    // Each emergency request yields one DOOR_WORKMODE per door: 5 after LOCK_DOWN, 10 after
    // FORCE_UNLOCK.
    ASSERT_TRUE(PumpUntil([&] { return Count(got, L"DOOR_WORKMODE") == 5; }));
    EXPECT_EQ(Doors(got, L"DOOR_WORKMODE", 6), kAllDoors) << "one report per door, each locked down";
    EXPECT_TRUE(CallBool(client.get(), kSendRequest, Args(Str(L"FORCE_UNLOCK"), I4(link))));
    ASSERT_TRUE(PumpUntil([&] { return Count(got, L"DOOR_WORKMODE") == 10; }));
    EXPECT_EQ(Doors(got, L"DOOR_WORKMODE", 5), kAllDoors);
    // A further 100 ms shows whether any extra report arrives.
    PumpFor(100);
    EXPECT_EQ(Count(got, L"DOOR_WORKMODE"), 10u) << "no door reported twice";
}

TEST_F(ControlHostsim, LoginRepliesAreReadAsTheHostGaveThem)
{
    HostsimProcess sim(Installation());
    ASSERT_EQ(sim.ports().size(), 1u);
    // Each row expects a login result, privilege and group; a row with a command sends it to the
    // simulator first, and the "refuse 7" row expects result 7.
    const struct
    {
        const char* command; // sent to the simulator before the login
        const wchar_t* user;
        const wchar_t* password;
        LONG result, privilege, group;
    } rows[] = {
        {"", L"guard", L"guard", 0, 0, 1},
        {"", L"guard", L"wrong", 1, 0, 0},
        {"", L"nobody", L"x", 1, 0, 0},
        {"login 1 refuse 7", L"operator", L"operator", 7, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.command + std::string(" ") + std::to_string(row.result));
        // An empty command sends nothing; any other must be acknowledged with "OK".
        if (*row.command)
            ASSERT_EQ(sim.Command(row.command), "OK");
        // A new Client per row, so each login runs on a fresh control and link.
        Client client;
        std::vector<Delivered> got;
        Record(client, got);
        const LONG link = client.Connect(L"127.0.0.1", sim.ports()[0]);
        ASSERT_TRUE(client.WaitFor(kEventConnected, link));
        SendLogin(client.get(), link, row.user, row.password);
        ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
        EXPECT_EQ(got[0].name, L"REMOTEMONITOR_LOGIN");
        EXPECT_EQ(got[0].ints[L"R_RESULT"], row.result);
        EXPECT_EQ(got[0].ints[L"R_PRIVILEGE"], row.privilege);
        EXPECT_EQ(got[0].ints[L"R_GP"], row.group);
        // After a refused login, 100 ms later the login reply must still be the only message.
        if (row.result != 0)
        {
            PumpFor(100);
            EXPECT_EQ(got.size(), 1u) << "a refused login gets no device reports";
        }
        // The application closes a refused link itself; the close is reported like any other.
        CallBool(client.get(), kDisconnect, Args(I4(link)));
        EXPECT_TRUE(client.WaitFor(kEventClosed, link));
    }
}

TEST_F(ControlHostsim, HostThatDropsOrBreaksTheStreamEndsTheLink)
{
    HostsimProcess sim(Installation());
    ASSERT_EQ(sim.ports().size(), 1u);
    // Each command makes the simulator break the stream in its own way; the control with short
    // limits must close the link within 5 s.
    for (const char* fault : {"drop 1", "garbage 1 junk", "garbage 1 oversize", "garbage 1 stall"})
    {
        SCOPED_TRACE(fault);
        Client client(CreateWithShortLimits());
        std::vector<Delivered> got;
        Record(client, got);
        const LONG link = client.Connect(L"127.0.0.1", sim.ports()[0]);
        ASSERT_TRUE(client.WaitFor(kEventConnected, link));
        SendLogin(client.get(), link, L"operator", L"operator");
        ASSERT_TRUE(PumpUntil([&] { return Count(got, L"DOOR_PARAM") == 5; }));
        // rfind from position 0 checks that the reply starts with "OK".
        EXPECT_EQ(sim.Command(fault).rfind("OK", 0), 0u);
        ASSERT_TRUE(client.WaitFor(kEventClosed, link, 5000));
        // The close must be the last event, with nothing reported after it.
        EXPECT_EQ(client.sink.events.back().id, kEventClosed);
    }
}

TEST_F(ControlHostsim, SimulatorThatDiesEndsTheLinkAndRefusesTheNext)
{
    auto sim = std::make_unique<HostsimProcess>(Installation());
    ASSERT_EQ(sim->ports().size(), 1u);
    const LONG port = sim->ports()[0];
    Client client;
    const LONG link = client.Connect(L"127.0.0.1", port);
    ASSERT_TRUE(client.WaitFor(kEventConnected, link));
    // "die" ends the simulator process, which the control must notice and report as a close.
    EXPECT_EQ(sim->Command("die"), "OK");
    ASSERT_TRUE(client.WaitFor(kEventClosed, link));
    ASSERT_TRUE(sim->WaitExit());

    // Nothing listens on the port any more, yet Connect still returns a positive link at once and
    // reports the failure later as an event.
    const LONG next = client.Connect(L"127.0.0.1", port);
    ASSERT_GT(next, 0);
    EXPECT_TRUE(client.WaitFor(kEventConnectFailed, next));
    // The failed connect is not reported as a close; only the first link's close is counted.
    EXPECT_EQ(client.sink.Count(kEventClosed), 1u);
}
