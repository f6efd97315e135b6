// Links against scripted peers on loopback: the handshake, requests and their parameters, the
// read operations, broken and stalling peers, Disconnect, and the thread that events fire on.
#include "control/Identity.h"
#include "tests/control/ControlHarness.h"
#include "tests/control/TestPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace control_test;
using namespace vozadora;

namespace
{

// Fixture for every test below: COM is initialised on the test's thread before the test and
// uninitialised after it, so each control a test creates lives on that thread and is driven by its
// pumping.
class ControlLink : public testing::Test
{
protected:
    // With a null argument CoInitialize enters a single-threaded apartment, which the last test
    // counts on when a call from a second thread must be refused.
    void SetUp() override { ::CoInitialize(nullptr); }
    void TearDown() override { ::CoUninitialize(); }
};

// Peer script for tests that only need an open link: it sends the peer's hello, then reads and
// discards the control's hello with a 200 ms limit. The result of that read is ignored.
void Handshake(PeerSocket& peer)
{
    protocol::Message none;
    peer.SendHello();
    peer.Read(none, 200); // takes the control's hello
}

// Encodes one complete DOOR_STATUS frame with the given D_ID and a fixed D_NAME; tests join
// several of these and cut them at chosen byte offsets.
std::string DoorStatus(int id)
{
    return protocol::Encode(protocol::Message("DOOR_STATUS").SetInt("D_ID", id).SetText("D_NAME", "door"));
}

// Reduces the recorded events to their dispatch ids, so a whole event sequence can be compared
// with a single EXPECT_EQ.
std::vector<DISPID> EventIds(const RecordingSink& sink)
{
    std::vector<DISPID> ids;
    for (const Event& e : sink.events)
        ids.push_back(e.id);
    return ids;
}

// A manual-reset event that a sink and a scripted peer use to take turns.
struct Signal
{
    // Manual reset (TRUE) and initially unsignalled (FALSE): once Set, every later Wait returns at
    // once, so a thread that starts waiting after the Set still passes.
    Signal() : handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { ::CloseHandle(handle); }
    void Set() { ::SetEvent(handle); }
    // Gives false on timeout after 5 seconds by default; the callers here ignore the result, so a
    // lost Set costs time but does not hang the test.
    bool Wait(DWORD ms = 5000) { return ::WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
    HANDLE handle;
};

} // namespace

// Four links at once: an address and a host name that both reach a listening peer, a port with no
// listener, and a name that cannot resolve. Each Connect must return a positive id straight away,
// and the outcome must come later as an event.
TEST_F(ControlLink, ConnectAnswersAtOnceThenReportsTheOutcome)
{
    TestPeer listening(Handshake);
    TestPeer byName(Handshake);
    // The third link's target, expected to end in connect-failed rather than connected.
    const LONG refused = ClosedPort();

    Client client;
    const LONG a = client.Connect(L"127.0.0.1", listening.port());
    const LONG b = client.Connect(L"localhost", byName.port());
    const LONG c = client.Connect(L"127.0.0.1", refused);
    const LONG d = client.Connect(L"no-such-host.invalid", listening.port());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    ASSERT_GT(d, 0);
    // A set drops duplicates, so a size of 4 shows that no two of the links share an id.
    EXPECT_EQ(std::set<LONG>({a, b, c, d}).size(), 4u);
    // Checked before any pumping, so nothing may be fired from inside Connect, not even for the
    // port that refuses at once.
    EXPECT_TRUE(client.sink.events.empty()) << "no event inside Connect";

    // A name server that never answers still ends in event 5, by the connect time limit.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return client.sink.Count(kEventConnected, a) && client.sink.Count(kEventConnected, b) &&
                   client.sink.Count(kEventConnectFailed, c) && client.sink.Count(kEventConnectFailed, d);
        },
        20000));
    // 100 ms more pumping gives a second, contradictory outcome time to appear before the checks
    // that follow.
    PumpFor(100);
    // A link gets one kind of outcome only: the two good links never also report failure, and the
    // refused link never reports connected.
    EXPECT_EQ(client.sink.Count(kEventConnectFailed, a) + client.sink.Count(kEventConnectFailed, b), 0u);
    EXPECT_EQ(client.sink.Count(kEventConnected, c), 0u);
}

