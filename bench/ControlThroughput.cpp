// How many DOOR_WORKMODE messages per second VoZadora.ocx delivers to a sink that does nothing,
// side by side with two baselines measured in the same run on the same bytes:
//   decode   - the protocol decoder alone, fed from memory;
//   socket   - a plain blocking loopback socket read by the decoder on one thread;
//   control  - the control over loopback, each message fired as event 1 to an advised sink.
// Run under Wine: wine control_throughput.exe [messages] (default 200000). Prints rates and ratios.
#include "framework/Com.h"
#include "protocol/Codec.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <ocidl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

namespace
{

// {B054243C-E05C-4BAF-9FD4-6341F55343CA} and {AF926248-7EA8-43F3-A50B-518637715D03}
constexpr CLSID kClsid = {0xB054243C, 0xE05C, 0x4BAF, {0x9F, 0xD4, 0x63, 0x41, 0xF5, 0x53, 0x43, 0xCA}};
constexpr IID kEventsIid = {0xAF926248, 0x7EA8, 0x43F3, {0xA5, 0x0B, 0x51, 0x86, 0x37, 0x71, 0x5D, 0x03}};

// Converts a span of performance-counter ticks to seconds by the counter's frequency; for example,
// 30,000,000 ticks at a frequency of 10,000,000 per second gives 3.0 s.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t;
}

// The host's side of one link: hello, then every door of a big installation switching work mode.
std::string HostStream(int count)
{
    // The greeting comes first, then `count` messages with eight doors per controller: message 19
    // names controller 19 / 8 = 2 and door 19 % 8 = 3.
    std::string bytes = protocol::Hello();
    for (int i = 0; i < count; ++i)
        bytes += protocol::Encode(protocol::Message("DOOR_WORKMODE")
                                      .SetInt("C_ID", i / 8)
                                      .SetInt("D_ID", i % 8)
                                      .SetInt("D_WORKMODE", 6));
    return bytes;
}

double DecodeRate(const std::string& bytes, int count)
{
    const LARGE_INTEGER start = Now();
    protocol::Decoder decoder;
    protocol::Message message;
    int seen = 0;
    // Fed in 64 KiB slices, so the decoder has to join messages that straddle a slice boundary, as
    // it would over a socket; after each slice every complete message is drained.
    for (size_t pos = 0; pos < bytes.size(); pos += 64 * 1024)
    {
        decoder.Feed(std::string_view(bytes).substr(pos, 64 * 1024));
        while (decoder.Next(message) == protocol::Decoder::Status::Message)
            ++seen;
    }
    const double s = Seconds(start, Now());
    // Zero marks a run whose decoded count differs from what was encoded; wmain turns any zero
    // rate into exit code 1.
    return seen == count ? count / s : 0;
}

// Serves the bytes to the first client on an ephemeral loopback port, on its own thread.
class Server
{
public:
    explicit Server(const std::string& bytes)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // No port is set (port 0), so bind lets the system pick a free one; getsockname then reads
        // it back into `a`, with `size` serving as both input and output length.
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int size = sizeof(a);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), size);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ::ntohs(a.sin_port);
        // The thread accepts a single client and sends in chunks of at most 1 << 20 bytes,
        // advancing by what send accepted, until everything is out or send fails.
        m_thread = std::thread(
            [this, &bytes]
            {
                const SOCKET s = ::accept(m_listener, nullptr, nullptr);
                for (size_t pos = 0; pos < bytes.size();)
                {
                    const int n = ::send(s, bytes.data() + pos,
                                         static_cast<int>(std::min<size_t>(bytes.size() - pos, 1 << 20)), 0);
                    if (n <= 0)
                        break;
                    pos += static_cast<size_t>(n);
                }
                // After sending, it reads and discards until the client closes its end, so the
                // server's socket stays open while the client still reads.
                char sink[256];
                while (::recv(s, sink, sizeof(sink), 0) > 0)
                {
                }
                ::closesocket(s);
            });
    }
    // Joining first means the destructor returns only after the client has disconnected and the
    // thread has closed its socket; only then does the listener go.
    ~Server()
    {
        m_thread.join();
        ::closesocket(m_listener);
    }
    int port() const { return m_port; }

private:
    SOCKET m_listener;
    int m_port = 0;
    std::thread m_thread;
};

double SocketRate(const std::string& bytes, int count)
{
    // The server already listens when its constructor returns, so connect can follow at once; the
    // clock starts only after the connection is made.
    Server server(bytes);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    a.sin_port = ::htons(static_cast<u_short>(server.port()));
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    const LARGE_INTEGER start = Now();
    protocol::Decoder decoder;
    protocol::Message message;
    int seen = 0;
    static char buffer[64 * 1024];
    // Stops after `count` messages, or earlier when the stream ends or recv fails.
    while (seen < count)
    {
        const int n = ::recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        decoder.Feed(buffer, static_cast<size_t>(n));
        while (decoder.Next(message) == protocol::Decoder::Status::Message)
            ++seen;
    }
    const double seconds = Seconds(start, Now());
    ::closesocket(s);
    return seen == count ? count / seconds : 0;
}

