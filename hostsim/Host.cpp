/*
 * Host simulates one access-control host on a TCP port. It accepts Links, records every message
 * they deliver, answers login and keep-alive requests, and switches doors on a lockdown or
 * force-unlock request. Commands and a timeline change controllers and doors in m_config, and each
 * change is broadcast to the logged-in links. Two timers drive the emergency steps and the
 * timeline. m_nEmergency is a generation number that makes callbacks from a superseded or
 * cancelled emergency do nothing. Listen must run first: Up reopens the address and port that
 * Listen found, and Stop cancels everything pending.
 */
#include "hostsim/Host.h"

#include "hostsim/Link.h"
#include "hostsim/Log.h"
#include "protocol/Catalogue.h"

#include <algorithm>

namespace hostsim
{

namespace names = protocol::names;
namespace keys = protocol::keys;
using protocol::Message;

namespace
{
// The record of received messages keeps the newest ones, within a count and a rough size, so that a
// client sending large frames without end cannot fill the memory; counts for `wait` go on regardless.
constexpr std::size_t kMaxRecorded = 10000;
constexpr std::size_t kMaxRecordedBytes = 16 * 1024 * 1024;
// Names are counted up to this many different ones: a client that makes up a new name for every
// message cannot grow the counts without end.
constexpr std::size_t kMaxCountedNames = 10000;

// Estimates memory per recorded message: fixed struct sizes plus the name, the keys and any text
// values. Integer values add only their Param size.
std::size_t RoughSize(const Message& m)
{
    std::size_t size = sizeof(Received) + m.name.size();
    for (const protocol::Param& p : m.params)
    {
        size += sizeof(protocol::Param) + p.key.size();
        if (const auto* text = std::get_if<std::string>(&p.value))
            size += text->size();
    }
    return size;
}
// The work modes that StartEmergency sets for lockdown and force-unlock requests.
constexpr std::int32_t kLockedDown = 6;
constexpr std::int32_t kForceUnlocked = 5;
} // namespace

Host::Host(asio::io_context& io, HostConfig config, int number, std::chrono::milliseconds stallTimeout)
    : m_io(io), m_config(std::move(config)), m_nNumber(number), m_stallTimeout(stallTimeout), m_acceptor(io),
      m_emergencyTimer(io), m_timelineTimer(io)
{
    m_timeline = m_config.timeline;
    // Stable, so entries with the same time keep their configured order.
    std::stable_sort(m_timeline.begin(), m_timeline.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.atMs < b.atMs; });
}

std::uint16_t Host::Listen(const asio::ip::address& address, std::uint16_t port)
{
    const asio::ip::tcp::endpoint endpoint(address, port);
    m_acceptor.open(endpoint.protocol());
#ifndef _WIN32
    // On Windows this option would let two programs share a port; elsewhere it only lets a restarted
    // simulator take its port back at once.
    m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
#endif
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_address = address;
    // Read back from the socket, so a requested port of 0 yields the real port, which Up later
    // reuses.
    m_nPort = m_acceptor.local_endpoint().port();
    Accept();
    // Timeline times count from when listening starts.
    m_timelineStart = std::chrono::steady_clock::now();
    if (!m_timeline.empty())
        ScheduleTimeline(0);
    return m_nPort;
}

// Waiters' timers are cancelled, and their callbacks return on the error without calling their
// done callbacks.
void Host::Stop()
{
    asio::error_code ignored;
    m_acceptor.close(ignored);
    m_emergencyTimer.cancel();
    m_timelineTimer.cancel();
    DropLinks();
    for (Waiter& w : m_waiters)
        w.timer->cancel();
}

int Host::Down()
{
    asio::error_code ignored;
    m_acceptor.close(ignored);
    // Bumping the generation stops a running emergency: its pending step sees a stale generation.
    ++m_nEmergency;
    m_emergencyTimer.cancel();
    Log(Tag() + ": down");
    return DropLinks();
}