// Sets parameters, sends two requests, checks what the peer received, and then checks what each
// incoming message reads as inside its own event.
TEST_F(ControlLink, RequestCarriesItsParametersOnceAndEventsReadTheirOwnMessage)
{
    std::vector<protocol::Message> received;
    TestPeer peer(
        [&](PeerSocket& s)
        {
            s.SendHello();
            protocol::Message m;
            // The peer answers only after it has read two requests or Read fails, so by the time
            // either reply is handled both requests have been sent.
            while (received.size() < 2 && s.Read(m))
                received.push_back(m);
            // R_PRIVILEGE is sent as 0x7 and is expected back as 7.
            s.Send(protocol::Message("REMOTEMONITOR_LOGIN")
                       .SetInt("R_RESULT", 0)
                       .SetText("R_GUID", "g-1")
                       .SetInt("R_PRIVILEGE", 0x7));
            // Text in three scripts checks that a non-ASCII name survives the encoding on the way
            // in.
            s.Send(protocol::Message("DOOR_PARAM").SetInt("D_ID", 4).SetText("D_NAME", "Tür Ост 東"));
            s.WaitClosed();
        });

    Client client;
    IDispatch* control = client.get();
    // One snapshot per message event, taken inside the handler because reads outside an event find
    // no message.
    struct Reading
    {
        std::wstring name;
        LONG result, privilege, id, missingInt;
        std::wstring guid, doorName, missingText, intAsText;
    };
    std::vector<Reading> readings;
    // All reads happen inside the event, including a key that no message has and an integer key
    // read as a string.
    client.sink.onEvent = [&](const Event& e)
    {
        if (e.id != kEventMessage)
            return;
        readings.push_back({e.name, CallInt(control, kGetResultInt, Args(Str(L"R_RESULT"))),
                            CallInt(control, kGetResultInt, Args(Str(L"R_PRIVILEGE"))),
                            CallInt(control, kGetIntParam, Args(Str(L"D_ID"))),
                            CallInt(control, kGetIntParam, Args(Str(L"NO_SUCH_KEY"))),
                            CallString(control, kGetResultString, Args(Str(L"R_GUID"))),
                            CallString(control, kGetStringParam, Args(Str(L"D_NAME"))),
                            CallString(control, kGetStringParam, Args(Str(L"NO_SUCH_KEY"))),
                            CallString(control, kGetStringParam, Args(Str(L"D_ID")))});
    };
    const LONG link = client.Connect(L"127.0.0.1", peer.port());
    // Parameters and requests are sent only once the link reports connected.
    ASSERT_TRUE(client.WaitFor(kEventConnected, link));

    // VERSION is set to 3 and then to 4; received[0] must carry only 4.
    EXPECT_TRUE(CallBool(control, kSetIntParam, Args(Str(L"VERSION"), I4(3))));
    EXPECT_TRUE(CallBool(control, kSetStringParam, Args(Str(L"USERNAME"), Str(L"opérateur"))));
    EXPECT_TRUE(CallBool(control, kSetIntParam, Args(Str(L"VERSION"), I4(4))))
        << "setting a key again replaces it";
    // The pending parameters travel with this request; CHECK_ALIVE after it must arrive with none.
    EXPECT_TRUE(CallBool(control, kSendRequest, Args(Str(L"REMOTEMONITOR_LOGIN"), I4(link))));
    EXPECT_TRUE(CallBool(control, kSendRequest, Args(Str(L"CHECK_ALIVE"), I4(link))));
    // Waits for both replies to have been read inside events; since the peer replies only after
    // reading two requests, received holds both by then.
    ASSERT_TRUE(PumpUntil([&] { return readings.size() == 2; }));

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0],
              protocol::Message("REMOTEMONITOR_LOGIN").SetInt("VERSION", 4).SetText("USERNAME", "opérateur"));
    EXPECT_EQ(received[1], protocol::Message("CHECK_ALIVE")) << "parameters go with one request only";

    EXPECT_EQ(readings[0].name, L"REMOTEMONITOR_LOGIN");
    EXPECT_EQ(readings[0].result, 0);
    EXPECT_EQ(readings[0].privilege, 7);
    EXPECT_EQ(readings[0].guid, L"g-1");
    // D_NAME belongs to DOOR_PARAM, so while the login message is current it reads as empty.
    EXPECT_EQ(readings[0].doorName, L"") << "a key of another message";
    EXPECT_EQ(readings[1].name, L"DOOR_PARAM");
    EXPECT_EQ(readings[1].id, 4);
    EXPECT_EQ(readings[1].doorName, L"Tür Ост 東");
    // During the second event the login's R_GUID reads as empty, so only the current message can
    // be read.
    EXPECT_EQ(readings[1].guid, L"") << "the previous message is gone";
    for (const Reading& r : readings)
    {
        EXPECT_EQ(r.missingInt, 0);
        EXPECT_EQ(r.missingText, L"");
        // D_ID holds an integer, so reading it as a string gives empty, just as NO_SUCH_KEY gives
        // 0 and empty.
        EXPECT_EQ(r.intAsText, L"") << "a key of the other type reads as missing";
    }
    // After the events there is no current message, so D_ID reads 0 even though the last message
    // carried 4.
    EXPECT_EQ(CallInt(control, kGetIntParam, Args(Str(L"D_ID"))), 0) << "after the event";
    // Ends the link before the test returns; the result is not checked here.
    CallBool(control, kDisconnect, Args(I4(link)));
}

