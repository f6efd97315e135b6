/*
 * Drives CVoZadoraDlg with a FakeControl supplied through the control factory. It covers creation,
 * delivery of each event to the callback, coercion and refusal of event arguments, and teardown.
 * The fixture builds the fake, a RecordingCallback and the host, and each test decides when Create
 * runs. Events are raised with fake->Fire, and results are read from the HRESULT, the fake's
 * recorded calls and advise counts, and the callback's text lines.
 */
#include "client/VoZadoraDlg.h"
#include "client/VoZadoraIds.h"
#include "res/resource.h"
#include "tests/client/RecordingCallback.h"
#include "tests/support/FakeControl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The Variant holds only a pointer to the caller's VARIANT, so that target must stay alive until
// the event has been fired.
Variant ByRefVariant(VARIANT* target)
{
    Variant v;
    V_VT(v.get()) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(v.get()) = target;
    return v;
}

// Likewise for a LONG; this is how link 13 reaches the callback below.
Variant ByRefLong(LONG* target)
{
    Variant v;
    V_VT(v.get()) = VT_BYREF | VT_I4;
    V_I4REF(v.get()) = target;
    return v;
}

Variant Null()
{
    Variant v;
    V_VT(v.get()) = VT_NULL;
    return v;
}

// Members are built in declaration order, so fake and callback exist before host takes &callback.
// The factory lambda reads fake only when Create calls it.
struct HostFixture : testing::Test
{
    ComPtr<FakeControl> fake = FakeControl::Make();
    RecordingCallback callback;
    CVoZadoraDlg host{&callback};

    HostFixture()
    {
        host.SetControlFactory([this] { return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get())); });
    }

    std::vector<Variant> Args(Variant a) const
    {
        std::vector<Variant> args;
        args.push_back(std::move(a));
        return args;
    }
    std::vector<Variant> Args(Variant a, Variant b) const
    {
        std::vector<Variant> args;
        args.push_back(std::move(a));
        args.push_back(std::move(b));
        return args;
    }
};
} // namespace

TEST_F(HostFixture, CreationMakesTheControlHiddenAndListensToIt)
{
    ASSERT_TRUE(host.Create());
    EXPECT_FALSE(host.IsWindowVisible());
    EXPECT_EQ(host.m_client.m_hWnd, host.GetDlgItem(IDC_VOZADORA));
    EXPECT_EQ(host.m_client.GetControl(), static_cast<IDispatch*>(fake.get()));
    // Every recorded event carries this id, whatever the event's arguments say.
    EXPECT_EQ(host.m_nClientId, 200);
    EXPECT_EQ(fake->m_nAdvises, 1);
    EXPECT_TRUE(fake->m_calls.empty()); // Initialize is the main dialog's call
}

TEST_F(HostFixture, NoControlNoWindow)
{
    // A factory that yields no control must make Create fail and leave no window handle.
    host.SetControlFactory([] { return ComPtr<IDispatch>(); });
    EXPECT_FALSE(host.Create());
    EXPECT_EQ(host.m_hWnd, nullptr);
}

TEST_F(HostFixture, EachEventReachesItsCallbackWithClientId200)
{
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(Variant::String(L"HOST_PARAM"), Variant::Int4(12))),
              S_OK);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_MESSAGE2, Args(Variant::String(L"HOST_PARAM"), Variant::Int4(12))),
              S_OK);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CLOSED, Args(Variant::Int4(12))), S_OK);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CONNECTED, Args(Variant::Int4(12))), S_OK);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CONNECT_FAILED, Args(Variant::Int4(12))), S_OK);
    EXPECT_EQ(callback.events, (std::vector<std::wstring>{
                                   L"OnMessage 200 HOST_PARAM 12",
                                   L"OnMessage2 200 HOST_PARAM 12",
                                   L"OnClosed 200 12",
                                   L"OnConnected 200 12",
                                   L"OnConnectFailed 200 12",
                               }));
}

