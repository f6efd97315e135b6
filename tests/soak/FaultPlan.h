#pragma once
// The drill's faults, drawn from one seeded generator: what to do next, how long to wait before it,
// and the restorations that end the faults that last a while (a host down, keep-alive silent, logins
// refused). The same seed gives the same sequence of steps; their effects depend on timing.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

class FaultPlan
{
public:
    enum class Kind
    {
        Command,     // a simulator command line
        LockDown,    // the operator presses "Lock Down"
        ForceUnlock, // the operator presses "Force Unlock"
        Restart,     // the whole simulator dies and is started again on the same ports
    };
    struct Step
    {
        Kind kind = Kind::Command;
        std::string command;
    };

    FaultPlan(uint32_t seed, int hosts, int controllers, int doors);

    // Drill milliseconds until the next step (drill time runs `speed` times faster than real time).
    uint64_t NextGap();
    // The next fault; its restoration, if any, is kept for Due.
    Step Next(uint64_t nowMs);
    // The restorations whose time has come, in order.
    std::vector<std::string> Due(uint64_t nowMs);
    // A restarted simulator starts with every switch reset: nothing is left to restore.
    void ForgetRestorations() { m_restorations.clear(); }

    // How many of each fault and button press, by name.
    const std::map<std::string, int>& Counts() const { return m_counts; }

    // What ends every lasting fault at once.
    static std::vector<std::string> RestoreAll() { return {"keepalive * on", "login * accept", "up *"}; }

private:
    int Host() { return std::uniform_int_distribution<int>(1, m_nHosts)(m_rng); }
    uint64_t Lasting(uint64_t lowMs, uint64_t highMs)
    {
        return std::uniform_int_distribution<uint64_t>(lowMs, highMs)(m_rng);
    }

    std::mt19937 m_rng;
    int m_nHosts;
    int m_nControllers;
    int m_nDoors;
    std::multimap<uint64_t, std::string> m_restorations; // due time, command
    std::map<std::string, int> m_counts;
};
