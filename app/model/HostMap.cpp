#include "model/HostMap.h"

#include <limits>

CASHost* FindHostIn(const HostMap& hosts, int32_t hostId)
{
    auto it = hosts.find(hostId);
    return it == hosts.end() ? nullptr : it->second.get();
}

CASHost* FindHostByLinkIn(const HostMap& hosts, int32_t linkNo)
{
    // Link numbers are greater than 0. A host without a link holds 0, and one whose Connect failed
    // holds what Connect returned; neither may be taken for the owner of an event's link.
    if (linkNo <= 0)
        return nullptr;
    for (const auto& [id, host] : hosts)
        if (host->m_nLinkNo == linkNo)
            return host.get();
    return nullptr;
}

int32_t NextHostId(const HostMap& hosts, int32_t lastHostId)
{
    if (lastHostId < std::numeric_limits<int32_t>::max())
        return lastHostId + 1;
    // The map is ordered by id: the first gap among the non-negative ids is the lowest free one.
    int32_t candidate = 0;
    for (auto it = hosts.lower_bound(0); it != hosts.end() && it->first == candidate; ++it)
        ++candidate;
    return candidate;
}
