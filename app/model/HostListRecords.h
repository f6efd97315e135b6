#pragma once
// The host map as the host list file holds it, and back.
#include "model/HostListFormat.h"
#include "model/HostMap.h"

#include <vector>

// One record per host of the map, in the map's order.
std::vector<HostListRecord> HostListRecordsOf(const HostMap& hosts);

// Puts the records into the map: a record whose id the map already holds updates that host's texts
// and port; a new id not below 0 makes a new host; a negative id is dropped. lastHostId rises to the
// largest id read. Returns the hosts that entered the map, in file order.
std::vector<CASHost*> MergeHostListRecords(const std::vector<HostListRecord>& records, HostMap& hosts,
                                           int32_t& lastHostId);
