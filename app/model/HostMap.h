#pragma once
// The host map: every configured host by its id; the map owns them. It also keeps the tally of all
// their doors, so it hands out its hosts for reading and changing but takes them in and gives them
// up only through its own operations.
#include "model/Device.h"
#include "model/DoorTally.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class HostMap
{
public:
    using Map = std::map<int32_t, std::unique_ptr<CASHost>>;
    using const_iterator = Map::const_iterator;

    HostMap() = default;
    HostMap(const HostMap&) = delete;
    HostMap& operator=(const HostMap&) = delete;

    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    const_iterator find(int32_t id) const { return m_map.find(id); }
    const_iterator lower_bound(int32_t id) const { return m_map.lower_bound(id); }
    size_t count(int32_t id) const { return m_map.count(id); }
    size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }

    // Takes the host when the id is free; its doors count from now on. A refused host stays with the
    // caller.
    std::pair<const_iterator, bool> emplace(int32_t id, std::unique_ptr<CASHost>&& host);
    const_iterator erase(const_iterator it) { return m_map.erase(it); }
    size_t erase(int32_t id) { return m_map.erase(id); }
    void clear() { m_map.clear(); }

    // Every door of every host, and those locked down and force-unlocked, as of now.
    const DoorTally& Tally() const { return m_tally; }

private:
    // Declared first, so the hosts leave it before it goes.
    DoorTally m_tally;
    Map m_map;
};

CASHost* FindHostIn(const HostMap& hosts, int32_t hostId);
// The first host whose link number is the one given; null when none has it, and always for a
// number that is no link (0 or less).
CASHost* FindHostByLinkIn(const HostMap& hosts, int32_t linkNo);
// The id for a new host: one above the last one given out, so ids are not given twice while the
// application runs; once the last id is the largest there is, the lowest id not below 0 that no host
// holds.
int32_t NextHostId(const HostMap& hosts, int32_t lastHostId);

// The tally counted door by door: what HostMap::Tally keeps, at the cost of visiting every door.
DoorTally CountDoorsOneByOne(const HostMap& hosts);
