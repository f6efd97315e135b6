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
