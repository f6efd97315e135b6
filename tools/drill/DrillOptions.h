#pragma once
// The drill's command line.
#include <optional>
#include <string>

struct DrillOptions
{
    int hosts = 0;           // the simulator's hosts, each in the host list
    int doors = 0;           // every door of every host
    int held = 0;            // the doors that the simulator holds back from the emergency requests
    int timeoutS = 60;       // for each wait
    int controlPort = 0;     // the simulator's command port; 0: the drill sends it no command
    std::wstring screenshot; // the desktop once the bar has stopped
    std::wstring shots;      // a folder for the operator guide's pictures; none when empty
};

// Empty, with a message on standard error, when the command line is not understood.
std::optional<DrillOptions> ReadDrillOptions(int argc, wchar_t** argv);
