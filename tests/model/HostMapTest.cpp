#include "model/HostMap.h"

#include <gtest/gtest.h>

TEST(HostMap, FindsHostsByIdAndByLinkNumber)
{
    HostMap hosts;
    for (int32_t id : {1, 2, 3})
        hosts.emplace(id, std::make_unique<CASHost>(id));
    hosts[2]->m_nLinkNo = 7;
    hosts[3]->m_nLinkNo = 8;

    EXPECT_EQ(FindHostIn(hosts, 2), hosts[2].get());
    EXPECT_EQ(FindHostIn(hosts, 4), nullptr);
    EXPECT_EQ(FindHostByLinkIn(hosts, 7), hosts[2].get());
    EXPECT_EQ(FindHostByLinkIn(hosts, 8), hosts[3].get());
    EXPECT_EQ(FindHostByLinkIn(hosts, 9), nullptr);

    // Once the link has closed its old number finds nobody.
    hosts[2]->m_nLinkNo = 0;
    EXPECT_EQ(FindHostByLinkIn(hosts, 7), nullptr);
    EXPECT_EQ(FindHostByLinkIn(HostMap{}, 7), nullptr);
}

// Host 1 never had a link (0), host 2's Connect returned -1: an event on 0 or -1 belongs to no host.
TEST(HostMap, NumbersThatAreNoLinkFindNoHost)
{
    HostMap hosts;
    for (int32_t id : {1, 2})
        hosts.emplace(id, std::make_unique<CASHost>(id));
    hosts[2]->m_nLinkNo = -1;
    EXPECT_EQ(FindHostByLinkIn(hosts, 0), nullptr);
    EXPECT_EQ(FindHostByLinkIn(hosts, -1), nullptr);
}
