// Installations generated from a few numbers: their shape, the doors that hold back, and many hosts.
#include "SimProcess.h"
#include "TestClient.h"

#include "protocol/Catalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <unistd.h>

using protocol::Message;
namespace names = protocol::names;

namespace
{

// Arguments for 3 hosts of 2 controllers with 5 doors each, 20 percent of doors failing and 10
// percent ignoring emergency requests, no door delay, ephemeral ports and quiet output; only the
// seed changes.
std::vector<std::string> Shape(const std::string& seed)
{
    return {"--hosts", "3",  "--controllers", "2", "--doors", "5", "--fail", "20", "--ignore", "10",
            "--seed",  seed, "--door-delay",  "0", "--port",  "0", "--quiet"};
}

TEST(HostsimGenerated, ServesTheShapeAndHoldsBackExactlyTheDoorsItsSeedChose)
{
    SimProcess sim(Shape("7"));
    ASSERT_EQ(sim.ports().size(), 3u) << sim.Errors();
    // 3 hosts times 2 controllers times 5 doors gives 30 doors; 20 percent of 30 is 6 and 10
    // percent is 3.
    EXPECT_NE(sim.readyLine().find(" doors=30 fail=6 ignore=3"), std::string::npos) << sim.readyLine();

    // The held command answers "OK " and then a JSON array with host, ctrl, door and onEmergency
    // for each door that holds back.
    const std::string held = sim.Command("held *");
    ASSERT_EQ(held.substr(0, 3), "OK ");
    std::map<std::pair<int, int>, std::string> heldOnHost2; // (ctrl, door) -> behaviour
    int fail = 0, ignore = 0;
    for (const auto& door : nlohmann::json::parse(held.substr(3)))
    {
        (door["onEmergency"] == "fail" ? fail : ignore)++;
        // Hosts are numbered from 1 in the command interface, so host 2 is the one listening on
        // ports()[1].
        if (door["host"] == 2)
            heldOnHost2[{door["ctrl"].get<int>(), door["door"].get<int>()}] = door["onEmergency"];
    }
    EXPECT_EQ(fail, 6);
    EXPECT_EQ(ignore, 3);

    // The same seed holds back the same doors; another seed others.
    EXPECT_EQ(SimProcess(Shape("7")).Command("held *"), held);
    // A different seed must choose a different set; comparing the whole answer text is enough.
    EXPECT_NE(SimProcess(Shape("8")).Command("held *"), held);

    // A client of host 2 sees 2 controllers of 5 doors, and each door answers the lock-down as held.
    TestClient client(sim.ports()[1]);
    ASSERT_EQ(client.Login("operator", "operator")->GetInt("R_RESULT"), 0);
    std::set<std::pair<int, int>> announced;
    client.Send(Message(names::kCheckAlive));
    // The keep-alive answer comes after the login report, so everything Until collects holds every
    // DOOR_PARAM of that report.
    for (const Message& m : client.Until(names::kCheckAlive))
        if (m.name == names::kDoorParam)
            announced.insert({m.GetInt("C_ID"), m.GetInt("D_ID")});
    // 2 controllers times 5 doors is 10 doors announced by host 2.
    EXPECT_EQ(announced.size(), 10u);
    EXPECT_TRUE(announced.count({2, 4}));

    client.Send(Message(names::kLockDown));
    std::map<std::pair<int, int>, int> reported;
    // Collects each door's reported work mode until Next returns nothing within its 300 wait.
    while (const auto m = client.Next(300))
        if (m->name == names::kDoorWorkMode)
            reported[{m->GetInt("C_ID"), m->GetInt("D_ID")}] = m->GetInt("D_WORKMODE");
    for (const auto& door : announced)
    {
        const auto it = heldOnHost2.find(door);
        // A door that is not held switches, which reports mode 6; a failing door reports 3, and an
        // ignoring one reports nothing.
        const std::string behaviour = it == heldOnHost2.end() ? "switch" : it->second;
        SCOPED_TRACE(std::to_string(door.first) + "/" + std::to_string(door.second) + " " + behaviour);
        if (behaviour == "ignore")
            EXPECT_FALSE(reported.count(door));
        else
            EXPECT_EQ(reported[door], behaviour == "fail" ? 3 : 6);
    }
}

TEST(HostsimGenerated, TwoHundredHostsListenOnEphemeralPortsOrOnABaseRange)
{
    // 200 hosts of one controller with one door each, so what is tested is mainly the listening.
    const std::vector<std::string> shape = {"--hosts", "200", "--controllers", "1",
                                            "--doors", "1",   "--quiet"};
    auto withPort = [&](int port)
    {
        std::vector<std::string> args = shape;
        args.insert(args.end(), {"--port", std::to_string(port)});
        return args;
    };
    {
        SimProcess sim(withPort(0));
        ASSERT_EQ(sim.ports().size(), 200u) << sim.Errors();
        // All 200 ports are distinct, so no two hosts share one.
        EXPECT_EQ(std::set<int>(sim.ports().begin(), sim.ports().end()).size(), 200u);
        EXPECT_EQ(TestClient(sim.ports()[199]).Login("guard", "guard")->GetInt("R_RESULT"), 0);
    }
    // A base below the ephemeral range; another one if some program holds a port of it.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // A base from 20000 to 29999 that depends on the process id, so parallel runs tend to pick
        // different ranges; each retry moves it by 1009.
        const int base = 20000 + (getpid() * 7 + attempt * 1009) % 10000;
        SimProcess sim(withPort(base));
        // No ports means the simulator could not bind the whole range, so another base is tried.
        if (sim.ports().empty())
            continue;
        ASSERT_EQ(sim.ports().size(), 200u);
        EXPECT_EQ(sim.ports()[0], base);
        EXPECT_EQ(sim.ports()[199], base + 199);
        EXPECT_EQ(TestClient(base + 199).Login("operator", "operator")->GetInt("R_RESULT"), 0);
        return;
    }
    FAIL() << "no free range of 200 ports found";
}

TEST(HostsimGenerated, NumbersThatMakeNoInstallationAreRefused)
{
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        const char* message; // nullptr: the option parser's own message
    } cases[] = {
        {{"--hosts", "0"}, 2, nullptr},
        {{"--fail", "5"}, 2, nullptr}, // needs --hosts
        {{"--hosts", "2", "--file", KESTRANE_SOURCE_DIR "/hostsim/examples/installation.json"}, 2, nullptr},
        {{"--hosts", "2", "--fail", "60", "--ignore", "50"}, 2, "add up to at most 100"},
        {{"--hosts", "1000", "--controllers", "1000", "--doors", "2"},
         2,
         "2000000 doors are more than 1000000"},
        {{"--hosts", "1", "--controllers", "1000", "--doors", "101"},
         2,
         "doors per host are more than 100000"},
        {{"--hosts", "100", "--port", "65500"}, 1, "above 65535"},
    };
    for (const auto& c : cases)
    {
        // Names each case by its first option, that option's value and its last argument.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        SimProcess sim(c.args);
        EXPECT_TRUE(sim.ports().empty());
        // Option and file errors exit with 2. The port case exits with 1, because 100 hosts from
        // base 65500 would need ports up to 65599.
        EXPECT_EQ(sim.Wait(), c.exitCode);
        if (c.message)
            EXPECT_NE(sim.Errors().find(c.message), std::string::npos) << sim.Errors();
    }
}

} // namespace
