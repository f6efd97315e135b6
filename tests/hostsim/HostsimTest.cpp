/*
 * Runs the host simulator as a child process and talks to it both as protocol clients over TCP and
 * through its line-based commands. SimProcess starts the simulator with the given options and
 * exposes its listening ports, ready line, error output and exit code; Command sends one command
 * and returns its "OK ..." or "ERR ..." answer. TestClient connects to a host port, logs in and
 * reads framed protocol messages. The tests cover login, the device report that follows it,
 * emergency requests, keep-alives, the record of received messages, device and fault commands,
 * dropping bad clients, hosts going down and up, and refusal of bad commands, files and options.
 */
#include "SimProcess.h"
#include "TestClient.h"

#include "protocol/Catalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using protocol::Message;
namespace names = protocol::names;

namespace
{

// A small installation where every kind of door shows: one that switches after a delay, one that
// fails, one that ignores the request.
const char* const kSmallInstallation = R"({
  "users": [ { "name": "op", "password": "pw", "privilege": 384 } ],
  "hosts": [ {
    "name": "Test Host",
    "doorDelayMs": 0,
    "controllers": [
      { "id": 4, "name": "C4", "type": 2, "status": 6,
        "doors": [ { "id": 0, "name": "D0", "delayMs": 30 },
                   { "id": 1, "name": "D1", "status": 2, "onEmergency": "fail" },
                   { "id": 2, "name": "D2", "onEmergency": "ignore" } ] },
      { "id": 7, "name": "C7", "doors": [ { "id": 5, "name": "D5" } ] }
    ]TIMELINE
  } ]
})";

// Fills the TIMELINE marker in the template with nothing, or with a timeline that sets controller
// 7's status to 2 at 50 ms and repeats every 100 ms.
std::string SmallInstallation(bool withTimeline = false)
{
    std::string text = kSmallInstallation;
    // The marker is 8 characters long; the template always holds it, so find never fails here.
    text.replace(text.find("TIMELINE"), 8,
                 withTimeline
                     ? R"(, "timeline": [ { "atMs": 50, "ctrl": 7, "status": 2 } ], "timelineRepeatMs": 100)"
                     : "");
    return text;
}

// An installation file in the temporary folder, removed when the test leaves its scope, also
// through a failed assertion.
class TempFile
{
public:
    // Names the file by process id and a counter, so the files of one run and of parallel runs do
    // not collide.
    explicit TempFile(const std::string& text)
    {
        static int counter = 0;
        m_path = ::testing::TempDir() + "hostsim-" + std::to_string(getpid()) + "-" +
                 std::to_string(counter++) + ".json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the constructor returns.
        std::ofstream(m_path) << text;
    }
    // The result of removal is ignored.
    ~TempFile() { std::remove(m_path.c_str()); }
    // Copying is deleted so that only one object removes the file.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Tallies messages by name, one entry per distinct name.
std::map<std::string, int> CountByName(const std::vector<Message>& messages)
{
    std::map<std::string, int> counts;
    for (const Message& m : messages)
        ++counts[m.name];
    return counts;
}

TEST(Hostsim, StartsTheSampleOnEphemeralPorts)
{
    // With no --file the simulator runs its built-in sample, which has three hosts.
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    EXPECT_NE(sim.ports()[0], sim.ports()[1]);
    // The part after "OK " is JSON, here one entry per host with its name and port.
    const auto hosts = nlohmann::json::parse(sim.Command("hosts").substr(3));
    EXPECT_EQ(hosts[2]["port"], sim.ports()[2]);
    EXPECT_EQ(hosts[0]["name"], "North Gate");
}

TEST(Hostsim, LoginIsCheckedAndAnsweredWithTheUsersRights)
{
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    const struct
    {
        const char* user;
        const char* password;
        // Result 0 is success; in every refusal the privilege and group are 0.
        int result, privilege, group;
    } cases[] = {
        {"operator", "operator", 0, 0x180, 0}, {"guard", "guard", 0, 0, 0x1},
        {"operator", "wrong", 1, 0, 0},        {"", "", 1, 0, 0},
        {"OPERATOR", "operator", 1, 0, 0},
    };
    // Names are compared case-sensitively, so OPERATOR is refused; an empty name and password are
    // refused too.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        // A fresh connection per case, so one case's refusal does not carry into the next.
        TestClient client(sim.ports()[1]);
        const auto reply = client.Login(c.user, c.password);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->name, names::kLogin);
        EXPECT_EQ(reply->GetInt("R_RESULT"), c.result);
        EXPECT_EQ(reply->GetInt("R_PRIVILEGE"), c.privilege);
        EXPECT_EQ(reply->GetInt("R_GP"), c.group);
        if (c.result == 0)
        {
            // A successful reply carries a 36-character GUID, the length of its textual form with
            // hyphens.
            EXPECT_EQ(reply->GetText("R_GUID").size(), 36u);
            EXPECT_EQ(reply->GetInt("R_VERSION"), 67306752);
        }
        else
        {
            // Nothing follows a refusal: the next message is the answer to this keep-alive.
            client.Send(Message(names::kCheckAlive));
            const auto next = client.Next();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->name, names::kCheckAlive);
        }
    }

    // Refusal by command, whatever the password; then back to normal.
    EXPECT_EQ(sim.Command("login 2 refuse 7"), "OK");
    EXPECT_EQ(TestClient(sim.ports()[1]).Login("operator", "operator")->GetInt("R_RESULT"), 7);
    EXPECT_EQ(sim.Command("login 2 accept"), "OK");
    EXPECT_EQ(TestClient(sim.ports()[1]).Login("operator", "operator")->GetInt("R_RESULT"), 0);
}

