#pragma once
// What the simulator serves: hosts with their users, controllers, doors and timelines. Read from a
// JSON file or taken from the built-in sample.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostsim
{

enum class Emergency
{
    Switch, // takes the requested work mode and reports it
    Fail,   // reports its old work mode
    Ignore, // reports nothing
};

struct User
{
    std::string name;
    std::string password;
    std::int32_t privilege = 0;
    std::int32_t group = 0;
};

struct Door
{
    std::int32_t id = 0;
    std::string name;
    std::int32_t status = 0;
    std::int32_t workMode = 3;
    std::optional<std::uint32_t> delayMs; // the host's doorDelayMs when absent
    Emergency onEmergency = Emergency::Switch;
};

struct Controller
{
    std::int32_t id = 0;
    std::string name;
    std::int32_t type = 1;
    std::int32_t status = 6;
    std::vector<Door> doors;
};

struct TimelineEntry
{
    std::uint32_t atMs = 0;
    std::int32_t ctrl = 0;
    std::optional<std::int32_t> door;
    std::optional<std::int32_t> status;
    std::optional<std::int32_t> workMode;
};

struct HostConfig
{
    std::string name;
    std::uint16_t port = 0;
    std::string guid;
    std::int32_t version = 67306752;
    std::uint32_t doorDelayMs = 50;
    bool keepAlive = true;
    std::vector<User> users;
    std::vector<Controller> controllers;
    std::vector<TimelineEntry> timeline;
    std::uint32_t timelineRepeatMs = 0;
};

struct Installation
{
    std::vector<HostConfig> hosts;
};

// A fault in an installation file, with a message that names the file's field.
struct InstallationError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A large installation from a few numbers: every host alike, with the sample's users. Exactly the
// given shares of all doors fail or ignore the emergency requests; which ones follows from the seed
// alone, the same on every platform.
struct Shape
{
    std::uint32_t hosts = 1;
    std::uint32_t controllers = 1; // per host
    std::uint32_t doors = 1;       // per controller
    double failPercent = 0;
    double ignorePercent = 0;
    std::uint64_t seed = 1;
};
constexpr std::uint64_t kMaxGeneratedDoors = 1000000;
// A host's report is queued whole for each client that logs in, within the 16 MiB a link may hold.
constexpr std::uint64_t kMaxGeneratedDoorsPerHost = 100000;

Installation ParseInstallation(const std::string& jsonText);
Installation LoadInstallation(const std::string& path);
Installation SampleInstallation();
// Throws InstallationError when the numbers make no installation (none, too many, shares over 100 %).
Installation GenerateInstallation(const Shape& shape);
std::vector<User> SampleUsers();
std::string DefaultGuid(std::size_t index); // R_GUID of host `index` when the file gives none
std::string ToJson(const Installation& installation);

} // namespace hostsim