// Table of faulty peers, each run against a control with short limits. Faults after a good
// handshake must end in closed, with the one good message delivered first; peers that never send a
// valid hello must end in connect-failed with no message.
TEST_F(ControlLink, BrokenOrStallingPeersLoseTheirLink)
{
    // Wraps fault bytes in a script that first completes the hello and sends one good HOST_PARAM,
    // so each fault row also checks that what came before the fault still arrives.
    const auto helloThen = [](std::string bytes)
    {
        return [bytes](PeerSocket& s)
        {
            s.SendHello();
            s.Send(protocol::Message("HOST_PARAM").SetText("H_NAME", "before the fault"));
            s.Send(bytes);
            s.WaitClosed();
        };
    };
    // Built with an explicit length, so exactly these four bytes are sent as the fault.
    const std::string oversized("\x7f\xff\xff\xff", 4);
    // A valid frame with one byte, the one named in the comment below, overwritten with 9; the row
    // expects the control to reject the frame and close.
    const std::string badType = []
    {
        std::string frame = protocol::Encode(protocol::Message("DOOR_STATUS").SetInt("D_ID", 1));
        frame[frame.size() - 5] = 9; // the parameter's type byte
        return frame;
    }();
    // The first 7 bytes of a valid frame, after which the peer goes silent, so the frame never
    // completes and only the stall limit can end the link.
    const std::string halfFrame =
        protocol::Encode(protocol::Message("DOOR_STATUS").SetInt("D_ID", 1)).substr(0, 7);
    struct Row
    {
        const char* what;
        std::function<void(PeerSocket&)> script;
        DISPID outcome;
        // Whether the good HOST_PARAM must reach the sink before the end event.
        bool messageFirst;
    };
    const Row rows[] = {
        {"garbage after the handshake", helloThen("GET / HTTP/1.1\r\n\r\n"), kEventClosed, true},
        {"oversized frame", helloThen(oversized), kEventClosed, true},
        {"unknown parameter type", helloThen(badType), kEventClosed, true},
        {"stalls mid-frame", helloThen(halfFrame), kEventClosed, true},
        {"peer closes",
         [](PeerSocket& s)
         {
             s.SendHello();
             s.Send(protocol::Message("HOST_PARAM").SetText("H_NAME", "last words"));
         },
         kEventClosed, true},
        {"no hello, other protocol",
         [](PeerSocket& s)
         {
             s.Send("SSH-2.0-x\r\n");
             s.WaitClosed();
         },
         kEventConnectFailed, false},
        {"accepts and says nothing", [](PeerSocket& s) { s.WaitClosed(); }, kEventConnectFailed, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The peer's lambda holds row by reference; row outlives the peer, which is destroyed at
        // the end of each pass.
        TestPeer peer([&](PeerSocket& s) { row.script(s); });
        // The short limits let the stall and silent-peer rows finish well inside the 5-second wait
        // below.
        Client client(CreateWithShortLimits());
        const LONG link = client.Connect(L"127.0.0.1", peer.port());
        ASSERT_TRUE(client.WaitFor(row.outcome, link, 5000));
        // 50 ms more pumping, so any event fired after the end is recorded and fails the checks.
        PumpFor(50);
        const auto& events = client.sink.events;
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().id, row.outcome) << "the end is reported last";
        // Exactly one ending event per link, whichever of the two kinds it is.
        EXPECT_EQ(client.sink.Count(kEventClosed) + client.sink.Count(kEventConnectFailed), 1u);
        // The fault itself must yield no message: HOST_PARAM is the only message name for the
        // link.
        if (row.messageFirst)
            EXPECT_EQ(client.sink.Names(link), std::vector<std::wstring>{L"HOST_PARAM"});
    }
}

