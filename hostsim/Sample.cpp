/*
 * Builds the built-in sample installation: three hosts on consecutive ports from 9987, each with
 * the same two sample users and with controllers whose doors are numbered from 0 in the order
 * listed. A few doors are then set to fail or ignore emergency requests, and the warehouse gets a
 * repeating timeline.
 */
#include "hostsim/Installation.h"

#include <cstdio>

namespace hostsim
{

std::string DefaultGuid(std::size_t index)
{
    // 40 bytes hold the 36 characters of the formatted text plus its terminator; index 0 fills
    // both fields from 1, giving "-0001-" and "-000000000001".
    char text[40];
    std::snprintf(text, sizeof text, "5D2C7A10-%04X-4e00-8000-%012X", unsigned(index + 1),
                  unsigned(index + 1));
    return text;
}

namespace
{

Controller MakeController(std::int32_t id, const char* name, std::int32_t type,
                          std::vector<const char*> doors)
{
    Controller c;
    c.id = id;
    c.name = name;
    c.type = type;
    for (std::size_t i = 0; i < doors.size(); ++i)
    {
        Door d;
        // Door ids are positions in the list, so "Main gate" is door 0 and "Barrier out" door 3.
        d.id = static_cast<std::int32_t>(i);
        d.name = doors[i];
        c.doors.push_back(d);
    }
    return c;
}

HostConfig MakeHost(std::size_t index, const char* name, std::vector<Controller> controllers)
{
    HostConfig h;
    h.name = name;
    // Hosts 0, 1 and 2 get ports 9987, 9988 and 9989.
    h.port = static_cast<std::uint16_t>(9987 + index);
    h.guid = DefaultGuid(index);
    h.users = SampleUsers();
    h.controllers = std::move(controllers);
    return h;
}

} // namespace

std::vector<User> SampleUsers()
{
    // "operator" may do both emergency actions, "guard" only force-unlock (through a group bit,
    // so that both ways of granting rights are exercised).
    return {User{"operator", "operator", 0x180, 0}, User{"guard", "guard", 0, 0x1}};
}

Installation SampleInstallation()
{
    Installation s;
    s.hosts.push_back(
        MakeHost(0, "North Gate",
                 {MakeController(1, "Gate house", 1, {"Main gate", "Side gate", "Barrier in", "Barrier out"}),
                  MakeController(2, "Guard post", 2,
                                 {"Post door", "Post window", "Locker room", "Armoury", "Roof hatch"})}));
    s.hosts.push_back(MakeHost(
        1, "Warehouse",
        {MakeController(1, "Loading bay", 1,
                        {"Bay 1", "Bay 2", "Bay 3", "Bay 4", "Bay 5", "Bay 6", "Bay 7", "Bay 8"}),
         MakeController(2, "Cold store", 2, {"Freezer A", "Freezer B", "Chiller", "Airlock"}),
         MakeController(3, "Offices", 1,
                        {"Front office", "Back office", "Server room", "Stairs", "Fire exit", "Canteen"})}));
    s.hosts.push_back(MakeHost(
        2, "Head Office",
        {MakeController(1, "Lobby", 1,
                        {"Revolving door", "Reception", "Lift lobby", "Stairwell", "Post room"}),
         MakeController(2, "Executive floor", 3,
                        {"Boardroom", "CEO office", "Archive", "Kitchen", "Terrace", "Vault", "Lift"})}));

    // A few doors that do not simply obey, and some life over time, so that drills look real.
    HostConfig& warehouse = s.hosts[1];
    // Index 6 is "Bay 7" and index 7 is "Bay 8" of the loading bay.
    warehouse.controllers[0].doors[6].onEmergency = Emergency::Fail;
    warehouse.controllers[0].doors[7].status = 2;
    warehouse.controllers[1].status = 2; // the cold store's controller starts offline
    warehouse.timeline = {TimelineEntry{15000, 2, std::nullopt, 6, std::nullopt},
                          TimelineEntry{20000, 1, 3, 2, std::nullopt},
                          TimelineEntry{25000, 1, 3, 0, std::nullopt}};
    warehouse.timelineRepeatMs = 30000;
    // Index 5 of the executive floor is "Vault".
    s.hosts[2].controllers[1].doors[5].onEmergency = Emergency::Ignore;
    return s;
}

} // namespace hostsim