std::string Host::Up()
{
    // Already listening counts as success. An error text is returned instead of thrown, so `up`
    // can report each host.
    if (m_acceptor.is_open())
        return {};
    const asio::ip::tcp::endpoint endpoint(m_address, m_nPort);
    asio::error_code error;
    m_acceptor.open(endpoint.protocol(), error);
#ifndef _WIN32
    if (!error)
        m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
#endif
    if (!error)
        m_acceptor.bind(endpoint, error);
    if (!error)
        m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
    {
        asio::error_code ignored;
        m_acceptor.close(ignored);
        return "port " + std::to_string(m_nPort) + ": " + error.message();
    }
    Log(Tag() + ": up");
    Accept();
    return {};
}

// Accepts one connection at a time and re-arms after each one. It stops only when the accept is
// aborted or the acceptor is closed, as by Down or Stop.
void Host::Accept()
{
    m_acceptor.async_accept(
        [this](const asio::error_code& error, asio::ip::tcp::socket socket)
        {
            if (error == asio::error::operation_aborted || !m_acceptor.is_open())
                return;
            if (error)
            {
                // Out of descriptors, or a connection reset before it was taken: try again shortly.
                Log(Tag() + ": accept failed: " + error.message());
                auto retry = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(100));
                retry->async_wait(
                    [this, retry](const asio::error_code& e)
                    {
                        if (!e)
                            Accept();
                    });
                return;
            }
            asio::error_code ignored;
            const auto peer = socket.remote_endpoint(ignored);
            // Links are numbered from m_nNextLink in accept order, per host.
            auto link = std::make_shared<Link>(std::move(socket), *this, m_nNextLink++);
            m_links.push_back(link);
            Log(Tag() + " link " + std::to_string(link->id()) + ": connected from " +
                peer.address().to_string() + ":" + std::to_string(peer.port()));
            link->Start();
            Accept();
        });
}

void Host::OnLinkClosed(Link& link, const std::string& why)
{
    Log(Tag() + " link " + std::to_string(link.id()) + ": closed: " + why);
    // Removing the link's shared_ptr from m_links may be what destroys it.
    m_links.remove_if([&link](const std::shared_ptr<Link>& l) { return l.get() == &link; });
}

int Host::DropLinks()
{
    const auto links = m_links; // closing a link takes it out of m_links
    for (const auto& link : links)
        link->Close("dropped by command");
    return static_cast<int>(links.size());
}

int Host::loggedInCount() const
{
    return static_cast<int>(std::count_if(m_links.begin(), m_links.end(),
                                          [](const std::shared_ptr<Link>& l) { return l->loggedIn(); }));
}

// Iterates over a copy, as DropLinks does, so links leaving m_links meanwhile do not disturb the
// loop. Only logged-in, open links get the message.
int Host::Broadcast(const Message& message)
{
    const auto links = m_links;
    int sent = 0;
    for (const auto& link : links)
        if (link->loggedIn() && !link->closed())
        {
            link->Send(message);
            ++sent;
        }
    return sent;
}

int Host::SendRawToAll(const std::string& bytes)
{
    const auto links = m_links;
    for (const auto& link : links)
        link->SendRaw(bytes);
    return static_cast<int>(links.size());
}

// Every message is recorded and counted before it is handled, and the waiters are checked last, so
// a `wait` sees this message.
void Host::OnMessage(Link& link, const Message& message)
{
    Log(Tag() + " link " + std::to_string(link.id()) + ": received " + message.name);
    Record(link, message);
    if (message.name == names::kLogin)
        OnLogin(link, message);
    else if (message.name == names::kCheckAlive)
    {
        // With keep-alive off, CHECK_ALIVE is recorded but not answered.
        if (m_config.keepAlive)
            link.Send(Message(names::kCheckAlive));
    }
    else if (message.name == names::kLockDown || message.name == names::kForceUnlock)
    {
        // The client stamps the host when it sends an emergency request and drops it unless a
        // keep-alive answer follows within 20 s: a live host answers at once, before it switches.
        if (m_config.keepAlive)
            link.Send(Message(names::kCheckAlive));
        if (link.loggedIn())
            StartEmergency(message.name == names::kLockDown ? kLockedDown : kForceUnlocked);
        else
            Log(Tag() + " link " + std::to_string(link.id()) + ": " + message.name +
                " before login, ignored");
    }
    CheckWaiters();
}