// The stall limit (400 ms here) is for one frame that waits for its own bytes, not for a stream
// whose reads keep ending inside the next frame.
TEST_F(ControlLink, StallLimitCutsOnlyAFrameThatWaitsTooLongForItsOwnBytes)
{
    // 40 pieces 30 ms apart take about 1.2 s, which is three periods of the 400 ms stall limit.
    constexpr int kSteady = 40; // one piece every 30 ms: three stall periods in all
    const struct
    {
        const char* what;
        std::function<void(PeerSocket&)> script;
        size_t messages;
    } rows[] = {
        {"every piece ends inside the next frame, then half a frame and silence",
         [](PeerSocket& s)
         {
             // Cut i falls halfway into frame i, so the first piece is the hello plus half of
             // frame 0, and each later piece completes one frame and starts the next. Of the 41
             // frames (0 to 40), 40 complete; the half of frame 40 never does, and the stall limit
             // then closes the link.
             std::string stream = protocol::Hello();
             std::vector<size_t> cuts;
             for (int i = 0; i <= kSteady; ++i)
             {
                 const std::string frame = DoorStatus(i);
                 cuts.push_back(stream.size() + frame.size() / 2);
                 stream += frame;
             }
             size_t from = 0;
             for (const size_t cut : cuts)
             {
                 // Sends from the previous cut up to this one, so each piece ends inside the next
                 // frame.
                 s.Send(std::string_view(stream).substr(from, cut - from));
                 from = cut;
                 ::Sleep(30);
             }
             s.WaitClosed();
         },
         kSteady},
        {"one frame, then the next a byte at a time",
         [](PeerSocket& s)
         {
             s.SendHello();
             // After one whole frame, frame 1 arrives a byte every 30 ms; the row expects it still
             // to be incomplete when the limit runs out, so only one message is delivered.
             s.Send(DoorStatus(0));
             for (const char byte : DoorStatus(1))
             {
                 // A failed Send means the control has closed the link, which ends the byte loop.
                 if (!s.Send(std::string_view(&byte, 1)))
                     break;
                 ::Sleep(30);
             }
             s.WaitClosed();
         },
         1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        TestPeer peer([&](PeerSocket& s) { row.script(s); });
        Client client(CreateWithShortLimits());
        const LONG link = client.Connect(L"127.0.0.1", peer.port());
        ASSERT_TRUE(client.WaitFor(kEventClosed, link, 5000));
        PumpFor(50);
        EXPECT_EQ(client.sink.Names(link).size(), row.messages);
        EXPECT_EQ(client.sink.events.back().id, kEventClosed);
        EXPECT_EQ(client.sink.Count(kEventClosed), 1u);
    }
}

// The first message event pumps for 1000 ms while the second frame is only partly received; its
// remaining bytes come 60 ms after the sink signals. The link must survive and deliver both
// messages, so time the sink spends inside its event must not be counted against the waiting
// frame.
TEST_F(ControlLink, SinkThatPumpsLongerThanTheStallLimitKeepsTheLinkWhoseFrameWaitsMeanwhile)
{
    Signal inside;
    TestPeer peer(
        [&](PeerSocket& s)
        {
            const std::string second = DoorStatus(1);
            s.SendHello();
            // Frame 0 and the first 10 bytes of frame 1 go out together, so frame 1 is already
            // waiting when the first event fires.
            s.Send(DoorStatus(0) + second.substr(0, 10));
            inside.Wait(); // the rest comes while the sink pumps inside the first event
            ::Sleep(60);
            s.Send(second.substr(10));
            s.WaitClosed();
        });
    Client client(CreateWithShortLimits());
    client.sink.onEvent = [&](const Event& e)
    {
        // Only the event that sees a single message on the link pumps, so the nested events fired
        // during the pump do not pump in turn.
        if (e.id == kEventMessage && client.sink.Names(e.link).size() == 1)
        {
            inside.Set();
            PumpFor(1000); // as a modal box left open would
        }
    };
    const LONG link = client.Connect(L"127.0.0.1", peer.port());
    // Also stops on a close, so a wrongful stall cut ends the wait at once instead of running to
    // the timeout.
    ASSERT_TRUE(
        PumpUntil([&] { return client.sink.Names(link).size() == 2 || client.sink.Count(kEventClosed); }));
    PumpFor(200);
    // The exact sequence also rules out any close event after the second message.
    EXPECT_EQ(EventIds(client.sink), (std::vector<DISPID>{kEventConnected, kEventMessage, kEventMessage}));
    CallBool(client.get(), kDisconnect, Args(I4(link)));
}

// 3000 frames arrive in one burst and the first message event pumps for 300 ms. Every event must
// read the same D_ID before and after any pumping, and the recorded ids must stay consecutive.
TEST_F(ControlLink, SinkThatPumpsInsideAnEventStillGetsEveryMessageInOrder)
{
    constexpr int kCount = 3000;
    TestPeer peer(
        [](PeerSocket& s)
        {
            s.SendHello();
            std::string burst;
            for (int i = 0; i < kCount; ++i)
                burst += protocol::Encode(
                    protocol::Message("DOOR_WORKMODE").SetInt("D_ID", i).SetInt("D_WORKMODE", 6));
            s.Send(burst);
            s.WaitClosed();
        });
    Client client;
    IDispatch* control = client.get();
    std::vector<LONG> ids;
    bool pumped = false;
    client.sink.onEvent = [&](const Event& e)
    {
        if (e.id != kEventMessage)
            return;
        const LONG before = CallInt(control, kGetIntParam, Args(Str(L"D_ID")));
        // std::exchange stores true and returns the old value, so only the first event pumps.
        if (!std::exchange(pumped, true))
            PumpFor(300); // as a modal dialog inside the handler would; later events arrive meanwhile
        // Pushed after the pump, so ids stays in order only if no later message event runs to
        // completion inside this one.
        ids.push_back(before);
        EXPECT_EQ(CallInt(control, kGetIntParam, Args(Str(L"D_ID"))), before)
            << "reads stay with their event";
    };
    const LONG link = client.Connect(L"127.0.0.1", peer.port());
    ASSERT_TRUE(PumpUntil([&] { return client.sink.Names(link).size() == kCount; }));
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCount));
    // Compared relative to ids[0], so the check is about order, not the starting value.
    for (int i = 1; i < kCount; ++i)
        ASSERT_EQ(ids[i], ids[0] + i) << "order kept at " << i;
    CallBool(control, kDisconnect, Args(I4(link)));
}

