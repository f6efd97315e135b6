#include "control/LinkEngine.h"

#include "control/Module.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace vozadora
{
namespace
{

constexpr wchar_t kWindowClass[] = L"VoZadoraLinkWindow";
constexpr UINT kResolvedMessage = WM_APP + 1;
constexpr UINT kLinkEndMessage = WM_APP + 2; // wParam: the event (Closed or ConnectFailed), lParam: link
constexpr UINT kDeliverMessage = WM_APP + 3; // lParam: a link whose queued messages wait for their turn
// Each link reports its socket under a message of its own, so a late notification for a closed
// socket whose handle value was reused cannot be taken for the new link's.
constexpr UINT kSocketMessageBase = WM_APP + 0x100;
constexpr UINT kSocketMessageCount = 0x3000;
constexpr UINT_PTR kTimerId = 1;
constexpr size_t kReadChunk = 64 * 1024;
// The longest a link's messages are delivered in one go. The rest wait behind whatever else came to
// the thread meanwhile (other links, the user, sent messages), so the thread keeps answering.
constexpr ULONGLONG kDeliverSliceMs = 20;

enum class EndEvent : WPARAM
{
    Closed = 1,
    ConnectFailed = 2,
};

ATOM g_windowClass = 0;

bool EnsureWindowClass()
{
    if (g_windowClass)
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = kWindowClass;
    g_windowClass = ::RegisterClassExW(&wc);
    return g_windowClass != 0;
}

// One name resolution on a worker thread. The thread holds a reference to this DLL until it has
// posted its answer, so the code it runs cannot be unloaded under it.
struct ResolveJob
{
    HMODULE module = nullptr; // the thread's own reference to this DLL
    HWND hwnd = nullptr;
    LONG link = 0;
    std::wstring host;
    u_short port = 0;
    bool ok = false;
    sockaddr_in address = {};
};

DWORD WINAPI ResolveThread(void* param)
{
    auto* job = static_cast<ResolveJob*>(param);
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) == 0)
    {
        ADDRINFOW hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        ADDRINFOW* result = nullptr;
        if (::GetAddrInfoW(job->host.c_str(), nullptr, &hints, &result) == 0 && result)
        {
            job->address = *reinterpret_cast<const sockaddr_in*>(result->ai_addr);
            job->address.sin_port = ::htons(job->port);
            job->ok = true;
        }
        if (result)
            ::FreeAddrInfoW(result);
        ::WSACleanup();
    }
    const HMODULE module = job->module;
    if (!::PostMessageW(job->hwnd, kResolvedMessage, 0, reinterpret_cast<LPARAM>(job)))
        delete job; // the control is gone; nobody waits for the answer
    ::FreeLibraryAndExitThread(module, 0);
}

bool ParseNumericAddress(std::wstring_view text, u_short port, sockaddr_in& out)
{
    const std::wstring host(text);
    in_addr address = {};
    if (::InetPtonW(AF_INET, host.c_str(), &address) != 1)
        return false;
    out = {};
    out.sin_family = AF_INET;
    out.sin_addr = address;
    out.sin_port = ::htons(port);
    return true;
}

} // namespace

void UnregisterLinkWindowClass()
{
    if (g_windowClass)
        ::UnregisterClassW(kWindowClass, ModuleInstance());
    g_windowClass = 0;
}

LinkEngine::LinkEngine(LinkEvents& events, LinkLimits limits) : m_events(events), m_limits(limits) {}

LinkEngine::~LinkEngine()
{
    Stop();
}

bool LinkEngine::Start()
{
    if (m_hwnd)
        return m_ownerThread == ::GetCurrentThreadId();
    if (!EnsureWindowClass())
        return false;
    if (!m_readBuffer)
        m_readBuffer.reset(new (std::nothrow) char[kReadChunk]);
    if (!m_readBuffer)
        return false;
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return false;
    m_bWinsock = true;
    m_hwnd = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(),
                               nullptr);
    if (!m_hwnd)
    {
        Stop();
        return false;
    }
    ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LinkEngine::WindowProc));
    m_ownerThread = ::GetCurrentThreadId();
    const DWORD shortest = std::min({m_limits.connectMs, m_limits.helloMs, m_limits.stallMs});
    ::SetTimer(m_hwnd, kTimerId, std::clamp<DWORD>(shortest / 4, 20, 500), nullptr);
    return true;
}