void Host::OnLogin(Link& link, const Message& request)
{
    const std::string_view user = request.GetText(keys::kUserName);
    const std::string_view password = request.GetText(keys::kPassword);
    const User* match = nullptr;
    // The last user with a matching name and password wins.
    for (const User& u : m_config.users)
        if (u.name == user && u.password == password)
            match = &u;

    Message reply(names::kLogin);
    // A refusal set by `login refuse` refuses even correct credentials, with its own code. A
    // failed match uses code 1. Either way the link is marked logged out.
    if (m_refusal || !match)
    {
        reply.SetInt(keys::kResult, m_refusal.value_or(1));
        link.SetLoggedIn(false);
        link.Send(reply);
        Log(Tag() + " link " + std::to_string(link.id()) + ": login of \"" + std::string(user) +
            "\" refused");
        return;
    }
    reply.SetInt(keys::kResult, 0)
        .SetText(keys::kGuid, m_config.guid)
        .SetInt(keys::kHostVersion, m_config.version)
        .SetInt(keys::kPrivilege, match->privilege)
        .SetInt(keys::kGroup, match->group);
    link.SetLoggedIn(true);
    link.Send(reply);
    // An accepted login is followed at once by the full report of host, controllers and doors.
    SendReport(link);
}

void Host::SendReport(Link& link)
{
    link.Send(Message(names::kHostParam).SetText(keys::kHostName, m_config.name));
    for (const Controller& c : m_config.controllers)
    {
        link.Send(Message(names::kCtrlParam)
                      .SetInt(keys::kCtrlId, c.id)
                      .SetInt(keys::kCtrlType, c.type)
                      .SetText(keys::kCtrlName, c.name));
        link.Send(
            Message(names::kCtrlStatus).SetInt(keys::kCtrlId, c.id).SetInt(keys::kCtrlStatus, c.status));
        for (const Door& d : c.doors)
        {
            link.Send(Message(names::kDoorParam)
                          .SetInt(keys::kCtrlId, c.id)
                          .SetInt(keys::kDoorId, d.id)
                          .SetText(keys::kDoorName, d.name)
                          .SetInt(keys::kWorkMode, d.workMode));
            // Door status is sent only when it is not 0.
            if (d.status != 0)
                link.Send(Message(names::kDoorStatus)
                              .SetInt(keys::kCtrlId, c.id)
                              .SetInt(keys::kDoorId, d.id)
                              .SetInt(keys::kDoorStatus, d.status));
        }
    }
}

// A new request replaces any emergency still running: the generation moves on, the timer is
// cancelled and the door list is rebuilt. All doors start counting from now, in configuration
// order.
void Host::StartEmergency(std::int32_t workMode)
{
    ++m_nEmergency;
    m_emergencyTimer.cancel();
    m_steps.clear();
    for (const Controller& c : m_config.controllers)
        for (const Door& d : c.doors)
            m_steps.push_back(
                Step{c.id, d.id, std::chrono::milliseconds(d.delayMs.value_or(m_config.doorDelayMs))});
    EmergencyStep(m_nEmergency, 0, workMode, std::chrono::steady_clock::now());
}

