#pragma once
// The baseline client: the same control, the same hosts and the same messages as Kestrane, but every
// event goes into a sink that only counts it. What it takes is the control's and the simulator's
// time, which Kestrane cannot go below.
#include "bench/scale/Shape.h"
#include "client/VoZadora.h"

#include <ocidl.h>

#include <vector>

class SinkClient final : public IDispatch
{
public:
    explicit SinkClient(HMODULE ocx);
    ~SinkClient();
    SinkClient(const SinkClient&) = delete;
    SinkClient& operator=(const SinkClient&) = delete;

    bool ok() const { return m_advised; }
    // Connects to every port and logs in on each link as it connects; seconds from the first
    // Connect to the last message of the hosts' reports, or a negative value on a time-out.
    double Start(const std::vector<LONG>& ports, int64_t messages, DWORD timeoutMs);
    // Sends the emergency request to every host; seconds to the last of the doors' DOOR_WORKMODE
    // reports.
    double Emergency(const wchar_t* request, int64_t doors, DWORD timeoutMs);
    // Drops every link and waits until each is reported closed.
    void Stop();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override;

private:
    // Pumps until done or the time is up; the time at which done first held, or -1.
    template <class Done> double PumpUntil(Done done, DWORD timeoutMs);

    CVoZadora m_client;
    IConnectionPoint* m_point = nullptr;
    DWORD m_cookie = 0;
    bool m_advised = false;
    std::vector<LONG> m_links;
    int64_t m_messages = 0;
    int64_t m_workModes = 0;
    int m_connected = 0;
    int m_ended = 0;
    double m_lastMessageAt = 0;
};