// The peer sends three messages and closes while the first event pumps. Without reinitialising,
// all three messages must come before closed; after Uninitialize and Initialize inside the event,
// nothing more from the old link may follow.
TEST_F(ControlLink, PeerThatClosesWhileASinkPumpsGetsItsMessagesDeliveredBeforeEvent3)
{
    const struct
    {
        bool reinitialise; // the sink calls Uninitialize and Initialize after its pump
        std::vector<DISPID> expected;
    } rows[] = {
        {false, {kEventConnected, kEventMessage, kEventMessage, kEventMessage, kEventClosed}},
        {true, {kEventConnected, kEventMessage}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.reinitialise);
        TestPeer peer(
            [](PeerSocket& s)
            {
                Handshake(s);
                std::string burst;
                for (int i = 0; i < 3; ++i)
                    burst += protocol::Encode(protocol::Message("DOOR_STATUS").SetInt("D_ID", i));
                s.Send(burst);
            }); // and closes
        Client client;
        IDispatch* control = client.get();
        bool pumped = false;
        client.sink.onEvent = [&](const Event& e)
        {
            // Only the first message event pumps; std::exchange sets the flag as it is tested.
            if (e.id != kEventMessage || std::exchange(pumped, true))
                return;
            PumpFor(300); // the close arrives meanwhile
            if (row.reinitialise)
            {
                CallBool(control, kUninitialize);
                CallBool(control, kInitialize, Args(I2(200)));
            }
        };
        client.Connect(L"127.0.0.1", peer.port());
        // The result is not asserted; the exact comparison below catches both missing and extra
        // events.
        PumpUntil([&] { return client.sink.events.size() >= row.expected.size(); });
        PumpFor(200);
        std::vector<DISPID> order;
        for (const Event& e : client.sink.events)
            order.push_back(e.id);
        EXPECT_EQ(order, row.expected);
    }
}