TEST(Hostsim, ReportsEveryDeviceAfterLoginControllersBeforeTheirDoors)
{
    // With the timeline, controller 7's status keeps changing, which the end of the test waits
    // for.
    const TempFile file(SmallInstallation(true));
    SimProcess sim({"--file", file.path(), "--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 1u);
    TestClient client(sim.ports()[0]);
    ASSERT_EQ(client.Login("op", "pw")->GetInt("R_RESULT"), 0);

    std::vector<Message> report;
    // Exactly ten messages make up this installation's report.
    for (int i = 0; i < 10; ++i)
        report.push_back(client.Next().value_or(Message("MISSING")));
    // Only door 1, the one with a status in the file, gets a DOOR_STATUS; both controllers get a
    // CTRL_STATUS, even controller 7, which has no status in the file.
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"HOST_PARAM", {}},     {"CTRL_PARAM", {4}},     {"CTRL_STATUS", {4}},   {"DOOR_PARAM", {4, 0}},
        {"DOOR_PARAM", {4, 1}}, {"DOOR_STATUS", {4, 1}}, {"DOOR_PARAM", {4, 2}}, {"CTRL_PARAM", {7}},
        {"CTRL_STATUS", {7}},   {"DOOR_PARAM", {7, 5}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(report[i].name, expected[i].first);
        if (!expected[i].second.empty())
            EXPECT_EQ(report[i].GetInt("C_ID"), expected[i].second[0]);
        if (expected[i].second.size() > 1)
            EXPECT_EQ(report[i].GetInt("D_ID"), expected[i].second[1]);
    }
    EXPECT_EQ(report[0].GetText("H_NAME"), "Test Host");
    EXPECT_EQ(report[1].GetText("C_NAME"), "C4");
    EXPECT_EQ(report[1].GetInt("C_TYPE"), 2);
    EXPECT_EQ(report[2].GetInt("C_STATUS"), 6);
    EXPECT_EQ(report[3].GetText("D_NAME"), "D0");
    // Door D0 reports work mode 3, although the file gives it no work mode.
    EXPECT_EQ(report[3].GetInt("D_WORKMODE"), 3);
    EXPECT_EQ(report[5].GetInt("D_STATUS"), 2);

    // The timeline then takes controller 7 offline, again and again.
    const auto change = client.Until("CTRL_STATUS");
    ASSERT_FALSE(change.empty());
    EXPECT_EQ(change.back().GetInt("C_ID"), 7);
    EXPECT_EQ(change.back().GetInt("C_STATUS"), 2);
}

TEST(Hostsim, EmergencyRequestsSwitchEveryDoorAndReportEach)
{
    const TempFile file(SmallInstallation());
    SimProcess sim({"--file", file.path(), "--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 1u);
    TestClient client(sim.ports()[0]);
    // Connected but never logged in; used at the end to show that its requests are ignored.
    TestClient notLoggedIn(sim.ports()[0]);
    ASSERT_EQ(client.Login("op", "pw")->GetInt("R_RESULT"), 0);
    client.Send(Message(names::kCheckAlive));
    ASSERT_FALSE(client.Until(names::kCheckAlive).empty()); // the report is through

    // A lock-down switches doors to work mode 6 and a forced unlock switches them to 5.
    for (const auto& [request, mode] : {std::pair{names::kLockDown, 6}, std::pair{names::kForceUnlock, 5}})
    {
        SCOPED_TRACE(request);
        client.Send(Message(request));
        // The client waits for a keep-alive answer after each emergency request: it comes first.
        const auto first = client.Next();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name, names::kCheckAlive);
        std::map<std::pair<int, int>, int> reported;
        // Only three doors report; the ignoring door 4/2 never does, so waiting for a fourth would
        // block.
        while (reported.size() < 3)
        {
            const auto m = client.Next();
            ASSERT_TRUE(m);
            if (m->name == names::kDoorWorkMode)
            {
                EXPECT_FALSE(reported.count({m->GetInt("C_ID"), m->GetInt("D_ID")})) << "door reported twice";
                reported[{m->GetInt("C_ID"), m->GetInt("D_ID")}] = m->GetInt("D_WORKMODE");
            }
        }
        EXPECT_EQ(reported[std::pair(4, 0)], mode);
        EXPECT_EQ(reported[std::pair(4, 1)], 3); // fails: keeps its work mode
        EXPECT_EQ(reported[std::pair(7, 5)], mode);
        EXPECT_FALSE(reported.count({4, 2})); // ignores the request
    }

    // A client that has not logged in gets no device messages, and its request changes nothing.
    notLoggedIn.Send(Message(names::kLockDown));
    notLoggedIn.Send(Message(names::kCheckAlive));
    // The keep-alive answer comes first, so the lock-down sent nothing to this client.
    EXPECT_EQ(notLoggedIn.Next()->name, names::kCheckAlive);
    // "OK 2": host 1 received two lock-down requests, the logged-in client's and this one, so the
    // ignored request was still recorded.
    EXPECT_EQ(sim.Command("wait 1 LOCK_DOWN 2"), "OK 2");
}

TEST(Hostsim, RecordsWhatEachHostReceivedInOrder)
{
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    TestClient client(sim.ports()[2]);
    // An empty password; the login is only a message for host 3 to record, whether it succeeds or
    // not.
    client.Login("operator", "");
    // Waits until host 3 has received one such message, so it is recorded before it is read.
    ASSERT_EQ(sim.Command("wait 3 REMOTEMONITOR_LOGIN"), "OK 1");
    // "clear" empties host 3's record after reading it, so the next "received 3" answers "OK []".
    const std::string answer = sim.Command("received 3 clear");
    ASSERT_EQ(answer.substr(0, 3), "OK ");
    const auto received = nlohmann::ordered_json::parse(answer.substr(3));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["name"], "REMOTEMONITOR_LOGIN");
    // ordered_json keeps the parameters in the order they arrived, so the dump can be compared as
    // text.
    EXPECT_EQ(received[0]["params"].dump(),
              R"({"VERSION":67306752,"USERNAME":"operator","PASSWORD":"","BREVANT_TYPE":1})");
    EXPECT_EQ(sim.Command("received 3"), "OK []");
    EXPECT_EQ(sim.Command("received 1"), "OK []");
    // The fourth number, 50, bounds the wait; no keep-alive was sent, so it times out with the
    // count found so far.
    EXPECT_EQ(sim.Command("wait 3 CHECK_ALIVE 1 50"), "ERR timeout: 0 of 1 CHECK_ALIVE");

    // A client that invents a new name for every message: the counts stop growing at 10000 names.
    std::string invented;
    // 10001 distinct names, N0 to N10000, sent in a single write.
    for (int i = 0; i <= 10000; ++i)
        invented += protocol::Encode(Message("N" + std::to_string(i)));
    client.SendRaw(invented);
    // N9999 is the 10000th name and is still counted, N10000 is not, and N0, counted earlier,
    // still is.
    EXPECT_EQ(sim.Command("wait 3 N9999"), "OK 1");
    EXPECT_EQ(sim.Command("wait 3 N10000 1 100"), "ERR timeout: 0 of 1 N10000");
    EXPECT_EQ(sim.Command("wait 3 N0"), "OK 1");
}

TEST(Hostsim, KeepAliveIsAnsweredUntilSwitchedOff)
{
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    TestClient client(sim.ports()[0]);
    // Keep-alives are answered even before any login.
    client.Send(Message(names::kCheckAlive));
    EXPECT_EQ(client.Next()->name, names::kCheckAlive);

    EXPECT_EQ(sim.Command("keepalive 1 off"), "OK");
    client.Send(Message(names::kCheckAlive));
    client.Send(Message(names::kLockDown));         // its keep-alive answer is silenced too
    const auto reply = client.Login("nobody", "x"); // the first thing back is the login reply
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, names::kLogin);
    EXPECT_EQ(sim.Command("keepalive 1 on"), "OK");
    // Once switched back on, the host again answers both a keep-alive and an emergency request
    // with a keep-alive.
    for (const char* request : {names::kCheckAlive, names::kForceUnlock})
    {
        SCOPED_TRACE(request);
        client.Send(Message(request));
        EXPECT_EQ(client.Next()->name, names::kCheckAlive);
    }
}

