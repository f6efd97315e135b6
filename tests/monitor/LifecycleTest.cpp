/*
 * Checks how the main dialog starts and ends against a fake control. Create initializes the
 * control with client id 200, and fails, leaving neither window, when no control is made, when
 * Initialize is rejected or when it answers FALSE. Closing the dialog, by DestroyWindow or by
 * deleting it, disconnects each known host's link, connected or not, before a single Uninitialize.
 */
#include "tests/monitor/MainDialogFixture.h"

using MainDialog = MainDialogFixture;

TEST_F(MainDialog, CreationInitializesTheControlWithClientId200)
{
    // SetUp created one; this one shows the calls from the start.
    auto other = FakeControl::Make();
    // The fixture cleared its calls after its own dialog was created, so a second dialog on its
    // own fake shows Initialize as the only call.
    CVOZadoraTestDlg second;
    second.m_clientHost.SetControlFactory(
        [&] { return ComPtr<IDispatch>(static_cast<IDispatch*>(other.get())); });
    ASSERT_TRUE(second.Create());
    EXPECT_EQ(other->m_calls, (std::vector<FakeCall>{{DISPID_VZ_INITIALIZE, {L"I2:200"}}}));
    EXPECT_FALSE(second.IsWindowVisible());
    // 1011 and 1012 are the lock-down and force-unlock buttons, and they start enabled.
    EXPECT_TRUE(::IsWindowEnabled(second.GetDlgItem(1011)));
    EXPECT_TRUE(::IsWindowEnabled(second.GetDlgItem(1012)));
}

TEST_F(MainDialog, CreationFailsWhenTheControlDoesNot)
{
    const struct
    {
        const char* what;
        bool make;
        bool failInvoke;
        bool answer;
    } cases[] = {
        {"no control", false, false, true},
        {"Initialize answers FALSE", true, false, false},
        {"Initialize rejected", true, true, true},
    };
    for (const auto& c : cases)
    {
        auto other = FakeControl::Make();
        // In the "Initialize rejected" case TRUE is scripted but the call itself fails, so the
        // failure alone must refuse creation.
        other->Answer(DISPID_VZ_INITIALIZE, L"", Variant::Bool(c.answer));
        if (c.failInvoke)
            other->Fail(DISPID_VZ_INITIALIZE);
        CVOZadoraTestDlg second;
        second.m_clientHost.SetControlFactory(
            [&]() {
                return c.make ? ComPtr<IDispatch>(static_cast<IDispatch*>(other.get())) : ComPtr<IDispatch>();
            });
        EXPECT_FALSE(second.Create()) << c.what;
        EXPECT_EQ(second.m_hWnd, nullptr) << c.what;
        EXPECT_EQ(second.m_clientHost.m_hWnd, nullptr) << c.what;
    }
}

TEST_F(MainDialog, DestructionClosesEveryLinkThenUninitializesOnce)
{
    AddHost(1, 5);
    // Hosts that are not connected, even the one on link 0, are disconnected too, in the order of
    // the host map.
    AddHost(2, 0, false);
    AddHost(3, 6, false);
    dlg->DestroyWindow();
    EXPECT_EQ(fake->m_calls, (std::vector<FakeCall>{{DISPID_VZ_DISCONNECT, {L"I4:5"}},
                                                    {DISPID_VZ_DISCONNECT, {L"I4:0"}},
                                                    {DISPID_VZ_DISCONNECT, {L"I4:6"}},
                                                    {DISPID_VZ_UNINITIALIZE, {}}}));
    EXPECT_TRUE(dlg->m_mapHosts.empty());
    EXPECT_EQ(fake->Sink(), nullptr);

    dlg.reset();
    EXPECT_EQ(fake->CallsOf(DISPID_VZ_UNINITIALIZE).size(), 1u);
}

TEST_F(MainDialog, DeletingTheDialogStillClosesLinksFirst)
{
    AddHost(1, 5);
    dlg.reset();
    EXPECT_EQ(fake->m_calls,
              (std::vector<FakeCall>{{DISPID_VZ_DISCONNECT, {L"I4:5"}}, {DISPID_VZ_UNINITIALIZE, {}}}));
}
