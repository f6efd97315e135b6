#include "model/HostMap.h"

#include <gtest/gtest.h>

TEST(HostMap, FindsHostsByIdAndByLinkNumber)
{
    HostMap hosts;
    for (int32_t id : {1, 2, 3})
        hosts.emplace(id, std::make_unique<CASHost>(id));
    CASHost* second = hosts.find(2)->second.get();
    CASHost* third = hosts.find(3)->second.get();
    second->m_nLinkNo = 7;
    third->m_nLinkNo = 8;

    EXPECT_EQ(FindHostIn(hosts, 2), second);
    EXPECT_EQ(FindHostIn(hosts, 4), nullptr);
    EXPECT_EQ(FindHostByLinkIn(hosts, 7), second);
    EXPECT_EQ(FindHostByLinkIn(hosts, 8), third);
    EXPECT_EQ(FindHostByLinkIn(hosts, 9), nullptr);

    // Once the link has closed its old number finds nobody.
    second->m_nLinkNo = 0;
    EXPECT_EQ(FindHostByLinkIn(hosts, 7), nullptr);
    EXPECT_EQ(FindHostByLinkIn(HostMap{}, 7), nullptr);
}

// Host 1 never had a link (0), host 2's Connect returned -1: an event on 0 or -1 belongs to no host.
TEST(HostMap, NumbersThatAreNoLinkFindNoHost)
{
    HostMap hosts;
    for (int32_t id : {1, 2})
        hosts.emplace(id, std::make_unique<CASHost>(id));
    FindHostIn(hosts, 2)->m_nLinkNo = -1;
    EXPECT_EQ(FindHostByLinkIn(hosts, 0), nullptr);
    EXPECT_EQ(FindHostByLinkIn(hosts, -1), nullptr);
}

// The door tally of a map follows its hosts as they join with their devices, as doors come, change
// and go, and as hosts leave; a copy of a door counts nowhere.
TEST(HostMap, TalliesTheDoorsOfItsHosts)
{
    auto hall = std::make_unique<CASHost>(1);
    auto east = std::make_unique<CController>(3);
    for (int32_t id : {0, 1, 2})
    {
        auto door = std::make_unique<CDoor>(3, id);
        door->SetWorkMode(id == 0 ? 6 : id == 1 ? 5 : 3);
        east->AddDoor(std::move(door));
    }
    CController* kept = east.get();
    hall->AddController(std::move(east));

    HostMap hosts;
    EXPECT_EQ(hosts.Tally(), DoorTally{});
    hosts.emplace(1, std::move(hall));
    EXPECT_EQ(hosts.Tally(), (DoorTally{3, 1, 1})) << "a host joins with its devices";

    kept->FindDoor(2)->SetWorkMode(9);
    const CDoor copy(*kept->FindDoor(2));
    kept->AddDoor(std::make_unique<CDoor>(3, 7));
    EXPECT_EQ(hosts.Tally(), (DoorTally{4, 2, 1}));
    kept->RemoveDoor(0);
    EXPECT_EQ(hosts.Tally(), (DoorTally{3, 1, 1}));
    EXPECT_TRUE(copy.IsLockedDown());

    hosts.emplace(2, std::make_unique<CASHost>(2));
    FindHostIn(hosts, 2)->AddController(std::make_unique<CController>(1));
    FindHostIn(hosts, 2)->FindController(1)->AddDoor(std::make_unique<CDoor>(1, 0));
    EXPECT_EQ(hosts.Tally(), (DoorTally{4, 1, 1}));
    EXPECT_EQ(hosts.Tally(), CountDoorsOneByOne(hosts));
    hosts.erase(1);
    EXPECT_EQ(hosts.Tally(), (DoorTally{1, 0, 0}));
    hosts.clear();
    EXPECT_EQ(hosts.Tally(), DoorTally{});
}
