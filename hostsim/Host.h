#pragma once
// One simulated access-control host: listens on its port, checks logins, reports its devices,
// answers keep-alives, switches its doors on the emergency requests and plays its timeline. The
// fault switches (refused logins, silent keep-alive, delay) are set by commands.
#include "hostsim/Installation.h"
#include "protocol/Message.h"

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostsim
{

class Link;

struct Received
{
    int link;
    protocol::Message message;
};

class Host
{
public:
    Host(asio::io_context& io, HostConfig config, int number, std::chrono::milliseconds stallTimeout);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Opens the listening socket; returns the port (the real one when `port` is 0). Throws
    // asio::system_error when the port cannot be opened.
    std::uint16_t Listen(const asio::ip::address& address, std::uint16_t port);
    void Stop();
    // A host that dies and later returns: Down stops listening, ends every link and the emergency
    // under way, keeping the devices; Up listens on the same port again. Up returns an empty text, or
    // why the port could not be opened (the host then stays down).
    int Down();
    std::string Up();
    bool listening() const { return m_acceptor.is_open(); }

    // Called by links.
    void OnMessage(Link& link, const protocol::Message& message);
    void OnLinkClosed(Link& link, const std::string& why);
    std::chrono::milliseconds stallTimeout() const { return m_stallTimeout; }
    std::chrono::milliseconds sendDelay() const { return m_sendDelay; }

    // Fault switches and device changes, for commands.
    void SetLoginRefusal(std::optional<std::int32_t> code) { m_refusal = code; }
    void SetKeepAlive(bool answer) { m_config.keepAlive = answer; }
    void SetSendDelay(std::chrono::milliseconds delay) { m_sendDelay = delay; }
    int DropLinks();
    // Each returns false when the controller or door does not exist.
    bool SetCtrlStatus(std::int32_t ctrl, std::int32_t status);
    bool SetDoorStatus(std::int32_t ctrl, std::int32_t door, std::int32_t status);
    bool SetWorkMode(std::int32_t ctrl, std::int32_t door, std::int32_t mode);
    bool Remove(std::int32_t ctrl, std::int32_t door);
    // Sends to every logged-in link; returns how many.
    int Broadcast(const protocol::Message& message);
    // Sends to every link, logged in or not; returns how many.
    int SendRawToAll(const std::string& bytes);

    // What arrived: the record since start or the last clear, and a wait for a count of one name.
    const std::deque<Received>& received() const { return m_received; }
    void ClearReceived();
    void WaitFor(const std::string& name, std::size_t count, std::chrono::milliseconds timeout,
                 std::function<void(bool reached, std::size_t seen)> done);

    const std::vector<Controller>& controllers() const { return m_config.controllers; }
    int number() const { return m_nNumber; }
    const std::string& name() const { return m_config.name; }
    std::uint16_t port() const { return m_nPort; }
    int linkCount() const { return static_cast<int>(m_links.size()); }
    int loggedInCount() const;

private:
    struct Waiter
    {
        std::string name;
        std::size_t count;
        std::function<void(bool, std::size_t)> done;
        std::shared_ptr<asio::steady_timer> timer;
    };

    void Accept();
    void OnLogin(Link& link, const protocol::Message& request);
    void SendReport(Link& link);
    void StartEmergency(std::int32_t workMode);
    void EmergencyStep(unsigned generation, std::size_t index, std::int32_t workMode,
                       std::chrono::steady_clock::time_point due);
    void ScheduleTimeline(std::size_t index);
    void ApplyTimelineEntry(const TimelineEntry& entry);
    void Record(const Link& link, const protocol::Message& message);
    void CheckWaiters();
    std::size_t ReceivedCount(const std::string& name) const;
    Controller* FindController(std::int32_t id);
    Door* FindDoor(std::int32_t ctrl, std::int32_t door);
    std::string Tag() const;

    asio::io_context& m_io;
    HostConfig m_config;
    int m_nNumber;
    std::chrono::milliseconds m_stallTimeout;
    asio::ip::tcp::acceptor m_acceptor;
    asio::ip::address m_address;
    std::uint16_t m_nPort = 0;
    int m_nNextLink = 1;
    std::list<std::shared_ptr<Link>> m_links;

    std::optional<std::int32_t> m_refusal;
    std::chrono::milliseconds m_sendDelay{0};

    // The emergency in progress: a new request bumps the generation and so ends the old one.
    unsigned m_nEmergency = 0;
    struct Step
    {
        std::int32_t ctrl;
        std::int32_t door;
        std::chrono::milliseconds delay;
    };
    std::vector<Step> m_steps;
    asio::steady_timer m_emergencyTimer;

    std::vector<TimelineEntry> m_timeline; // sorted by time
    std::chrono::steady_clock::time_point m_timelineStart;
    asio::steady_timer m_timelineTimer;

    std::deque<Received> m_received;
    std::size_t m_nReceivedBytes = 0;
    std::map<std::string, std::size_t> m_receivedCounts;
    std::list<Waiter> m_waiters;
};

} // namespace hostsim