TEST(Hostsim, DeviceCommandsReachLoggedInClients)
{
    const TempFile file(SmallInstallation());
    SimProcess sim({"--file", file.path(), "--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 1u);
    TestClient client(sim.ports()[0]);
    client.Login("op", "pw");
    // Waits for the report to begin, then drains it until the host has been quiet for 200, so the
    // commands' messages are not mixed with it.
    ASSERT_FALSE(client.Until("DOOR_PARAM").empty());
    while (client.Next(200)) // the rest of the report
    {
    }
    const struct
    {
        const char* command;
        const char* name;
        std::vector<std::pair<const char*, int>> keys;
    } cases[] = {
        {"door-status 1 4 0 2", "DOOR_STATUS", {{"C_ID", 4}, {"D_ID", 0}, {"D_STATUS", 2}}},
        {"workmode 1 7 5 9", "DOOR_WORKMODE", {{"C_ID", 7}, {"D_ID", 5}, {"D_WORKMODE", 9}}},
        {"ctrl-status 1 4 0", "CTRL_STATUS", {{"C_ID", 4}, {"C_STATUS", 0}}},
        {"remove 1 4 1", "KESTRANE_REMOVE_MONITOR", {{"C_ID", 4}, {"D_ID", 1}}},
        {"remove 1 7", "KESTRANE_REMOVE_MONITOR", {{"C_ID", 7}, {"D_ID", -1}}},
        {"remove 1 -1", "KESTRANE_REMOVE_MONITOR", {{"C_ID", -1}, {"D_ID", -1}}},
        {"send 1 CUSTOM N=-5", "CUSTOM", {{"N", -5}}},
    };
    // Arguments are host, controller, door and value; "remove" without a door sends D_ID -1, and
    // "remove 1 -1" sends -1 for both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        // Some answers carry a count after OK, so only the first two characters are compared.
        EXPECT_EQ(sim.Command(c.command).substr(0, 2), "OK");
        const auto found = client.Until(c.name);
        ASSERT_FALSE(found.empty());
        ASSERT_EQ(found.back().name, c.name);
        // The message must carry exactly the listed parameters and no others.
        ASSERT_EQ(found.back().params.size(), c.keys.size());
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(found.back().GetInt(key), value) << key;
    }
    // Quoted values may hold spaces, a quoted number stays text, and a backslash outside quotes is
    // kept as it is; "OK 1" counts the one client reached.
    EXPECT_EQ(sim.Command(R"(send 1 TEXTS A="two words" B="12" C=x\y)"), "OK 1");
    const auto texts = client.Until("TEXTS").back();
    EXPECT_EQ(texts.GetText("A"), "two words");
    EXPECT_EQ(texts.GetText("B"), "12");
    EXPECT_EQ(texts.GetText("C"), "x\\y");

    // The next login's report shows the changes and lacks what was removed.
    TestClient again(sim.ports()[0]);
    again.Login("op", "pw");
    std::vector<std::string> report;
    while (auto m = again.Next(300))
        report.push_back(m->name + " " + std::to_string(m->GetInt("C_ID")) + "/" +
                         std::to_string(m->GetInt("D_ID")));
    // Door 4/1 and controller 7 with its door 5 were removed and are missing, and door 4/0 now has
    // a DOOR_STATUS; a missing C_ID or D_ID reads as 0.
    EXPECT_EQ(report, (std::vector<std::string>{"HOST_PARAM 0/0", "CTRL_PARAM 4/0", "CTRL_STATUS 4/0",
                                                "DOOR_PARAM 4/0", "DOOR_STATUS 4/0", "DOOR_PARAM 4/2"}));
}

TEST(Hostsim, ABadClientIsDroppedAndOthersKeepWorking)
{
    // A short stall timeout, so the client that stops in the middle of a frame is dropped quickly.
    SimProcess sim({"--port", "0", "--quiet", "--stall-timeout", "200"});
    ASSERT_EQ(sim.ports().size(), 3u);
    TestClient good(sim.ports()[0]);
    ASSERT_EQ(good.Login("operator", "operator")->GetInt("R_RESULT"), 0);

    const struct
    {
        const char* what;
        bool hello;
        std::string bytes;
    } bad[] = {
        {"no hello, text instead", false, "hello host\r\n"},
        {"another major version", false, std::string("KHP\0\0\x09\0\0", 8)},
        {"garbage after the hello", true, std::string("\xff\xff\xff\xff junk", 9)},
        {"frame over the limit", true, std::string("\x00\x01\x00\x01", 4) + std::string(1000, 'x')},
        {"invalid UTF-8 in a name", true, std::string("\0\0\0\x04\x01\xc3\0\0", 8)},
        {"stalls in the middle of a frame", true, std::string("\0\0\0\x20\x05LOCK_", 10)},
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.what);
        // The second argument says whether the client first sends the protocol hello.
        TestClient client(sim.ports()[0], b.hello);
        client.SendRaw(b.bytes);
        // The host closes each bad client's connection.
        EXPECT_TRUE(client.ClosedByPeer());
        // After each drop, the good client on the same host still gets its keep-alive answered.
        good.Send(Message(names::kCheckAlive));
        const auto alive = good.Until(names::kCheckAlive);
        ASSERT_FALSE(alive.empty());
        EXPECT_EQ(alive.back().name, names::kCheckAlive);
    }
    // A client that connects and leaves at once harms nobody either.
    {
        // Connects without a hello and closes at once, at the end of the block.
        TestClient gone(sim.ports()[0], false);
    }
    // The simulator still answers commands afterwards.
    EXPECT_EQ(sim.Command("hosts").substr(0, 3), "OK ");
}

