#include "model/HostMap.h"

CASHost* FindHostIn(const HostMap& hosts, int32_t hostId)
{
    auto it = hosts.find(hostId);
    return it == hosts.end() ? nullptr : it->second.get();
}

CASHost* FindHostByLinkIn(const HostMap& hosts, int32_t linkNo)
{
    for (const auto& [id, host] : hosts)
        if (host->m_nLinkNo == linkNo)
            return host.get();
    return nullptr;
}