// Counts events and does nothing else.
class CountingSink final : public IDispatch
{
public:
    long messages = 0;
    bool connected = false;
    bool ended = false;
    LARGE_INTEGER connectedAt = {};

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kEventsIid)
        {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The sink lives on ControlRate's stack, so these counts are constants and no release ever
    // frees it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Ids 1 and 2 are counted as messages, id 4 records the connection and its time, and any other
    // id ends the pumping loop in ControlRate.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id == 1 || id == 2)
            ++messages;
        else if (id == 4)
        {
            connected = true;
            connectedAt = Now();
        }
        else
            ended = true;
        return S_OK;
    }
};

// IDispatch takes positional arguments in reverse order, so `args[0]` is the method's last
// parameter.
HRESULT Call(IDispatch* control, DISPID id, VARIANT* args, UINT count, VARIANT* result)
{
    DISPPARAMS params = {args, nullptr, count, 0};
    return control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

double ControlRate(const std::string& bytes, int count)
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring ocx(path);
    // The control's file is looked for in the executable's folder: the path is cut after its last
    // backslash and the file name is appended.
    ocx = ocx.substr(0, ocx.find_last_of(L'\\') + 1) + L"VoZadora.ocx";
    const HMODULE module = ::LoadLibraryW(ocx.c_str());
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<IDispatch> control;
    if (!get || FAILED(get(kClsid, IID_IClassFactory, factory.put_void())) ||
        FAILED(factory->CreateInstance(nullptr, IID_IDispatch, control.put_void())))
    {
        std::fwprintf(stderr, L"cannot load %ls\n", ocx.c_str());
        return 0;
    }
    CountingSink sink;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    // The sink is advised on the events interface before any method runs, so the first events are
    // not lost.
    control.As<IConnectionPointContainer>(IID_IConnectionPointContainer)
        ->FindConnectionPoint(kEventsIid, point.put());
    point->Advise(&sink, &cookie);

    Variant result;
    // Method 1 gets client id 200 as a 2-byte integer.
    Variant clientId = Variant::Int2(200);
    Call(control.get(), 1, clientId.get(), 1, result.get());
    Server server(bytes);
    // Listed port first and address second, the call passes the address as the first parameter and
    // the port as the second.
    Variant connectArgs[2] = {Variant::Int4(server.port()), Variant::String(L"127.0.0.1")}; // reversed
    // Plain struct copies in the layout that Call expects; the Variant objects remain their
    // owners.
    VARIANT raw[2] = {*connectArgs[0].get(), *connectArgs[1].get()};
    Variant link;
    Call(control.get(), 4, raw, 2, link.get());

    MSG msg;
    // The sink's fields change only while this thread dispatches messages, so the loop pumps until
    // `count` messages have arrived, an ending event comes, or GetMessageW returns zero or an
    // error.
    while (sink.messages < count && !sink.ended && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    // Timing starts at the connect event, so loading the control and opening the link are not
    // counted.
    const double seconds = Seconds(sink.connectedAt, Now());
    const long seen = sink.messages;
    // The count is taken before methods 5 and 2 run, so events fired by them do not change the
    // result.
    Call(control.get(), 5, link.get(), 1, result.get());
    Call(control.get(), 2, nullptr, 0, result.get());
    point->Unadvise(cookie);
    return seen == count ? count / seconds : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // A missing argument gives 200000; an unparsable or non-positive one becomes 1, since _wtoi
    // yields 0 for text it cannot read.
    const int count = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200000;
    ::CoInitialize(nullptr);
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    // One byte stream serves all three measurements, so their rates and ratios compare the same
    // input.
    const std::string bytes = HostStream(count);

    const double decode = DecodeRate(bytes, count);
    const double socket = SocketRate(bytes, count);
    const double control = ControlRate(bytes, count);
    std::printf("DOOR_WORKMODE messages: %d (%zu bytes)\n", count, bytes.size());
    std::printf("decode only            %12.0f msg/s\n", decode);
    std::printf("plain socket + decode  %12.0f msg/s\n", socket);
    std::printf("control -> empty sink  %12.0f msg/s\n", control);
    if (decode > 0 && socket > 0 && control > 0)
        std::printf("ratio control/decode %.3f, control/socket %.3f\n", control / decode, control / socket);
    ::WSACleanup();
    ::CoUninitialize();
    // Succeeds only when all three runs delivered exactly `count` messages.
    return decode > 0 && socket > 0 && control > 0 ? 0 : 1;
}