void Host::EmergencyStep(unsigned generation, std::size_t index, std::int32_t workMode,
                         std::chrono::steady_clock::time_point due)
{
    // Doors switch at their due times, counted from the request; the first door not yet due waits on
    // the timer. Doors already due (no delay, or a late wake-up) switch at once, in one go.
    const auto now = std::chrono::steady_clock::now();
    // Delays add up along the list. For example, delays of 0, 200 and 200 ms switch the first door
    // at once and the others at 200 and 400 ms after the request.
    for (; index < m_steps.size(); ++index)
    {
        const Step step = m_steps[index];
        if (step.delay.count() > 0)
            due += step.delay;
        if (due > now)
        {
            m_emergencyTimer.expires_at(due);
            m_emergencyTimer.async_wait(
                [this, generation, index, workMode, due](const asio::error_code& error)
                {
                    if (error || generation != m_nEmergency)
                        return;
                    m_steps[index].delay = std::chrono::milliseconds(0); // counted in `due` already
                    EmergencyStep(generation, index, workMode, due);
                });
            return;
        }
        Door* door = FindDoor(step.ctrl, step.door);
        if (!door) // removed meanwhile
            continue;
        // An ignoring door neither changes nor is announced.
        if (door->onEmergency == Emergency::Ignore)
            continue;
        // A failing door keeps its mode but still has that unchanged mode broadcast.
        if (door->onEmergency == Emergency::Switch)
            door->workMode = workMode;
        Broadcast(Message(names::kDoorWorkMode)
                      .SetInt(keys::kCtrlId, step.ctrl)
                      .SetInt(keys::kDoorId, step.door)
                      .SetInt(keys::kWorkMode, door->workMode));
    }
}

void Host::ScheduleTimeline(std::size_t index)
{
    if (index >= m_timeline.size())
    {
        // With a repeat period, the timeline restarts that many milliseconds after its previous
        // start. For example, entries at 0 and 500 with a repeat of 2000 fire at 0, 500, 2000,
        // 2500, and so on.
        if (m_config.timelineRepeatMs == 0)
            return;
        m_timelineStart += std::chrono::milliseconds(m_config.timelineRepeatMs);
        index = 0;
    }
    m_timelineTimer.expires_at(m_timelineStart + std::chrono::milliseconds(m_timeline[index].atMs));
    m_timelineTimer.async_wait(
        [this, index](const asio::error_code& error)
        {
            if (error)
                return;
            ApplyTimelineEntry(m_timeline[index]);
            ScheduleTimeline(index + 1);
        });
}

// Which change is applied depends on which optionals are set: no door means a controller status; a
// door with a status means a door status; otherwise a work mode. The entry must carry the value
// that case reads.
void Host::ApplyTimelineEntry(const TimelineEntry& e)
{
    if (!e.door)
        SetCtrlStatus(e.ctrl, *e.status);
    else if (e.status)
        SetDoorStatus(e.ctrl, *e.door, *e.status);
    else
        SetWorkMode(e.ctrl, *e.door, *e.workMode);
}

Controller* Host::FindController(std::int32_t id)
{
    for (Controller& c : m_config.controllers)
        if (c.id == id)
            return &c;
    return nullptr;
}

Door* Host::FindDoor(std::int32_t ctrl, std::int32_t door)
{
    Controller* c = FindController(ctrl);
    if (!c)
        return nullptr;
    for (Door& d : c->doors)
        if (d.id == door)
            return &d;
    return nullptr;
}

bool Host::SetCtrlStatus(std::int32_t ctrl, std::int32_t status)
{
    Controller* c = FindController(ctrl);
    if (!c)
        return false;
    c->status = status;
    Broadcast(Message(names::kCtrlStatus).SetInt(keys::kCtrlId, ctrl).SetInt(keys::kCtrlStatus, status));
    return true;
}

bool Host::SetDoorStatus(std::int32_t ctrl, std::int32_t door, std::int32_t status)
{
    Door* d = FindDoor(ctrl, door);
    if (!d)
        return false;
    d->status = status;
    Broadcast(Message(names::kDoorStatus)
                  .SetInt(keys::kCtrlId, ctrl)
                  .SetInt(keys::kDoorId, door)
                  .SetInt(keys::kDoorStatus, status));
    return true;
}

bool Host::SetWorkMode(std::int32_t ctrl, std::int32_t door, std::int32_t mode)
{
    Door* d = FindDoor(ctrl, door);
    if (!d)
        return false;
    d->workMode = mode;
    Broadcast(Message(names::kDoorWorkMode)
                  .SetInt(keys::kCtrlId, ctrl)
                  .SetInt(keys::kDoorId, door)
                  .SetInt(keys::kWorkMode, mode));
    return true;
}

