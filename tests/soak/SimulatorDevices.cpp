/*
 * Turns the simulator's "devices" answer into host, controller and door lists. It generates from
 * them the tree paths the dialog should show, and reads the paths the tree does show, recursively
 * from the root. Both sides are sets of strings, so they compare directly, with order and
 * duplicates ignored.
 */
#include "tests/soak/SimulatorDevices.h"

#include "tests/support/TreeInspector.h"

#include <regex>

std::set<std::wstring> SimDevices::TreePaths() const
{
    std::set<std::wstring> paths;
    const auto host = [](int32_t h) { return L"Host " + std::to_wstring(h); };
    const auto ctrl = [&](int32_t h, int32_t c) { return host(h) + L"/Controller " + std::to_wstring(c); };
    // Hosts 1 to `hosts` are listed whether or not the answer named them.
    for (int h = 1; h <= hosts; ++h)
        paths.insert(host(h));
    for (const auto& [h, c] : controllers)
        paths.insert(ctrl(h, c));
    for (const SimDoor& d : doors)
        paths.insert(ctrl(d.host, d.ctrl) + L"/Door " + std::to_wstring(d.door));
    return paths;
}

// The emergency mode selects which work modes count, and any other mode counts none.
int SimDevices::DoorsDone(int32_t emergencyMode) const
{
    int done = 0;
    for (const SimDoor& d : doors)
        if ((emergencyMode == 0 && (d.workMode == 6 || d.workMode == 9)) ||
            (emergencyMode == 1 && (d.workMode == 5 || d.workMode == 8)))
            ++done;
    return done;
}

SimDevices ParseSimDevices(const std::string& answer, int hosts)
{
    // OK [{"host":1,"ctrl":1,"doors":[{"door":0,"workMode":3},...]},...]
    SimDevices devices;
    devices.hosts = hosts;
    // An answer not starting "OK [" leaves the result invalid, with only `hosts` set.
    if (answer.rfind("OK [", 0) != 0)
        return devices;
    // A controller's door list is captured up to the first ']', so door entries must hold no
    // brackets.
    const std::regex controller(R"re(\{"host":(\d+),"ctrl":(-?\d+),"doors":\[([^\]]*)\]\})re");
    const std::regex door(R"re("door":(-?\d+),"workMode":(-?\d+))re");
    for (auto c = std::sregex_iterator(answer.begin(), answer.end(), controller); c != std::sregex_iterator();
         ++c)
    {
        const int32_t h = std::stoi((*c)[1]);
        const int32_t id = std::stoi((*c)[2]);
        devices.controllers.emplace_back(h, id);
        const std::string doors = (*c)[3];
        for (auto d = std::sregex_iterator(doors.begin(), doors.end(), door); d != std::sregex_iterator();
             ++d)
            devices.doors.push_back({h, id, std::stoi((*d)[1]), std::stoi((*d)[2])});
    }
    // The result is valid even when no controller matched.
    devices.valid = true;
    return devices;
}

namespace
{
void CollectPaths(HWND tree, HTREEITEM parent, const std::wstring& prefix, std::set<std::wstring>& paths)
{
    for (HTREEITEM item : ChildItems(tree, parent))
    {
        const std::wstring path = prefix + ItemText(tree, item);
        paths.insert(path);
        // Each child's path becomes the prefix of its own children, separated by '/'.
        CollectPaths(tree, item, path + L"/", paths);
    }
}
} // namespace

std::set<std::wstring> ShownTreePaths(HWND tree)
{
    std::set<std::wstring> paths;
    CollectPaths(tree, TVI_ROOT, L"", paths);
    return paths;
}