// A sink that takes its time does not keep the thread from what reached it meanwhile: the link's
// remaining messages wait behind a message posted from inside the first event, then come one by one,
// in order; a peer that closes meanwhile has its end reported after the last of them.
TEST_F(ControlLink, ALongRunOfMessagesLetsTheThreadHandleWhatCameMeanwhileAndKeepsItsOrder)
{
    constexpr int kCount = 40;
    // A thread message posted from inside the first event lands in this loop's queue; atMarker
    // records how many messages had been handled when the loop took it out.
    constexpr UINT kMarker = WM_APP + 77;
    for (const bool peerCloses : {false, true})
    {
        SCOPED_TRACE(peerCloses);
        TestPeer peer(
            [&](PeerSocket& s)
            {
                Handshake(s);
                std::string burst;
                for (int i = 0; i < kCount; ++i)
                    burst += DoorStatus(i);
                s.Send(burst);
                if (!peerCloses)
                    s.WaitClosed();
            });
        Client client;
        IDispatch* control = client.get();
        std::vector<LONG> ids;
        client.sink.onEvent = [&](const Event& e)
        {
            if (e.id != kEventMessage)
                return;
            ids.push_back(CallInt(control, kGetIntParam, Args(Str(L"D_ID"))));
            // Posted once, during the first message event.
            if (ids.size() == 1)
                ::PostThreadMessageW(::GetCurrentThreadId(), kMarker, 0, 0);
            // Longer than the control delivers in one go: the first event, or each while the peer
            // closes, so that its end comes while messages still wait.
            if (ids.size() == 1 || peerCloses)
                ::Sleep(ids.size() == 1 ? 60 : 25);
        };
        // A hand-written pump instead of PumpUntil, so the marker can be intercepted; as a thread
        // message with no window it would go nowhere through DispatchMessageW.
        const LONG link = client.Connect(L"127.0.0.1", peer.port());
        size_t atMarker = 0;
        const ULONGLONG end = ::GetTickCount64() + 10000;
        while (ids.size() < kCount && client.sink.Count(kEventClosed, link) == 0 && ::GetTickCount64() < end)
        {
            MSG msg;
            // With an empty queue, waits up to 20 ms for any input before looking again.
            if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            else if (msg.message == kMarker)
                atMarker = ids.size();
            else
                ::DispatchMessageW(&msg);
        }
        if (!peerCloses)
        {
            // A marker seen after the first message but before all 40 shows the thread took it
            // between the link's messages rather than after the whole run.
            EXPECT_GE(atMarker, 1u);
            EXPECT_LT(atMarker, static_cast<size_t>(kCount));
            // With the peer still open, Disconnect brings the closed event waited for next.
            CallBool(control, kDisconnect, Args(I4(link)));
        }
        ASSERT_TRUE(client.WaitFor(kEventClosed, link));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kCount));
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(ids[i], i);
        EXPECT_EQ(EventIds(client.sink).back(), kEventClosed);
        // 42 events in all: one connected, 40 messages and one closed.
        EXPECT_EQ(client.sink.events.size(), kCount + 2u); // connected, the messages, closed
    }
}

// Drops the control's last reference inside an event, once in connected and once in a message
// event; DllCanUnloadNow returning S_OK then shows that no object of the library is left alive.
TEST_F(ControlLink, SinkMayReleaseTheLastReferenceInsideAnEvent)
{
    using CanUnloadNow = HRESULT(WINAPI*)();
    const auto canUnload =
        reinterpret_cast<CanUnloadNow>(::GetProcAddress(ControlLibrary(), "DllCanUnloadNow"));
    ASSERT_TRUE(canUnload);
    for (const DISPID when : {kEventConnected, kEventMessage})
    {
        SCOPED_TRACE(when);
        TestPeer peer(
            [](PeerSocket& s)
            {
                s.SendHello();
                for (int i = 0; i < 3; ++i)
                    s.Send(protocol::Message("DOOR_STATUS").SetInt("D_ID", i));
                s.WaitClosed();
            });
        RecordingSink sink;
        // Created straight from the library rather than through Client, so the test's pointers are
        // its only references.
        ComPtr<IDispatch> control = CreateFromLibrary();
        ASSERT_TRUE(control);
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        auto container = control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ASSERT_EQ(container->FindConnectionPoint(kEventsIid, point.put()), S_OK);
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        ASSERT_TRUE(CallBool(control.get(), kInitialize, Args(I2(200))));
        sink.onEvent = [&](const Event& e)
        {
            if (e.id == when)
            {
                point.reset(); // still advised: the control lets the sink go when it dies
                control.reset();
            }
        };
        ASSERT_GT(CallInt(control.get(), kConnect, Args(Str(L"127.0.0.1"), I4(peer.port()))), 0);
        // With the container released, the handler's reset of control drops the last reference the
        // test holds.
        container.reset();
        // Waits until the handler has run and cleared control.
        ASSERT_TRUE(PumpUntil([&] { return !control; }));
        PumpFor(200);
        // Messages read together with the one whose event dropped the control still reach the sink,
        // which stays advised; then the control dies with its links.
        EXPECT_GE(sink.Count(when), 1u);
        // Run after 200 ms of pumping, so the control and its links have had time to go.
        EXPECT_EQ(canUnload(), S_OK) << "the control is gone, not leaked";
    }
}

