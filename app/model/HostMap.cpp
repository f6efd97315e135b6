#include "model/HostMap.h"

#include <limits>

std::pair<HostMap::const_iterator, bool> HostMap::emplace(int32_t id, std::unique_ptr<CASHost>&& host)
{
    if (!host || m_map.count(id))
        return {m_map.find(id), false};
    auto it = m_map.emplace(id, std::move(host)).first;
    it->second->CountIn(&m_tally);
    return {it, true};
}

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

DoorTally CountDoorsOneByOne(const HostMap& hosts)
{
    DoorTally tally;
    for (const auto& [hostId, host] : hosts)
        for (const auto& [controllerId, controller] : host->m_mapControllers)
        {
            tally.m_nDoors += static_cast<int32_t>(controller->m_mapDoors.size());
            for (const auto& [doorId, door] : controller->m_mapDoors)
            {
                tally.m_nLockedDown += door->IsLockedDown() ? 1 : 0;
                tally.m_nForceUnlocked += door->IsForceUnlocked() ? 1 : 0;
            }
        }
    return tally;
}
