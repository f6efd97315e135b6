/*
 * Turns installation JSON into Installation, HostConfig, Controller, Door, User and TimelineEntry
 * values, and writes them back out as JSON. Each parser gets a JSON node and a path such as
 * "hosts[0].controllers[2].doors[1]". It rejects unknown fields and throws InstallationError
 * naming that path at the first fault, so a parse returns a whole installation or throws.
 * Top-level users are copied into each host that has no list of its own. Timeline entries are
 * checked against the host's controllers, so a host's controllers are parsed before its timeline.
 */
#include "hostsim/Installation.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <set>
#include <sstream>

namespace hostsim
{

namespace
{

using Json = nlohmann::json;

// Upper limit, in bytes, for every text field; Text enforces it.
constexpr std::size_t kMaxText = 1024;
// One hour in milliseconds (60 × 60 × 1000); the highest value DelayMs accepts.
constexpr std::int64_t kMaxDelayMs = 3600000;

// Puts the path in front of the message, e.g. "hosts[0].port: expected an integer from 0 to
// 65535".
[[noreturn]] void Fail(const std::string& path, const std::string& what)
{
    throw InstallationError(path + ": " + what);
}

// Checks only that no key falls outside `allowed`; missing fields are caught later by Required.
// Each key is compared against the whole list.
void CheckObject(const Json& j, const std::string& path, std::initializer_list<const char*> allowed)
{
    if (!j.is_object())
        Fail(path, "expected an object");
    for (const auto& item : j.items())
    {
        bool known = false;
        for (const char* name : allowed)
            known = known || item.key() == name;
        if (!known)
            Fail(path, "unknown field \"" + item.key() + "\"");
    }
}

// Floats such as 1.0 fail the integer check. Unsigned values above `high` are replaced by high + 1
// before conversion, so one that would not fit in int64 still fails the range check, e.g.
// 18446744073709551615 with high 65535 becomes 65536.
std::int64_t Integer(const Json& j, const std::string& path, std::int64_t low, std::int64_t high)
{
    if (!j.is_number_integer())
        Fail(path, "expected an integer");
    const std::int64_t v = j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(high)
                               ? high + 1
                               : j.get<std::int64_t>();
    if (v < low || v > high)
        Fail(path, "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

// After the full int32 range check, the narrowing cast cannot change the value.
std::int32_t Int32(const Json& j, const std::string& path)
{
    return static_cast<std::int32_t>(
        Integer(j, path, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The range 0 to kMaxDelayMs fits in uint32, so the cast keeps the value.
std::uint32_t DelayMs(const Json& j, const std::string& path)
{
    return static_cast<std::uint32_t>(Integer(j, path, 0, kMaxDelayMs));
}

// The limit counts the bytes of the string, not its characters.
std::string Text(const Json& j, const std::string& path)
{
    if (!j.is_string())
        Fail(path, "expected a text");
    std::string s = j.get<std::string>();
    if (s.size() > kMaxText)
        Fail(path, "text longer than " + std::to_string(kMaxText) + " bytes");
    return s;
}

// Returns null only when the key is absent. A key whose value is JSON null counts as present and
// then fails the type check of its reader.
const Json* Field(const Json& j, const char* name)
{
    return j.contains(name) ? &j.at(name) : nullptr;
}

// Unlike Field, a missing key fails here, with the message placed at the parent's path.
const Json& Required(const Json& j, const std::string& path, const char* name)
{
    if (!j.contains(name))
        Fail(path, std::string("missing field \"") + name + "\"");
    return j.at(name);
}

// Returns the node itself, so a type check can sit in a loop condition.
const Json& Array(const Json& j, const std::string& path)
{
    if (!j.is_array())
        Fail(path, "expected a list");
    return j;
}

std::vector<User> ParseUsers(const Json& list, const std::string& path)
{
    std::vector<User> users;
    // The loop condition calls Array, so a non-list fails before list[i] is read.
    for (std::size_t i = 0; i < Array(list, path).size(); ++i)
    {
        const Json& j = list[i];
        const std::string at = path + "[" + std::to_string(i) + "]";
        CheckObject(j, at, {"name", "password", "privilege", "group"});
        // Privilege and group keep 0 when absent. Duplicate names are not rejected.
        User u;
        u.name = Text(Required(j, at, "name"), at + ".name");
        u.password = Text(Required(j, at, "password"), at + ".password");
        if (const Json* f = Field(j, "privilege"))
            u.privilege = Int32(*f, at + ".privilege");
        if (const Json* f = Field(j, "group"))
            u.group = Int32(*f, at + ".group");
        users.push_back(std::move(u));
    }
    return users;
}

Door ParseDoor(const Json& j, const std::string& at)
{
    CheckObject(j, at, {"id", "name", "status", "workMode", "delayMs", "onEmergency"});
    Door d;
    d.id = Int32(Required(j, at, "id"), at + ".id");
    // Default name, e.g. id 7 gives "Door 7"; a "name" field replaces it.
    d.name = "Door " + std::to_string(d.id);
    if (const Json* f = Field(j, "name"))
        d.name = Text(*f, at + ".name");
    if (const Json* f = Field(j, "status"))
        d.status = Int32(*f, at + ".status");
    if (const Json* f = Field(j, "workMode"))
        d.workMode = Int32(*f, at + ".workMode");
    // When delayMs is absent it stays empty, and the host's doorDelayMs applies.
    if (const Json* f = Field(j, "delayMs"))
        d.delayMs = DelayMs(*f, at + ".delayMs");
    if (const Json* f = Field(j, "onEmergency"))
    {
        // Only the three exact lowercase words are accepted; anything else fails.
        const std::string s = Text(*f, at + ".onEmergency");
        if (s == "switch")
            d.onEmergency = Emergency::Switch;
        else if (s == "fail")
            d.onEmergency = Emergency::Fail;
        else if (s == "ignore")
            d.onEmergency = Emergency::Ignore;
        else
            Fail(at + ".onEmergency", "expected \"switch\", \"fail\" or \"ignore\"");
    }
    return d;
}

Controller ParseController(const Json& j, const std::string& at)
{
    // Absent fields keep the defaults from Controller (type 1, status 6, no doors).
    CheckObject(j, at, {"id", "name", "type", "status", "doors"});
    Controller c;
    c.id = Int32(Required(j, at, "id"), at + ".id");
    c.name = "Controller " + std::to_string(c.id);
    if (const Json* f = Field(j, "name"))
        c.name = Text(*f, at + ".name");
    if (const Json* f = Field(j, "type"))
        c.type = Int32(*f, at + ".type");
    if (const Json* f = Field(j, "status"))
        c.status = Int32(*f, at + ".status");
    if (const Json* f = Field(j, "doors"))
    {
        // Door ids only need to be unique within this controller; the same id may appear on
        // another controller.
        std::set<std::int32_t> ids;
        for (std::size_t i = 0; i < Array(*f, at + ".doors").size(); ++i)
        {
            const std::string doorAt = at + ".doors[" + std::to_string(i) + "]";
            Door d = ParseDoor((*f)[i], doorAt);
            if (!ids.insert(d.id).second)
                Fail(doorAt + ".id", "door " + std::to_string(d.id) + " appears twice");
            c.doors.push_back(std::move(d));
        }
    }
    return c;
}

// Returns the first match. ParseHost has already rejected duplicate controller ids.
const Controller* FindController(const HostConfig& h, std::int32_t id)
{
    for (const Controller& c : h.controllers)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The host must already hold its controllers, because ctrl and door are checked against them. An
// entry with a door targets that door, otherwise the controller. An entry needs exactly one of
// status or workMode, e.g. {"atMs":100,"ctrl":1,"status":2} or
// {"atMs":100,"ctrl":1,"door":3,"workMode":1}. Entries keep their order in the file here.
TimelineEntry ParseTimelineEntry(const Json& j, const std::string& at, const HostConfig& host)
{
    CheckObject(j, at, {"atMs", "ctrl", "door", "status", "workMode"});
    TimelineEntry e;
    e.atMs = DelayMs(Required(j, at, "atMs"), at + ".atMs");
    e.ctrl = Int32(Required(j, at, "ctrl"), at + ".ctrl");
    const Controller* c = FindController(host, e.ctrl);
    if (!c)
        Fail(at + ".ctrl", "the host has no controller " + std::to_string(e.ctrl));
    if (const Json* f = Field(j, "door"))
    {
        e.door = Int32(*f, at + ".door");
        bool found = false;
        for (const Door& d : c->doors)
            found = found || d.id == *e.door;
        if (!found)
            Fail(at + ".door",
                 "controller " + std::to_string(e.ctrl) + " has no door " + std::to_string(*e.door));
    }
    if (const Json* f = Field(j, "status"))
        e.status = Int32(*f, at + ".status");
    if (const Json* f = Field(j, "workMode"))
    {
        // A work mode without a door fails, since controllers carry none.
        if (!e.door)
            Fail(at + ".workMode", "only a door has a work mode");
        e.workMode = Int32(*f, at + ".workMode");
    }
    // Fails both when neither field is given and when both are.
    if (e.status.has_value() == e.workMode.has_value())
        Fail(at, "expected either \"status\" or \"workMode\"");
    return e;
}

HostConfig ParseHost(const Json& j, const std::string& at, std::size_t index, const std::vector<User>& users)
{
    CheckObject(j, at,
                {"name", "port", "guid", "version", "doorDelayMs", "keepAlive", "users", "controllers",
                 "timeline", "timelineRepeatMs"});
    HostConfig h;
    h.name = Text(Required(j, at, "name"), at + ".name");
    // Default port follows the host's position, e.g. the third host (index 2) gets 9989. Port 0
    // also passes the range check. Two hosts may be given the same port, since this code does not
    // compare them.
    h.port = static_cast<std::uint16_t>(9987 + index);
    if (const Json* f = Field(j, "port"))
        h.port = static_cast<std::uint16_t>(Integer(*f, at + ".port", 0, 65535));
    if (const Json* f = Field(j, "guid"))
        h.guid = Text(*f, at + ".guid");
    else
        h.guid = DefaultGuid(index);
    if (const Json* f = Field(j, "version"))
        h.version = Int32(*f, at + ".version");
    if (const Json* f = Field(j, "doorDelayMs"))
        h.doorDelayMs = DelayMs(*f, at + ".doorDelayMs");
    if (const Json* f = Field(j, "keepAlive"))
    {
        if (!f->is_boolean())
            Fail(at + ".keepAlive", "expected true or false");
        h.keepAlive = f->get<bool>();
    }
    // A host's own "users" list replaces the shared list entirely, even when it is empty.
    h.users = Field(j, "users") ? ParseUsers(j.at("users"), at + ".users") : users;
    // "controllers" is required but may be an empty list; the ids must be unique within the host.
    const Json& controllers = Array(Required(j, at, "controllers"), at + ".controllers");
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < controllers.size(); ++i)
    {
        const std::string ctrlAt = at + ".controllers[" + std::to_string(i) + "]";
        Controller c = ParseController(controllers[i], ctrlAt);
        if (!ids.insert(c.id).second)
            Fail(ctrlAt + ".id", "controller " + std::to_string(c.id) + " appears twice");
        h.controllers.push_back(std::move(c));
    }
    // The timeline is parsed only after all controllers are pushed, since each entry looks them up
    // in h.
    if (const Json* f = Field(j, "timeline"))
        for (std::size_t i = 0; i < Array(*f, at + ".timeline").size(); ++i)
            h.timeline.push_back(ParseTimelineEntry((*f)[i], at + ".timeline[" + std::to_string(i) + "]", h));
    if (const Json* f = Field(j, "timelineRepeatMs"))
        h.timelineRepeatMs = DelayMs(*f, at + ".timelineRepeatMs");
    return h;
}

// The reverse of the mapping in ParseDoor. Switch, and any value not listed, gives "switch".
const char* EmergencyText(Emergency e)
{
    switch (e)
    {
    case Emergency::Fail:
        return "fail";
    case Emergency::Ignore:
        return "ignore";
    case Emergency::Switch:
        break;
    }
    return "switch";
}

} // namespace

// Top-level users are parsed first so each host can copy them. An empty "hosts" list fails.
Installation ParseInstallation(const std::string& jsonText)
{
    Json root;
    try
    {
        root = Json::parse(jsonText);
    }
    catch (const Json::parse_error& e)
    {
        // e.what() reads "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        std::string what = e.what();
        // Keeps only the text after the bracketed exception id; when no "] " is found, the whole
        // message is kept.
        const auto at = what.find("] ");
        throw InstallationError("not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2)));
    }
    CheckObject(root, "installation", {"users", "hosts"});
    std::vector<User> users;
    if (const Json* f = Field(root, "users"))
        users = ParseUsers(*f, "users");
    const Json& hosts = Array(Required(root, "installation", "hosts"), "hosts");
    if (hosts.empty())
        Fail("hosts", "at least one host is needed");
    Installation installation;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        installation.hosts.push_back(ParseHost(hosts[i], "hosts[" + std::to_string(i) + "]", i, users));
    return installation;
}

Installation LoadInstallation(const std::string& path)
{
    // Binary mode passes the bytes to the parser unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw InstallationError("cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    // Only a read error fails here. An empty file reaches ParseInstallation and fails there as
    // invalid JSON.
    if (file.bad())
        throw InstallationError("cannot read " + path);
    return ParseInstallation(text.str());
}

// Writes no top-level users; each host carries its users, so parsing the output again gives each
// host the same list. Port and guid are always written, so a reparse uses them instead of the
// position-based defaults.
std::string ToJson(const Installation& installation)
{
    Json hosts = Json::array();
    for (const HostConfig& h : installation.hosts)
    {
        Json users = Json::array();
        for (const User& u : h.users)
            users.push_back(
                {{"name", u.name}, {"password", u.password}, {"privilege", u.privilege}, {"group", u.group}});
        Json controllers = Json::array();
        for (const Controller& c : h.controllers)
        {
            Json doors = Json::array();
            for (const Door& d : c.doors)
            {
                Json door = {{"id", d.id}, {"name", d.name}, {"status", d.status}, {"workMode", d.workMode}};
                // A door's delayMs and a non-default onEmergency are written only when set, so
                // parsing the output gives the door the same values.
                if (d.delayMs)
                    door["delayMs"] = *d.delayMs;
                if (d.onEmergency != Emergency::Switch)
                    door["onEmergency"] = EmergencyText(d.onEmergency);
                doors.push_back(door);
            }
            controllers.push_back(
                {{"id", c.id}, {"name", c.name}, {"type", c.type}, {"status", c.status}, {"doors", doors}});
        }
        Json timeline = Json::array();
        for (const TimelineEntry& e : h.timeline)
        {
            Json entry = {{"atMs", e.atMs}, {"ctrl", e.ctrl}};
            if (e.door)
                entry["door"] = *e.door;
            if (e.status)
                entry["status"] = *e.status;
            if (e.workMode)
                entry["workMode"] = *e.workMode;
            timeline.push_back(entry);
        }
        Json host = {{"name", h.name},
                     {"port", h.port},
                     {"guid", h.guid},
                     {"version", h.version},
                     {"doorDelayMs", h.doorDelayMs},
                     {"keepAlive", h.keepAlive},
                     {"users", users},
                     {"controllers", controllers}};
        // timelineRepeatMs appears only next to a non-empty timeline. With no timeline it is
        // dropped, and a reparse gives it 0.
        if (!timeline.empty())
        {
            host["timeline"] = timeline;
            host["timelineRepeatMs"] = h.timelineRepeatMs;
        }
        hosts.push_back(host);
    }
    // Indented by two spaces, with a final newline.
    return Json{{"hosts", hosts}}.dump(2) + "\n";
}

} // namespace hostsim
