#pragma once
// DoorTally: how many doors an installation has and how many of them are locked down or
// force-unlocked, kept up to date as doors come, go and change work mode. The emergency action's
// progress is read from it after every report, so it must not cost a visit to every door.
#include <cstdint>

class CDoor;

struct DoorTally
{
    int32_t m_nDoors = 0;
    int32_t m_nLockedDown = 0;
    int32_t m_nForceUnlocked = 0;

    void Add(const CDoor& door) { Count(door, 1); }
    void Remove(const CDoor& door) { Count(door, -1); }

    bool operator==(const DoorTally&) const = default;

private:
    void Count(const CDoor& door, int32_t sign);
};