TEST(Hostsim, FaultCommandsBreakLinksAsAsked)
{
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);

    TestClient dropped(sim.ports()[0]);
    dropped.Send(Message(names::kCheckAlive));
    ASSERT_TRUE(dropped.Next());
    // "drop 1" closes host 1's links and answers with the number it dropped.
    EXPECT_EQ(sim.Command("drop 1"), "OK 1");
    EXPECT_TRUE(dropped.ClosedByPeer());

    for (const char* kind : {"junk", "oversize"})
    {
        SCOPED_TRACE(kind);
        TestClient client(sim.ports()[1]);
        client.Send(Message(names::kCheckAlive));
        ASSERT_TRUE(client.Next());
        // Bad bytes sent to host 2's one client make its next read fail and leave a protocol
        // error.
        EXPECT_EQ(sim.Command(std::string("garbage 2 ") + kind), "OK 1");
        EXPECT_FALSE(client.Next());
        EXPECT_NE(client.error(), protocol::Error::None);
    }

    TestClient delayed(sim.ports()[2]);
    // With host 3's answers delayed by 100, the keep-alive is still answered.
    EXPECT_EQ(sim.Command("delay 3 100"), "OK");
    delayed.Send(Message(names::kCheckAlive));
    EXPECT_TRUE(delayed.Next());

    TestClient survivor(sim.ports()[2]);
    survivor.Send(Message(names::kCheckAlive));
    ASSERT_TRUE(survivor.Next());
    // "die" makes the simulator exit with code 3 and closes the link that was left.
    EXPECT_EQ(sim.Command("die"), "OK");
    EXPECT_EQ(sim.Wait(), 3);
    EXPECT_TRUE(survivor.ClosedByPeer());
}