// An open link is ended from inside its first message event, and a link still connecting is ended
// before its hello; each must report exactly one ending, after the Disconnect call returns.
TEST_F(ControlLink, DisconnectEndsALinkWithExactlyOneEvent)
{
    // Open link: the sink ends it from inside the first of three messages; the other two are dropped.
    TestPeer chatty(
        [](PeerSocket& s)
        {
            s.SendHello();
            for (int i = 0; i < 3; ++i)
                s.Send(protocol::Message("DOOR_STATUS").SetInt("D_ID", i));
            s.WaitClosed();
        });
    // Connecting link: TCP is up but the hello never comes.
    TestPeer silent([](PeerSocket& s) { s.WaitClosed(); });

    Client client;
    IDispatch* control = client.get();
    client.sink.onEvent = [&](const Event& e)
    {
        // Disconnect inside the first message means the other two already sent must not be
        // delivered.
        if (e.id == kEventMessage)
            EXPECT_TRUE(CallBool(control, kDisconnect, Args(I4(e.link))));
    };
    const LONG open = client.Connect(L"127.0.0.1", chatty.port());
    ASSERT_TRUE(client.WaitFor(kEventClosed, open));
    // The silent peer accepts but never sends a hello, so this link is still connecting when it is
    // disconnected.
    const LONG connecting = client.Connect(L"127.0.0.1", silent.port());
    PumpFor(100);
    EXPECT_TRUE(CallBool(control, kDisconnect, Args(I4(connecting))));
    EXPECT_EQ(client.sink.Count(kEventConnectFailed, connecting), 0u)
        << "reported later, not inside the call";
    ASSERT_TRUE(client.WaitFor(kEventConnectFailed, connecting));
    // A second Disconnect of the ended link still returns true.
    EXPECT_TRUE(CallBool(control, kDisconnect, Args(I4(connecting)))) << "an ended link is harmless";
    PumpFor(200);

    EXPECT_EQ(client.sink.Names(open).size(), 1u);
    EXPECT_EQ(client.sink.Count(kEventClosed, open), 1u);
    EXPECT_EQ(client.sink.Count(kEventConnectFailed, connecting), 1u);
    EXPECT_EQ(client.sink.Count(kEventClosed, connecting), 0u);
    // A request on the ended link returns false.
    EXPECT_FALSE(CallBool(control, kSendRequest, Args(Str(L"CHECK_ALIVE"), I4(open))));
}

// The natural reaction to a failed request: the sink disconnects. The messages read together with
// the current one are dropped, and event 3 is all that follows.
TEST_F(ControlLink, DisconnectOfALinkThatFailedInsideAnEventDropsItsRemainingMessages)
{
    for (const bool pump : {false, true}) // the reset is met by the request, or noticed while pumping
    {
        SCOPED_TRACE(pump);
        Signal inside;
        Signal reset;
        TestPeer peer(
            [&](PeerSocket& s)
            {
                s.SendHello();
                // All three frames in one send, so the second and third are read along with the
                // first before the reset.
                s.Send(DoorStatus(1) + DoorStatus(2) + DoorStatus(3));
                inside.Wait();
                // The reset happens while the sink is blocked inside the first message event.
                s.Reset();
                reset.Set();
            });
        Client client;
        IDispatch* control = client.get();
        // Starts true so the loop runs; it stops at the first failed request or after 50 tries
        // about 20 ms apart.
        bool sent = true;
        client.sink.onEvent = [&](const Event& e)
        {
            if (e.id != kEventMessage || client.sink.Names(e.link).size() != 1)
                return;
            inside.Set();
            reset.Wait();
            if (pump)
                PumpFor(300);
            for (int i = 0; sent && i < 50; ++i)
                if ((sent = CallBool(control, kSendRequest, Args(Str(L"CHECK_ALIVE"), I4(e.link)))))
                    ::Sleep(20);
            EXPECT_TRUE(CallBool(control, kDisconnect, Args(I4(e.link))));
        };
        const LONG link = client.Connect(L"127.0.0.1", peer.port());
        ASSERT_TRUE(client.WaitFor(kEventClosed, link, 5000));
        PumpFor(200);
        // A request must have failed within the 50 tries, and after the Disconnect only the closed
        // event may follow.
        EXPECT_FALSE(sent);
        EXPECT_EQ(EventIds(client.sink), (std::vector<DISPID>{kEventConnected, kEventMessage, kEventClosed}));
    }
}

