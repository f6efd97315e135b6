#pragma once
// The size of a generated installation and what it makes a client receive and show.
#include <windows.h>

#include <cstdint>

struct Shape
{
    int hosts = 200;
    int controllers = 50;
    int doors = 10;

    int64_t Doors() const { return int64_t(hosts) * controllers * doors; }
    int64_t Controllers() const { return int64_t(hosts) * controllers; }
    // Every host, controller and door is one item of the door tree.
    int64_t TreeItems() const { return hosts + Controllers() + Doors(); }
    // What a logged-in client receives from the simulator's hosts before anything changes: each host's
    // login reply and HOST_PARAM, each controller's CTRL_PARAM and CTRL_STATUS, each door's DOOR_PARAM
    // (generated doors are closed, so no DOOR_STATUS follows).
    int64_t StartMessages() const { return 2 * int64_t(hosts) + 2 * Controllers() + Doors(); }
};

// Seconds on the performance counter.
inline double Now()
{
    static const double frequency = []
    {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}