// A host that dies and returns: links end, connections are refused while it is down, and it comes
// back on the same port with the devices it had, which `devices` lists with their work modes.
TEST(Hostsim, AHostGoesDownAndComesBackOnItsPortWithItsDevices)
{
    const TempFile file(SmallInstallation());
    SimProcess sim({"--file", file.path(), "--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 1u);
    // Removes door 2 of controller 4 and puts door 5 into work mode 6, so the device list shows
    // whether the host keeps these changes across going down.
    EXPECT_EQ(sim.Command("remove 1 4 2"), "OK");
    EXPECT_EQ(sim.Command("workmode 1 7 5 6"), "OK");
    // The expected devices: controller 4 without door 2, and door 5 in work mode 6.
    const std::string devices =
        R"(OK [{"host":1,"ctrl":4,"doors":[{"door":0,"workMode":3},{"door":1,"workMode":3}]},)"
        R"({"host":1,"ctrl":7,"doors":[{"door":5,"workMode":6}]}])";
    EXPECT_EQ(sim.Command("devices 1"), devices);

    TestClient before(sim.ports()[0]);
    before.Send(Message(names::kCheckAlive));
    ASSERT_TRUE(before.Next());
    // "down" answers with the number of links it closed; a second "down" finds none and answers
    // "OK 0".
    EXPECT_EQ(sim.Command("down 1"), "OK 1");
    EXPECT_TRUE(before.ClosedByPeer());
    // While the host is down, its port refuses connections.
    EXPECT_FALSE(TestClient(sim.ports()[0]).connected());
    EXPECT_EQ(sim.Command("down 1"), "OK 0");

    EXPECT_EQ(sim.Command("up 1"), "OK");
    // "up" on a host that is already running is accepted again.
    EXPECT_EQ(sim.Command("up 1"), "OK");
    TestClient after(sim.ports()[0]);
    const auto reply = after.Login("op", "pw");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetInt("R_RESULT"), 0);
    // "devices *" lists every host; with one host it matches "devices 1".
    EXPECT_EQ(sim.Command("devices *"), devices);
}

TEST(Hostsim, BadCommandsAreRefusedWithAReason)
{
    SimProcess sim({"--port", "0", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    const struct
    {
        const char* command;
        const char* reason;
    } cases[] = {
        {"fly", "unknown command"},
        {"drop", "usage: drop"},
        {"drop 4", "no host \"4\""},
        {"drop 0", "no host \"0\""},
        {"delay 1 soon", "not a number"},
        {"delay 1 -5", "not a number"},
        {"keepalive 1 maybe", "usage: keepalive"},
        {"login 1 refuse 0", "must not be 0"},
        {"door-status 1 1 99 2", "has no such controller or door"},
        {"ctrl-status * 42 6", "no host has that controller"},
        {"workmode 1 1 0 99999999999", "not a 32-bit integer"},
        {"send 1 X A=\"open", "unterminated quote"},
        {"send 1 X =5", "is not KEY=VALUE"},
        {"send 1 BAD\x01NAME", "bad message name"},
        {"garbage 1 confetti", "usage: garbage"},
        {"wait * X", "wait needs one host"},
        {"received 1 everything", "usage: received"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        const std::string answer = sim.Command(c.command);
        // Every refusal starts with "ERR " and names its reason, for example "delay 1 -5" counts
        // as not a number and 0 is refused as a result for "login refuse".
        EXPECT_EQ(answer.substr(0, 4), "ERR ");
        EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
    }
    // "quit" ends the simulator normally, with exit code 0 where "die" gives 3.
    EXPECT_EQ(sim.Command("quit"), "OK");
    EXPECT_EQ(sim.Wait(), 0);
}

// A bad installation exits with 2 and names the field by its JSON path, as in
// hosts[0].controllers[0].doors[1].id.
TEST(Hostsim, BadInstallationFilesAndOptionsStopItWithAClearMessage)
{
    const struct
    {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"not JSON", "{ hosts: ", "not valid JSON"},
        {"no hosts", R"({"hosts": []})", "at least one host"},
        {"typo in a field", R"({"hosts": [{"name": "A", "controlers": []}]})",
         "unknown field \"controlers\""},
        {"duplicate door",
         R"({"hosts": [{"name": "A", "controllers": [{"id": 1, "doors": [{"id": 2}, {"id": 2}]}]}]})",
         "hosts[0].controllers[0].doors[1].id: door 2 appears twice"},
        {"id out of range", R"({"hosts": [{"name": "A", "controllers": [{"id": 4294967296}]}]})",
         "hosts[0].controllers[0].id: expected an integer"},
        {"unknown emergency behaviour",
         R"({"hosts": [{"name": "A", "controllers": [{"id": 1, "doors": [{"id": 0, "onEmergency": "panic"}]}]}]})",
         "onEmergency"},
        {"timeline names a missing door",
         R"({"hosts": [{"name": "A", "controllers": [{"id": 1}], "timeline": [{"atMs": 1, "ctrl": 1, "door": 3, "status": 2}]}]})",
         "controller 1 has no door 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TempFile file(c.text);
        SimProcess sim({"--file", file.path(), "--port", "0"});
        EXPECT_TRUE(sim.ports().empty());
        EXPECT_EQ(sim.Wait(), 2);
        EXPECT_NE(sim.Errors().find(c.message), std::string::npos) << sim.Errors();
    }

    // A missing file and a port above 65535 also exit with 2, while a bad listen address and a
    // taken port exit with 1.
    SimProcess missing({"--file", "/nonexistent/installation.json"});
    EXPECT_EQ(missing.Wait(), 2);
    SimProcess badPort({"--port", "70000"});
    EXPECT_EQ(badPort.Wait(), 2);
    SimProcess badAddress({"--port", "0", "--bind", "not-an-address"});
    EXPECT_EQ(badAddress.Wait(), 1);
    EXPECT_NE(badAddress.Errors().find("bad listen address"), std::string::npos);

    // A port that is taken is named in the message.
    SimProcess first({"--port", "0", "--quiet"});
    ASSERT_EQ(first.ports().size(), 3u);
    // Asks to listen on a port the first simulator holds; the error names that port between
    // colons.
    SimProcess second({"--port", std::to_string(first.ports()[0])});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Errors().find(":" + std::to_string(first.ports()[0]) + ":"), std::string::npos)
        << second.Errors();
}

TEST(Hostsim, TheShippedExampleAndThePrintedSampleLoad)
{
    // "--print-sample" writes the built-in installation to the output and exits with 0.
    SimProcess printer({"--print-sample"});
    const std::string sample = printer.Output();
    ASSERT_EQ(printer.Wait(), 0);
    const TempFile printed(sample);
    // Both the example file from the source tree and the printed sample must load and start
    // listening.
    for (const std::string& file :
         {std::string(KESTRANE_SOURCE_DIR "/hostsim/examples/installation.json"), printed.path()})
    {
        SCOPED_TRACE(file);
        SimProcess sim({"--file", file, "--port", "0", "--quiet"});
        EXPECT_FALSE(sim.ports().empty()) << sim.Errors();
    }
}

TEST(Hostsim, TheCommandPortAnswersEachConnectionInOrder)
{
    // Port 0 for the command port picks an ephemeral one, and the commands here go through it.
    SimProcess sim({"--port", "0", "--control-port", "0", "--no-stdin", "--quiet"});
    ASSERT_EQ(sim.ports().size(), 3u);
    ASSERT_GT(sim.controlPort(), 0);

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(sim.controlPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A wait holds the commands behind it; the answers come in the order of the commands.
    const std::string commands = "wait 1 CHECK_ALIVE 1 100\r\nfly\n\nhosts\n";
    ASSERT_EQ(send(fd, commands.data(), commands.size(), 0), static_cast<ssize_t>(commands.size()));
    std::string answers;
    char buffer[4096];
    // Reads until three newline-ended answers have arrived, each poll waiting at most 5000 ms.
    while (std::count(answers.begin(), answers.end(), '\n') < 3)
    {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 5000), 0);
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        answers.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    std::istringstream lines(answers);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "ERR timeout: 0 of 1 CHECK_ALIVE");
    std::getline(lines, line);
    // rfind at position 0 checks that the line starts with the given text.
    EXPECT_EQ(line.rfind("ERR unknown command \"fly\"", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("OK [{\"host\":1", 0), 0u) << line;
}

} // namespace
