#include "model/HostMap.h"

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
