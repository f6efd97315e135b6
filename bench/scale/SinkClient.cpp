/*
 * Runs the control as a bare client: it creates the control, advises itself as its event sink and
 * pumps this thread's messages until Invoke's counters reach a target. Invoke counts messages,
 * DOOR_WORKMODE reports and link ends, and logs in on each link as it connects; Start, Emergency
 * and Stop only issue calls and then wait on those counters.
 */
#include "bench/scale/SinkClient.h"
#include "client/VoZadoraIds.h"
#include "tests/support/ControlFile.h"

#include <ocidl.h>

#include <cwchar>

SinkClient::SinkClient(HMODULE ocx)
{
    ComPtr<IDispatch> control = CreateControlFromFile(ocx);
    if (!control)
        return;
    auto container = control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!container || FAILED(container->FindConnectionPoint(DIID_VoZadoraEvents, &m_point)) ||
        FAILED(m_point->Advise(this, &m_cookie)))
        return;
    m_client.AttachControl(std::move(control));
    // ok() holds only if the control was created, advised and initialised; an early return leaves
    // m_advised false.
    m_advised = m_client.Initialize(200) != FALSE;
}

SinkClient::~SinkClient()
{
    // The control is uninitialised before this sink is unadvised, so events raised while it shuts
    // down still find the sink.
    if (m_client.GetControl())
        m_client.Uninitialize();
    if (m_point)
    {
        m_point->Unadvise(m_cookie);
        m_point->Release();
    }
    m_client.ReleaseControl();
}

// Returns the time of the last counted message, not the moment done held, or -1 once the deadline
// passes; an empty queue waits at most 50 ms so the deadline is checked again.
template <class Done> double SinkClient::PumpUntil(Done done, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    MSG msg;
    while (!done())
    {
        if (::GetTickCount64() > end)
            return -1;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        ::DispatchMessageW(&msg);
    }
    return m_lastMessageAt;
}

double SinkClient::Start(const std::vector<LONG>& ports, int64_t messages, DWORD timeoutMs)
{
    m_messages = 0;
    const double start = Now();
    for (LONG port : ports)
        m_links.push_back(m_client.Connect(L"127.0.0.1", port));
    // The span runs from before the first Connect to the last message counted, so it includes
    // connecting and logging in.
    const double end = PumpUntil([&] { return m_messages >= messages; }, timeoutMs);
    return end < 0 ? -1 : end - start;
}

double SinkClient::Emergency(const wchar_t* request, int64_t doors, DWORD timeoutMs)
{
    m_workModes = 0;
    const double start = Now();
    // Every link opened by Start gets the request; m_workModes was reset first so only this
    // round's reports count.
    for (LONG link : m_links)
        m_client.SendRequest(request, link);
    const double end = PumpUntil([&] { return m_workModes >= doors; }, timeoutMs);
    return end < 0 ? -1 : end - start;
}

void SinkClient::Stop()
{
    for (LONG link : m_links)
        m_client.Disconnect(link);
    // Closed and failed connections both count towards m_ended; at most ten seconds are spent
    // waiting.
    PumpUntil([&] { return m_ended >= static_cast<int>(m_links.size()); }, 10000);
    m_links.clear();
}

STDMETHODIMP SinkClient::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, DIID_VoZadoraEvents))
    {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP SinkClient::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    return S_OK;
}

STDMETHODIMP SinkClient::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                UINT*)
{
    switch (id)
    {
    case DISPID_VZ_EVENT_MESSAGE:
    case DISPID_VZ_EVENT_MESSAGE2:
    {
        ++m_messages;
        // The name is the first argument, which automation passes last.
        const VARIANT& name = params->rgvarg[params->cArgs - 1];
        if (V_VT(&name) == VT_BSTR && V_BSTR(&name) && std::wcscmp(V_BSTR(&name), L"DOOR_WORKMODE") == 0)
            ++m_workModes;
        m_lastMessageAt = Now();
        break;
    }
    case DISPID_VZ_EVENT_CONNECTED:
    {
        ++m_connected;
        // The login that Kestrane sends, so the hosts report as they do to Kestrane.
        const LONG link = V_I4(&params->rgvarg[0]);
        m_client.SetIntParam(L"VERSION", 67306752);
        m_client.SetStringParam(L"USERNAME", L"operator");
        m_client.SetStringParam(L"PASSWORD", L"operator");
        m_client.SetIntParam(L"BREVANT_TYPE", 1);
        m_client.SendRequest(L"REMOTEMONITOR_LOGIN", link);
        break;
    }
    case DISPID_VZ_EVENT_CLOSED:
    case DISPID_VZ_EVENT_CONNECT_FAILED:
        // Each link ends with one of these two events, which Stop waits for.
        ++m_ended;
        break;
    default:
        break;
    }
    return S_OK;
}
