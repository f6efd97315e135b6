/*
 * Builds an Installation of hosts, controllers and doors from a Shape. It first checks the sizes
 * and percentages and throws InstallationError on bad ones. It then fills each host with numbered
 * names, consecutive ports, a default GUID and sample users. Finally it marks exact shares of all
 * doors to fail or ignore an emergency. The doors are chosen by a seeded SplitMix shuffle, so the
 * same seed gives the same choice.
 */
#include "hostsim/Installation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hostsim
{

namespace
{

// SplitMix64: a tiny generator whose sequence is fixed by its definition, unlike the standard
// library's distributions, so that a seed picks the same doors in every build.
class SplitMix
{
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform enough below n for choosing doors (n is at most a few million).
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }

private:
    std::uint64_t m_state;
};

// Rounds to the nearest door. For example, 7 doors at 50 % gives 3.5, which rounds to 4.
std::uint64_t Share(std::uint64_t total, double percent)
{
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(total) * percent / 100.0));
}

} // namespace

Installation GenerateInstallation(const Shape& shape)
{
    if (shape.hosts == 0 || shape.controllers == 0 || shape.doors == 0)
        throw InstallationError("hosts, controllers and doors must each be at least 1");
    // The product is formed in 64 bits so it cannot wrap before it is compared with the limit.
    const std::uint64_t total = std::uint64_t(shape.hosts) * shape.controllers * shape.doors;
    if (total > kMaxGeneratedDoors)
        throw InstallationError(std::to_string(total) + " doors are more than " +
                                std::to_string(kMaxGeneratedDoors));
    if (std::uint64_t(shape.controllers) * shape.doors > kMaxGeneratedDoorsPerHost)
        throw InstallationError(std::to_string(std::uint64_t(shape.controllers) * shape.doors) +
                                " doors per host are more than " + std::to_string(kMaxGeneratedDoorsPerHost));
    // Written as a negated test, so a NaN percentage fails it too.
    if (!(shape.failPercent >= 0 && shape.ignorePercent >= 0 &&
          shape.failPercent + shape.ignorePercent <= 100))
        throw InstallationError("the shares of doors that fail and ignore must be 0 or more and add up to "
                                "at most 100 %");

    Installation installation;
    installation.hosts.resize(shape.hosts);
    for (std::uint32_t h = 0; h < shape.hosts; ++h)
    {
        HostConfig& host = installation.hosts[h];
        host.name = "Host " + std::to_string(h + 1);
        host.port = static_cast<std::uint16_t>(9987 + h); // above 65535 only with a --port
        host.guid = DefaultGuid(h);
        host.users = SampleUsers();
        host.controllers.resize(shape.controllers);
        for (std::uint32_t c = 0; c < shape.controllers; ++c)
        {
            Controller& controller = host.controllers[c];
            controller.id = static_cast<std::int32_t>(c + 1);
            controller.name = "Controller " + std::to_string(c + 1);
            controller.doors.resize(shape.doors);
            for (std::uint32_t d = 0; d < shape.doors; ++d)
            {
                // Controller ids start at 1, but door ids start at 0.
                controller.doors[d].id = static_cast<std::int32_t>(d);
                controller.doors[d].name = "Door " + std::to_string(d);
            }
        }
    }

    // Exactly the shares, chosen by a partial shuffle of all doors: the first ones fail, the next
    // ones ignore.
    const std::uint64_t fail = Share(total, shape.failPercent);
    // Both shares can round up past the total. For example, 3 doors at 50 % and 50 % give fail 2,
    // and ignore is then cut from 2 to 1.
    const std::uint64_t ignore = std::min(total - fail, Share(total, shape.ignorePercent));
    std::vector<std::uint32_t> order(total);
    for (std::uint64_t i = 0; i < total; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    SplitMix random(shape.seed);
    for (std::uint64_t i = 0; i < fail + ignore; ++i)
    {
        // Partial Fisher–Yates shuffle: position i is swapped with a random position in [i,
        // total), so the first fail + ignore entries are distinct random doors.
        std::swap(order[i], order[i + random.Below(total - i)]);
        const std::uint64_t door = order[i];
        const std::uint64_t perHost = std::uint64_t(shape.controllers) * shape.doors;
        // The flat index splits into host, controller and door. For example, with 3 controllers of
        // 4 doors each, 12 per host, index 29 gives host 2, controller 5 / 4 = 1 and door 29 % 4 =
        // 1.
        Door& d = installation.hosts[door / perHost]
                      .controllers[door % perHost / shape.doors]
                      .doors[door % shape.doors];
        d.onEmergency = i < fail ? Emergency::Fail : Emergency::Ignore;
    }
    return installation;
}

} // namespace hostsim
