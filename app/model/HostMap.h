#pragma once
// The host map: every configured host by its id; the map owns them.
#include "model/Device.h"

#include <cstdint>
#include <map>
#include <memory>

using HostMap = std::map<int32_t, std::unique_ptr<CASHost>>;

CASHost* FindHostIn(const HostMap& hosts, int32_t hostId);
// The first host whose link number is the one given; null when none has it, and always for a
// number that is no link (0 or less).
CASHost* FindHostByLinkIn(const HostMap& hosts, int32_t linkNo);
// The id for a new host: one above the last one given out, so ids are not given twice while the
// application runs; once the last id is the largest there is, the lowest id not below 0 that no host
// holds.
int32_t NextHostId(const HostMap& hosts, int32_t lastHostId);