void LinkEngine::Stop()
{
    for (auto& [number, link] : m_links)
    {
        if (link->socket != INVALID_SOCKET) // not so for a link whose end waits for its delivery
            ::closesocket(link->socket);
        link->socket = INVALID_SOCKET;
        link->state = State::Ended;
        link->endedByCaller = true;
        link->inbox.clear();
    }
    m_links.clear();
    m_sockets.clear();
    if (m_hwnd)
    {
        const HWND hwnd = std::exchange(m_hwnd, nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        ::KillTimer(hwnd, kTimerId);
        MSG msg;
        while (::PeekMessageW(&msg, hwnd, kResolvedMessage, kResolvedMessage, PM_REMOVE))
            delete reinterpret_cast<ResolveJob*>(msg.lParam);
        ::DestroyWindow(hwnd);
    }
    m_ownerThread = 0;
    ++m_nEpoch;
    if (std::exchange(m_bWinsock, false))
        ::WSACleanup();
}

UINT LinkEngine::SocketMessageFor(LONG number) const
{
    return kSocketMessageBase + static_cast<UINT>(number) % kSocketMessageCount;
}

LinkEngine::LinkPtr LinkEngine::Find(LONG number) const
{
    const auto it = m_links.find(number);
    return it == m_links.end() ? nullptr : it->second;
}

LinkEngine::LinkPtr LinkEngine::FindBySocket(SOCKET socket) const
{
    const auto it = m_sockets.find(socket);
    return it == m_sockets.end() ? nullptr : Find(it->second);
}

LONG LinkEngine::Connect(std::wstring_view address, LONG port)
{
    if (!m_hwnd || port < 1 || port > 65535 || address.empty() || address.size() > 255 ||
        address.find(L'\0') != std::wstring_view::npos)
        return 0;
    // Numbers are never reused while the control lives (a wrap after 2^31 links skips live ones).
    do
        m_nLastLink = m_nLastLink == MAXLONG ? 1 : m_nLastLink + 1;
    while (m_links.count(m_nLastLink));

    auto link = std::make_shared<Link>();
    link->number = m_nLastLink;
    link->stateSince = ::GetTickCount64();
    link->epoch = m_nEpoch;
    m_links[link->number] = link;

    const auto port16 = static_cast<u_short>(port);
    sockaddr_in numeric;
    if (ParseNumericAddress(address, port16, numeric))
        BeginConnect(link, numeric);
    else if (!StartResolver(link, address, port16))
        End(link);
    return link->number;
}

bool LinkEngine::StartResolver(const LinkPtr& link, std::wstring_view host, u_short port)
{
    auto* job = new (std::nothrow) ResolveJob();
    if (!job)
        return false;
    job->hwnd = m_hwnd;
    job->link = link->number;
    job->host.assign(host);
    job->port = port;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(&ResolveThread), &job->module))
    {
        delete job;
        return false;
    }
    const HANDLE thread = ::CreateThread(nullptr, 64 * 1024, &ResolveThread, job, 0, nullptr);
    if (!thread)
    {
        ::FreeLibrary(job->module);
        delete job;
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

void LinkEngine::OnResolved(LPARAM param)
{
    std::unique_ptr<ResolveJob> job(reinterpret_cast<ResolveJob*>(param));
    const LinkPtr link = Find(job->link);
    if (!link || link->state != State::Resolving)
        return; // disconnected or timed out meanwhile
    if (job->ok)
        BeginConnect(link, job->address);
    else
        End(link);
}

void LinkEngine::BeginConnect(const LinkPtr& link, const sockaddr_in& address)
{
    link->state = State::Connecting;
    link->socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (link->socket == INVALID_SOCKET)
    {
        End(link);
        return;
    }
    m_sockets[link->socket] = link->number;
    // Requests are small and an operator waits for their effect: send them at once.
    BOOL noDelay = TRUE;
    ::setsockopt(link->socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof(noDelay));
    if (::WSAAsyncSelect(link->socket, m_hwnd, SocketMessageFor(link->number),
                         FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
    {
        End(link);
        return;
    }
    if (::connect(link->socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
        End(link);
}

LRESULT CALLBACK LinkEngine::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* engine = reinterpret_cast<LinkEngine*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!engine)
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    LinkEvents& owner = engine->m_events;
    owner.HoldOwner();
    LRESULT result = 0;
    // No exception may leave a window procedure: a failure here ends no more than this message.
    try
    {
        result = engine->HandleMessage(msg, wParam, lParam);
    }
    catch (...)
    {
    }
    owner.ReleaseOwner(); // may destroy the owner, and the engine with it
    return result;
}

LRESULT LinkEngine::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= kSocketMessageBase && msg < kSocketMessageBase + kSocketMessageCount)
    {
        OnSocketEvent(msg, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
        return 0;
    }
    switch (msg)
    {
    case kResolvedMessage:
        OnResolved(lParam);
        return 0;
    case kDeliverMessage:
        if (const LinkPtr link = Find(static_cast<LONG>(lParam)))
        {
            link->deliveryPosted = false;
            Deliver(link);
        }
        return 0;
    case kLinkEndMessage:
        if (static_cast<EndEvent>(wParam) == EndEvent::Closed)
            m_events.OnLinkClosed(static_cast<LONG>(lParam));
        else
            m_events.OnLinkConnectFailed(static_cast<LONG>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId)
            CheckTimeouts();
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, msg, wParam, lParam);
    }
}

void LinkEngine::OnSocketEvent(UINT msg, SOCKET socket, WORD event, WORD error)
{
    const LinkPtr link = FindBySocket(socket);
    if (!link || msg != SocketMessageFor(link->number))
        return;
    switch (event)
    {
    case FD_CONNECT:
        OnConnectDone(link, error);
        break;
    case FD_READ:
        Receive(link, false);
        break;
    case FD_WRITE:
        if (!Flush(link))
            End(link);
        break;
    case FD_CLOSE:
        // The peer's last messages may still be unread: deliver them before the link ends.
        Receive(link, true);
        if (link->state != State::Ended)
            End(link);
        break;
    default:
        break;
    }
}

void LinkEngine::OnConnectDone(const LinkPtr& link, WORD error)
{
    if (link->state != State::Connecting)
        return;
    if (error != 0)
    {
        End(link);
        return;
    }
    link->state = State::Hello;
    link->stateSince = ::GetTickCount64();
    link->unsent = protocol::Hello();
    link->unsentPos = 0;
    if (!Flush(link))
        End(link);
}

void LinkEngine::Receive(const LinkPtr& link, bool drain)
{
    if (link->state != State::Hello && link->state != State::Open)
        return;
    if ((link->delivering || !link->inbox.empty()) && !drain)
    {
        // A sink is pumping messages inside an event of this link, or the link's earlier messages
        // still wait for their turn. Reading on would pile up messages without bound; leaving the
        // bytes in the socket lets TCP hold the host back.
        link->readDeferred = true;
        return;
    }
    char* const buffer = m_readBuffer.get();
    bool failed = false;
    do
    {
        const int n = ::recv(link->socket, buffer, static_cast<int>(kReadChunk), 0);
        if (n > 0)
        {
            link->decoder.Feed(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK)
            break;
        // 0: the peer closed its side; anything else: the socket is broken. FD_CLOSE may follow
        // or not; either way this link is over once its messages are out.
        failed = true;
        break;
    } while (drain);

    const bool helloBefore = link->decoder.helloDone();
    bool completed = false;
    protocol::Message message;
    for (;;)
    {
        const auto status = link->decoder.Next(message);
        if (status == protocol::Decoder::Status::Message)
        {
            link->inbox.push_back(std::move(message));
            message = protocol::Message();
            completed = true;
        }
        else
        {
            failed = failed || status == protocol::Decoder::Status::Failed;
            break;
        }
    }
    const ULONGLONG now = ::GetTickCount64();
    // The stall clock belongs to one frame: bytes that arrive for it do not restart it, a frame
    // that completes does. A host whose reads keep ending inside the next frame is not stalling.
    completed = completed || helloBefore != link->decoder.helloDone();
    if (!link->decoder.midFrame())
        link->partialSince.reset();
    else if (completed || !link->partialSince)
        link->partialSince = now;

    if (link->state == State::Hello && link->decoder.helloDone())
    {
        link->state = State::Open;
        link->stateSince = now;
        m_events.OnLinkConnected(link->number);
    }
    Deliver(link);
    if (failed && link->state != State::Ended)
        End(link);
}

void LinkEngine::Deliver(const LinkPtr& link)
{
    // A sink may pump messages while it handles an event, and so re-enter here for the same link:
    // the outer call keeps delivering, so messages keep their order.
    if (link->delivering)
        return;
    link->delivering = true;
    const ULONGLONG started = ::GetTickCount64();
    while (m_hwnd && link->epoch == m_nEpoch && !link->endedByCaller && !link->inbox.empty())
    {
        const protocol::Message message = std::move(link->inbox.front());
        link->inbox.pop_front();
        m_events.OnLinkMessage(link->number, message);
        // A long run goes on after the messages that came meanwhile; if it cannot be queued, now.
        if (!link->inbox.empty() && ::GetTickCount64() - started >= kDeliverSliceMs &&
            (link->deliveryPosted || ::PostMessageW(m_hwnd, kDeliverMessage, 0, link->number)))
        {
            link->deliveryPosted = true;
            break;
        }
    }
    link->delivering = false;
    const ULONGLONG finished = ::GetTickCount64();
    if (link->backlogSince == 0)
        link->backlogSince = started;
    if (m_hwnd && link->epoch == m_nEpoch && !link->endedByCaller && !link->inbox.empty())
        return; // its turn comes again
    // The socket was not read meanwhile, so a partial frame could not get its bytes: that time is
    // not its own.
    if (link->partialSince)
        link->partialSince = std::min(*link->partialSince + (finished - link->backlogSince), finished);
    link->backlogSince = 0;
    if (const WPARAM event = std::exchange(link->endEvent, 0); event && link->epoch == m_nEpoch)
    {
        Forget(link);
        PostEnd(link->number, event);
    }
    if (std::exchange(link->readDeferred, false) && m_hwnd && link->state == State::Open)
        ::PostMessageW(m_hwnd, SocketMessageFor(link->number), static_cast<WPARAM>(link->socket),
                       WSAMAKESELECTREPLY(FD_READ, 0));
}

bool LinkEngine::Flush(const LinkPtr& link)
{
    while (link->unsentPos < link->unsent.size())
    {
        const size_t left = std::min<size_t>(link->unsent.size() - link->unsentPos, 1u << 20);
        const int n = ::send(link->socket, link->unsent.data() + link->unsentPos, static_cast<int>(left), 0);
        if (n > 0)
        {
            link->unsentPos += static_cast<size_t>(n);
            continue;
        }
        return n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK; // FD_WRITE comes when there is room
    }
    link->unsent.clear();
    link->unsentPos = 0;
    return true;
}

bool LinkEngine::Send(LONG number, const protocol::Message& message)
{
    const LinkPtr link = Find(number);
    if (!link || link->state != State::Open)
        return false;
    const std::string frame = protocol::Encode(message);
    if (frame.empty())
        return false;
    if (link->unsent.size() - link->unsentPos + frame.size() > m_limits.maxUnsent)
    {
        // The host reads nothing: holding ever more for it would only hide that.
        End(link);
        return false;
    }
    // Drop what a slow host has taken already, so the buffer holds only what still waits for it.
    link->unsent.erase(0, std::exchange(link->unsentPos, 0));
    link->unsent += frame;
    if (!Flush(link))
    {
        End(link);
        return false;
    }
    return true;
}

bool LinkEngine::Disconnect(LONG number)
{
    const LinkPtr link = Find(number);
    if (!link)
        return false;
    End(link, true);
    return true;
}

void LinkEngine::CheckTimeouts()
{
    const ULONGLONG now = ::GetTickCount64();
    std::vector<LinkPtr> expired;
    for (const auto& [number, link] : m_links)
    {
        switch (link->state)
        {
        case State::Resolving:
        case State::Connecting:
            if (now - link->stateSince > m_limits.connectMs)
                expired.push_back(link);
            break;
        case State::Hello:
            if (now - link->stateSince > m_limits.helloMs)
                expired.push_back(link);
            break;
        case State::Open:
            // While a sink is inside an event of the link, or its messages wait for their turn, the
            // link's socket is not read.
            if (!link->delivering && link->inbox.empty() && link->partialSince &&
                now - *link->partialSince > m_limits.stallMs)
                expired.push_back(link);
            break;
        case State::Ended:
            break;
        }
    }
    for (const LinkPtr& link : expired)
        End(link);
}

void LinkEngine::End(const LinkPtr& link, bool byCaller)
{
    WPARAM event = 0;
    if (link->state != State::Ended)
        event = static_cast<WPARAM>(link->state == State::Open ? EndEvent::Closed : EndEvent::ConnectFailed);
    else if (byCaller)
        event = std::exchange(link->endEvent, 0); // a failure whose report waits for the delivery
    if (!event)
        return;
    link->state = State::Ended;
    link->endedByCaller = byCaller;
    if (byCaller)
        link->inbox.clear();
    if (link->socket != INVALID_SOCKET)
    {
        m_sockets.erase(link->socket);
        ::closesocket(link->socket);
        link->socket = INVALID_SOCKET;
    }
    // While a sink pumps inside one of this link's message events, or the link's messages wait for
    // their turn, the messages still queued go first: the end is posted when they are delivered.
    // Until then the link stays known, so the sink may still disconnect it, which drops them.
    if ((link->delivering || !link->inbox.empty()) && !byCaller)
    {
        link->endEvent = event;
        return;
    }
    Forget(link);
    PostEnd(link->number, event);
}

void LinkEngine::Forget(const LinkPtr& link)
{
    const auto it = m_links.find(link->number);
    if (it != m_links.end() && it->second == link)
        m_links.erase(it);
}

void LinkEngine::PostEnd(LONG number, WPARAM event)
{
    if (m_hwnd)
        ::PostMessageW(m_hwnd, kLinkEndMessage, event, number);
}

} // namespace vozadora
