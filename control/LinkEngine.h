#pragma once
// The links of one control to its hosts. Sockets are non-blocking and report through
// WSAAsyncSelect to a message-only window that belongs to the thread that called Start, so every
// notification, and every event that follows from it, arrives on that thread while it pumps
// messages. Names that are not numeric addresses are resolved on a short-lived worker thread;
// nothing here ever blocks the owning thread on the network.
//
// A link goes: resolving -> connecting -> hello (both sides send the protocol hello) -> open.
// Events: Connected when the peer's hello arrives; ConnectFailed when any step before that fails or
// times out; Closed when an open link ends (peer closed, socket error, broken stream, stall mid-frame,
// too much unsent data, or Disconnect). Every link number gets exactly one of ConnectFailed or
// Closed, and ConnectFailed/Closed are always posted, never fired inside a call of this class.
// A link that fails while its messages are being delivered stays known until its end is posted, so
// a Disconnect from inside that delivery still drops its remaining messages. A link's messages are
// delivered for a few milliseconds at a time: the rest go on after whatever else reached the thread
// meanwhile, each still its own event and in order.
#include "protocol/Codec.h"
#include "protocol/Message.h"

#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vozadora
{

struct LinkLimits
{
    DWORD connectMs = 15000; // name resolution plus TCP connect
    DWORD helloMs = 10000;   // from connected socket to the peer's hello
    // A frame that has begun must be complete within this. Only the time the engine is reading
    // counts: not the time a sink spends inside an event of the same link.
    DWORD stallMs = 15000;
    size_t maxUnsent = 4u << 20;
};

class LinkEvents
{
public:
    virtual void OnLinkConnected(LONG link) = 0;
    virtual void OnLinkConnectFailed(LONG link) = 0;
    virtual void OnLinkClosed(LONG link) = 0;
    virtual void OnLinkMessage(LONG link, const protocol::Message& message) = 0;
    // The engine holds its owner while it handles a notification: a sink may drop the owner's last
    // outside reference inside an event, and the engine carries on after the event returns.
    virtual void HoldOwner() = 0;
    virtual void ReleaseOwner() = 0;

protected:
    ~LinkEvents() = default;
};

class LinkEngine
{
public:
    explicit LinkEngine(LinkEvents& events, LinkLimits limits = {});
    ~LinkEngine();
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // Creates the window on the calling thread, which then owns the engine.
    bool Start();
    // Closes every link without events and destroys the window.
    void Stop();
    bool IsStarted() const { return m_hwnd != nullptr; }
    DWORD OwnerThread() const { return m_ownerThread; }

    // A new link number (> 0) at once, or 0 when the arguments cannot make a link.
    LONG Connect(std::wstring_view address, LONG port);
    // Ends a link; false for 0, unknown or already reported numbers (which change nothing). A link
    // whose failure waits for the delivery in progress is ended as the caller's: no more messages.
    bool Disconnect(LONG link);
    // Queues the message on an open link; false if the link is not open or the message is invalid.
    bool Send(LONG link, const protocol::Message& message);

private:
    enum class State
    {
        Resolving,
        Connecting,
        Hello,
        Open,
        Ended,
    };
    struct Link
    {
        LONG number = 0;
        SOCKET socket = INVALID_SOCKET;
        State state = State::Resolving;
        ULONGLONG stateSince = 0;
        std::optional<ULONGLONG> partialSince; // the tick since which a partial frame has waited
        protocol::Decoder decoder;
        std::string unsent;
        size_t unsentPos = 0;
        std::deque<protocol::Message> inbox;
        bool delivering = false;
        bool deliveryPosted = false; // the rest of the inbox has its turn queued
        ULONGLONG backlogSince = 0;  // when the delivery of the inbox's messages began, until it is empty
        bool readDeferred = false;   // a read skipped while delivering, to be redone after
        bool endedByCaller = false;
        WPARAM endEvent = 0; // an end that waits for the delivery in progress to finish
        unsigned epoch = 0;  // the engine's epoch when the link was made
    };
    using LinkPtr = std::shared_ptr<Link>;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    LinkPtr Find(LONG number) const;
    LinkPtr FindBySocket(SOCKET socket) const;
    void BeginConnect(const LinkPtr& link, const sockaddr_in& address);
    bool StartResolver(const LinkPtr& link, std::wstring_view host, u_short port);
    void OnResolved(LPARAM job);
    void OnSocketEvent(UINT msg, SOCKET socket, WORD event, WORD error);
    void OnConnectDone(const LinkPtr& link, WORD error);
    // Reads what the socket has (one chunk, or all of it when draining) and delivers the messages.
    void Receive(const LinkPtr& link, bool drain);
    void Deliver(const LinkPtr& link);
    bool Flush(const LinkPtr& link);
    void CheckTimeouts();
    // Closes the socket and reports the link's end: posted at once, or when the delivery in
    // progress is over (the link stays known until then).
    void End(const LinkPtr& link, bool byCaller = false);
    void Forget(const LinkPtr& link);
    void PostEnd(LONG number, WPARAM event);
    UINT SocketMessageFor(LONG number) const;

    LinkEvents& m_events;
    LinkLimits m_limits;
    HWND m_hwnd = nullptr;
    DWORD m_ownerThread = 0;
    // Counts Stop calls. A link that the caller ended while its messages were being delivered is no
    // longer in m_links, so Stop cannot reach it: its epoch tells the delivery that it belongs to the past.
    unsigned m_nEpoch = 0;
    bool m_bWinsock = false;
    // One read buffer for every link: a read never fires an event, so it is never in use twice.
    std::unique_ptr<char[]> m_readBuffer;
    LONG m_nLastLink = 0;
    std::map<LONG, LinkPtr> m_links;
    std::map<SOCKET, LONG> m_sockets;
};

// Called when the DLL is unloaded.
void UnregisterLinkWindowClass();

} // namespace vozadora