// Scripts and other sources send integers as VT_I2, as text or by reference; names may be missing.
TEST_F(HostFixture, EventArgumentsAreCoercedAndBadOnesRefused)
{
    ASSERT_TRUE(host.Create());
    LONG link = 13;
    VARIANT inner;
    ::VariantInit(&inner);
    V_VT(&inner) = VT_I2;
    V_I2(&inner) = 14;

    // Link numbers arrive as VT_I2 11, a reference to LONG 13, a reference to a VARIANT holding
    // VT_I2 14, and the text "15"; each must reach the callback as a plain integer. For names, an
    // empty BSTR adds nothing, while VT_NULL and a null BSTR both print "(null)".
    fake->Fire(DISPID_VZ_EVENT_CONNECTED, Args(Variant::Int2(11)));
    fake->Fire(DISPID_VZ_EVENT_CONNECTED, Args(ByRefLong(&link)));
    fake->Fire(DISPID_VZ_EVENT_CONNECTED, Args(ByRefVariant(&inner)));
    fake->Fire(DISPID_VZ_EVENT_CONNECTED, Args(Variant::String(L"15")));
    fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(Variant::String(L""), Variant::Int4(16)));
    fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(Null(), Variant::Int4(17)));
    Variant nullText;
    V_VT(nullText.get()) = VT_BSTR;
    V_BSTR(nullText.get()) = nullptr;
    fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(std::move(nullText), Variant::Int4(18)));
    EXPECT_EQ(callback.events, (std::vector<std::wstring>{
                                   L"OnConnected 200 11",
                                   L"OnConnected 200 13",
                                   L"OnConnected 200 14",
                                   L"OnConnected 200 15",
                                   L"OnMessage 200 16",
                                   L"OnMessage 200 (null) 17",
                                   L"OnMessage 200 (null) 18",
                               }));

    callback.events.clear();
    // Each refusal must return its DISP_E code and reach no callback. The cases are a missing
    // argument, text that is not a number, and id 6, which is no event here.
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CONNECTED, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(Variant::String(L"X"))), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CLOSED, Args(Variant::String(L"twelve"))), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(Variant::String(L"X"), Variant::String(L"?"))),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(fake->Fire(6, Args(Variant::Int4(1))), DISP_E_MEMBERNOTFOUND);
    // A reference to a variant that itself holds a null reference.
    VARIANT nullTextRef, nullLongRef;
    V_VT(&nullTextRef) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&nullTextRef) = nullptr;
    V_VT(&nullLongRef) = VT_BYREF | VT_I4;
    V_I4REF(&nullLongRef) = nullptr;
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_MESSAGE, Args(ByRefVariant(&nullTextRef), Variant::Int4(1))),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(fake->Fire(DISPID_VZ_EVENT_CLOSED, Args(ByRefVariant(&nullLongRef))), DISP_E_TYPEMISMATCH);
    // Two arguments counted, none given.
    DISPPARAMS missing{nullptr, nullptr, 2, 0};
    // cArgs claims 2 but rgvarg is null; the sink must answer E_INVALIDARG without reading
    // arguments.
    EXPECT_EQ(fake->Sink()->Invoke(DISPID_VZ_EVENT_MESSAGE, IID_NULL, 0, DISPATCH_METHOD, &missing, nullptr,
                                   nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_TRUE(callback.events.empty());
}

TEST_F(HostFixture, DestructionTellsTheControlUninitializeOnceAndStopsListening)
{
    ASSERT_TRUE(host.Create());
    // This extra reference keeps the sink alive after DestroyWindow so it can still be invoked
    // below.
    ComPtr<IDispatch> sink(fake->Sink());
    host.DestroyWindow();
    // Uninitialize, with no arguments, is the only call the fake saw, and the host unadvised
    // exactly once.
    EXPECT_EQ(fake->m_calls, (std::vector<FakeCall>{FakeCall{DISPID_VZ_UNINITIALIZE, {}}}));
    EXPECT_EQ(fake->m_nUnadvises, 1);
    EXPECT_EQ(host.m_client.GetControl(), nullptr);

    // A source that still holds the sink reaches nobody.
    DISPPARAMS params{};
    VARIANT arg;
    ::VariantInit(&arg);
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 3;
    params.rgvarg = &arg;
    params.cArgs = 1;
    // S_OK with nothing recorded: after destruction the sink still accepts events but forwards
    // none.
    EXPECT_EQ(sink->Invoke(DISPID_VZ_EVENT_CLOSED, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                           nullptr),
              S_OK);
    EXPECT_TRUE(callback.events.empty());
}

TEST_F(HostFixture, AHostDeletedWithItsWindowStillUninitializesOnce)
{
    {
        // This host is destroyed by leaving scope, not by DestroyWindow. That alone must still
        // send one Uninitialize and unadvise, leaving the fake without a sink.
        CVoZadoraDlg scoped(&callback);
        scoped.SetControlFactory([this] { return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get())); });
        ASSERT_TRUE(scoped.Create());
    }
    EXPECT_EQ(fake->CallsOf(DISPID_VZ_UNINITIALIZE).size(), 1u);
    EXPECT_EQ(fake->Sink(), nullptr);
}
