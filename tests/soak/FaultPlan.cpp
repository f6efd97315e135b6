/*
 * Turns one seeded generator into the drill's fault steps. Next picks a fault by weight and a
 * host, then builds a simulator command or a button press; for a fault that lasts, it files the
 * command that ends it under a due time, and Due later hands back and removes those whose time has
 * come. NextGap and Next draw from the same generator, so one seed repeats its steps only if the
 * calls come in the same order.
 */
#include "tests/soak/FaultPlan.h"

#include <iterator>

namespace
{
struct Weighted
{
    const char* name;
    int weight;
};
// Roughly how often each fault comes; the buttons about one step in eight, the whole simulator's
// death rarely (a restart also brings back what "remove" took away).
constexpr Weighted kFaults[] = {
    {"drop", 12},     {"down", 8},         {"junk", 6},        {"oversize", 6},    {"stall", 6},
    {"keepalive", 8}, {"refuse", 6},       {"remove-door", 3}, {"remove-ctrl", 1}, {"remove-all", 3},
    {"lock-down", 5}, {"force-unlock", 5}, {"restart", 1},
};
} // namespace

FaultPlan::FaultPlan(uint32_t seed, int hosts, int controllers, int doors)
    : m_rng(seed), m_nHosts(hosts), m_nControllers(controllers), m_nDoors(doors)
{
}

uint64_t FaultPlan::NextGap()
{
    return std::uniform_int_distribution<uint64_t>(50, 2000)(m_rng);
}

FaultPlan::Step FaultPlan::Next(uint64_t nowMs)
{
    // The weights add up to 70, so pick runs from 0 to 69. The loop subtracts weights until pick
    // falls inside one. For example, 25 passes drop (12 → 13) and down (8 → 5), then stops at
    // junk, whose weight 6 is above 5.
    int total = 0;
    for (const Weighted& f : kFaults)
        total += f.weight;
    int pick = std::uniform_int_distribution<int>(0, total - 1)(m_rng);
    const Weighted* fault = kFaults;
    while (pick >= fault->weight)
        pick -= (fault++)->weight;
    ++m_counts[fault->name];

    const std::string name = fault->name;
    // A host is drawn for every fault, including the buttons and restart that don't use it.
    const std::string host = std::to_string(Host());
    if (name == "lock-down")
        return {Kind::LockDown, {}};
    if (name == "force-unlock")
        return {Kind::ForceUnlock, {}};
    if (name == "restart")
        return {Kind::Restart, {}};
    if (name == "drop")
        return {Kind::Command, "drop " + host};
    if (name == "junk" || name == "oversize" || name == "stall")
        return {Kind::Command, "garbage " + host + " " + name};
    if (name == "down")
    {
        // The multimap keeps duplicate due times. A second down on a host that is already down
        // files a second "up" and does not replace the first.
        m_restorations.emplace(nowMs + Lasting(500, 30000), "up " + host);
        return {Kind::Command, "down " + host};
    }
    if (name == "keepalive")
    {
        m_restorations.emplace(nowMs + Lasting(1000, 45000), "keepalive " + host + " on");
        return {Kind::Command, "keepalive " + host + " off"};
    }
    if (name == "refuse")
    {
        m_restorations.emplace(nowMs + Lasting(500, 20000), "login " + host + " accept");
        return {Kind::Command, "login " + host + " refuse"};
    }
    // A controller is drawn only when the fault is one of the three removes.
    const std::string ctrl = std::to_string(std::uniform_int_distribution<int>(1, m_nControllers)(m_rng));
    if (name == "remove-door")
        return {Kind::Command,
                "remove " + host + " " + ctrl + " " +
                    std::to_string(std::uniform_int_distribution<int>(0, m_nDoors - 1)(m_rng))};
    if (name == "remove-ctrl")
        return {Kind::Command, "remove " + host + " " + ctrl};
    // This is remove-all: every fault before it has already returned.
    return {Kind::Command, "remove " + host + " -1"}; // the client reconnects and gets the full report
}

std::vector<std::string> FaultPlan::Due(uint64_t nowMs)
{
    std::vector<std::string> due;
    // upper_bound includes entries due exactly at nowMs. With entries at 100 and 200, Due(200)
    // returns both, in due order.
    const auto end = m_restorations.upper_bound(nowMs);
    for (auto it = m_restorations.begin(); it != end; ++it)
        due.push_back(it->second);
    m_restorations.erase(m_restorations.begin(), end);
    return due;
}
