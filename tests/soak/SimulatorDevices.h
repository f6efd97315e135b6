#pragma once
// What the simulator has and what the main dialog shows, in one comparable shape: the tree's items as
// text paths ("Host 3/Controller 2/Door 1"), and the share of doors in an emergency work mode.
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct SimDoor
{
    int32_t host = 0;
    int32_t ctrl = 0;
    int32_t door = 0;
    int32_t workMode = 0;
};

struct SimDevices
{
    bool valid = false; // the answer could be read
    int hosts = 0;
    std::vector<std::pair<int32_t, int32_t>> controllers; // host, controller
    std::vector<SimDoor> doors;

    // Every item the tree should hold, generated names: "Host h", "Host h/Controller c", ".../Door d".
    std::set<std::wstring> TreePaths() const;
    // Doors in the work modes that the emergency action counts: 6 or 9 for a lock-down (mode 0),
    // 5 or 8 for a force-unlock (mode 1), none otherwise.
    int DoorsDone(int32_t emergencyMode) const;
};

// Reads the answer to `devices *` of a simulator with `hosts` hosts.
SimDevices ParseSimDevices(const std::string& answer, int hosts);

// Every item of the tree as a text path, read through the control's own messages.
std::set<std::wstring> ShownTreePaths(HWND tree);