// Uninitialize from inside the first message event must stop everything: no further messages, no
// ending event, and no new links afterwards.
TEST_F(ControlLink, UninitializeInsideAnEventEndsEverythingQuietly)
{
    TestPeer peer(
        [](PeerSocket& s)
        {
            s.SendHello();
            for (int i = 0; i < 3; ++i)
                s.Send(protocol::Message("DOOR_STATUS").SetInt("D_ID", i));
            s.WaitClosed();
        });
    Client client;
    IDispatch* control = client.get();
    client.sink.onEvent = [&](const Event& e)
    {
        if (e.id == kEventMessage)
            CallBool(control, kUninitialize);
    };
    const LONG link = client.Connect(L"127.0.0.1", peer.port());
    ASSERT_TRUE(PumpUntil([&] { return !client.sink.Names(link).empty(); }));
    PumpFor(200);
    EXPECT_EQ(client.sink.events.size(), 2u) << "connected, one message, and nothing after Uninitialize";
    // Connect after Uninitialize returns 0 rather than a link id.
    EXPECT_EQ(client.Connect(L"127.0.0.1", peer.port()), 0);
}

// A worker thread creates and connects a control, then sleeps without pumping: no event may fire.
// Meanwhile a call from the main thread must be refused with RPC_E_WRONG_THREAD; once the worker
// pumps, both events fire on the worker's thread.
TEST_F(ControlLink, EventsFireOnTheInitialisingThreadOnlyWhileItPumps)
{
    TestPeer peer(
        [](PeerSocket& s)
        {
            s.SendHello();
            s.Send(protocol::Message("HOST_PARAM").SetText("H_NAME", "h"));
            s.WaitClosed();
        });
    std::atomic<DWORD> workerId{0};
    std::vector<Event> events;
    // Starts at 99, so a worker that never records the count fails the check.
    size_t seenWithoutPumping = 99;
    HRESULT fromOtherThread = S_OK;
    std::atomic<bool> done{false};
    ComPtr<IDispatch> shared;
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

    std::thread worker(
        [&]
        {
            ::CoInitialize(nullptr);
            workerId = ::GetCurrentThreadId();
            {
                Client client;
                shared = ComPtr<IDispatch>(client.get());
                const LONG link = client.Connect(L"127.0.0.1", peer.port());
                ::Sleep(300); // the link is up by now, but this thread is not pumping
                seenWithoutPumping = client.sink.events.size();
                ::SetEvent(ready);
                // The main thread tries a call meanwhile and pumps its own queue.
                ::WaitForSingleObject(release, 5000);
                PumpUntil([&] { return client.sink.Names(link).size() == 1; });
                events = client.sink.events;
                // Dropped on the worker before its client leaves scope and before CoUninitialize.
                shared.reset();
            }
            ::CoUninitialize();
            done = true;
        });
    ASSERT_EQ(::WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    Variant result;
    // A direct Invoke from the main thread on the worker's object, with no marshalling.
    fromOtherThread = Invoke(shared.get(), kConnect, Args(Str(L"127.0.0.1"), I4(peer.port())), &result);
    PumpFor(200);
    ::SetEvent(release);
    // The main thread keeps pumping its own queue while it waits for the worker, instead of
    // blocking straight away in join.
    PumpUntil([&] { return done.load(); });
    worker.join();
    ::CloseHandle(ready);
    ::CloseHandle(release);

    EXPECT_EQ(seenWithoutPumping, 0u);
    EXPECT_EQ(fromOtherThread, RPC_E_WRONG_THREAD);
    // Connected and HOST_PARAM only; the refused call from the main thread added nothing.
    ASSERT_EQ(events.size(), 2u);
    for (const Event& e : events)
        EXPECT_EQ(e.thread, workerId.load());
}
