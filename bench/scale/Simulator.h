#pragma once
// The hosts to measure against: the ports of a simulator that runs already (the optimised native
// one, started by bench/monitor_scale.sh, since Wine gives a Unix program no pipes), or else
// hostsim.exe beside this program, started here with pipes (under Wine it shares the wineserver with
// Kestrane and is much slower: for small sizes only). Its doors switch at once on an emergency
// request, so the client's side is what takes the time.
#include "bench/scale/Shape.h"
#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

class Simulator
{
public:
    // ports: "P1,P2,..." of a running simulator, or empty to start hostsim.exe for the shape.
    Simulator(const std::string& ports, const Shape& shape);

    // Empty when the simulator did not come up.
    const std::vector<LONG>& ports() const { return m_ports; }
    std::string description() const { return m_description; }

private:
    std::unique_ptr<ChildProcess> m_child;
    std::string m_description;
    std::vector<LONG> m_ports;
};