// A door id of -1 removes the whole controller. The removal is broadcast with the same ids
// whenever it succeeds.
bool Host::Remove(std::int32_t ctrl, std::int32_t door)
{
    if (ctrl >= 0)
    {
        Controller* c = FindController(ctrl);
        if (!c)
            return false;
        if (door >= 0)
        {
            const auto it = std::find_if(c->doors.begin(), c->doors.end(),
                                         [door](const Door& d) { return d.id == door; });
            if (it == c->doors.end())
                return false;
            c->doors.erase(it);
        }
        else
            std::erase_if(m_config.controllers, [ctrl](const Controller& x) { return x.id == ctrl; });
    }
    Broadcast(Message(names::kRemoveMonitor).SetInt(keys::kCtrlId, ctrl).SetInt(keys::kDoorId, door));
    return true;
}

void Host::Record(const Link& link, const Message& message)
{
    m_received.push_back(Received{link.id(), message});
    m_nReceivedBytes += RoughSize(message);
    // The newest message is kept and the oldest are dropped until both limits hold. The byte total
    // is kept in step with each pop.
    while (m_received.size() > kMaxRecorded || m_nReceivedBytes > kMaxRecordedBytes)
    {
        m_nReceivedBytes -= RoughSize(m_received.front().message);
        m_received.pop_front();
    }
    // Counts are not trimmed with the record. Once the name limit is reached, a new name stays at
    // 0, so a `wait` for it can only time out.
    if (const auto it = m_receivedCounts.find(message.name); it != m_receivedCounts.end())
        ++it->second;
    else if (m_receivedCounts.size() < kMaxCountedNames)
        m_receivedCounts.emplace(message.name, 1);
}

std::size_t Host::ReceivedCount(const std::string& name) const
{
    const auto it = m_receivedCounts.find(name);
    return it == m_receivedCounts.end() ? 0 : it->second;
}

void Host::ClearReceived()
{
    m_received.clear();
    m_nReceivedBytes = 0;
    m_receivedCounts.clear();
}

// If the count is already reached, done is called at once, before this returns. Otherwise the
// waiter is queued until CheckWaiters finds the count reached or the timer runs out, and done is
// called exactly once.
void Host::WaitFor(const std::string& name, std::size_t count, std::chrono::milliseconds timeout,
                   std::function<void(bool, std::size_t)> done)
{
    const std::size_t seen = ReceivedCount(name);
    if (seen >= count)
    {
        done(true, seen);
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(m_io, timeout);
    // The lambda keeps an iterator to this waiter, which must stay valid while other waiters come
    // and go.
    m_waiters.push_back(Waiter{name, count, std::move(done), timer});
    auto it = std::prev(m_waiters.end());
    timer->async_wait(
        [this, it](const asio::error_code& error)
        {
            if (error)
                return; // reached (the waiter is gone already) or the simulator is stopping
            // done is moved out before the erase, because erasing destroys the waiter that holds
            // it.
            auto done = std::move(it->done);
            const std::size_t seen = ReceivedCount(it->name);
            m_waiters.erase(it);
            done(false, seen);
        });
}

void Host::CheckWaiters()
{
    for (auto it = m_waiters.begin(); it != m_waiters.end();)
    {
        const std::size_t seen = ReceivedCount(it->name);
        if (seen < it->count)
        {
            ++it;
            continue;
        }
        auto done = std::move(it->done);
        // Cancelling makes the timer's callback return on its error, because the waiter it points
        // to is erased here.
        it->timer->cancel();
        it = m_waiters.erase(it);
        // done is called only after the erase, so a done that starts another wait does not meet
        // this entry.
        done(true, seen);
    }
}

std::string Host::Tag() const
{
    return "host " + std::to_string(m_nNumber) + " (" + m_config.name + ")";
}

} // namespace hostsim
