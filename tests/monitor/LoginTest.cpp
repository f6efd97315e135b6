/*
 * Drives the login exchange with the fake control. SendLogin sets four parameters and then sends
 * REMOTEMONITOR_LOGIN on the host's link, and the reply event reads R_RESULT first. A refused or
 * unreadable result drops the link and stores nothing. An accepted one stores the privilege, the
 * GUID and the version, and the two emergency buttons follow the privilege bits of the latest
 * accepted reply.
 */
#include "tests/monitor/MainDialogFixture.h"

namespace
{
struct Login : MainDialogFixture
{
    // Scripts the five values a reply can be read for, keyed by name, so each test only gives the
    // numbers it cares about.
    void ScriptReply(LONG result, LONG privilege, LONG group, const wchar_t* guid = L"GUID-1",
                     LONG version = 7)
    {
        fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_RESULT", Variant::Int4(result));
        fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_PRIVILEGE", Variant::Int4(privilege));
        fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_GP", Variant::Int4(group));
        fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_VERSION", Variant::Int4(version));
        fake->Answer(DISPID_VZ_GET_RESULT_STRING, L"R_GUID", Variant::String(guid));
    }
    // True when the key was read through GET_RESULT_INT with that key as its only argument;
    // Read(L"R_GP") tells whether the group was consulted.
    bool Read(const wchar_t* key) const
    {
        for (const FakeCall& call : fake->m_calls)
            if (call.dispid == DISPID_VZ_GET_RESULT_INT &&
                call.args == std::vector<std::wstring>{L"BSTR:" + std::wstring(key)})
                return true;
        return false;
    }
    bool LockDownEnabled() const { return ::IsWindowEnabled(dlg->GetDlgItem(1011)) != FALSE; }
    bool ForceUnlockEnabled() const { return ::IsWindowEnabled(dlg->GetDlgItem(1012)) != FALSE; }
};
} // namespace

TEST_F(Login, RequestCarriesExactlyFourParametersInOrder)
{
    CASHost* host = AddHost(1, 5);
    // The first call has an empty user and password, so both strings go out empty, yet the request
    // still carries all four parameters.
    dlg->SendLogin(host);
    host->m_strUser = L"operator";
    host->m_strPassword = L"sec ret";
    dlg->SendLogin(host);
    const std::vector<FakeCall> expected = {
        {DISPID_VZ_SET_INT_PARAM, {L"BSTR:VERSION", L"I4:67306752"}},
        {DISPID_VZ_SET_STRING_PARAM, {L"BSTR:USERNAME", L"BSTR:"}},
        {DISPID_VZ_SET_STRING_PARAM, {L"BSTR:PASSWORD", L"BSTR:"}},
        {DISPID_VZ_SET_INT_PARAM, {L"BSTR:BREVANT_TYPE", L"I4:1"}},
        {DISPID_VZ_SEND_REQUEST, {L"BSTR:REMOTEMONITOR_LOGIN", L"I4:5"}},
        {DISPID_VZ_SET_INT_PARAM, {L"BSTR:VERSION", L"I4:67306752"}},
        {DISPID_VZ_SET_STRING_PARAM, {L"BSTR:USERNAME", L"BSTR:operator"}},
        {DISPID_VZ_SET_STRING_PARAM, {L"BSTR:PASSWORD", L"BSTR:sec ret"}},
        {DISPID_VZ_SET_INT_PARAM, {L"BSTR:BREVANT_TYPE", L"I4:1"}},
        {DISPID_VZ_SEND_REQUEST, {L"BSTR:REMOTEMONITOR_LOGIN", L"I4:5"}},
    };
    EXPECT_EQ(fake->m_calls, expected);

    fake->m_calls.clear();
    // A null host, or one that is not connected, sends nothing, not even the parameters.
    dlg->SendLogin(nullptr);
    dlg->SendLogin(AddHost(2, 6, /*connected=*/false));
    EXPECT_TRUE(fake->m_calls.empty());
}

TEST_F(Login, RepliesSetPrivilegeAndButtons)
{
    // R_GP is read only when R_PRIVILEGE is 0, and group 0x101 is stored as 0x180. Force unlock
    // needs bit 0x80, and lock down needs 0x100 together with 0x80, so 0x100 alone enables neither
    // button.
    const struct
    {
        const char* what;
        LONG result, privilege, group;
        uint32_t stored;
        bool groupRead, lockDown, forceUnlock;
    } cases[] = {
        {"group 0x101", 0, 0, 0x101, 0x180, true, true, true},
        {"privilege given", 0, 0x80, 0x101, 0x80, false, false, true},
        {"nothing", 0, 0, 0, 0, true, false, false},
        {"both bits given", 0, 0x1180, 0, 0x1180, false, true, true},
        {"lock-down bit alone", 0, 0x100, 0, 0x100, false, false, false},
    };
    for (const auto& c : cases)
    {
        dlg->m_mapHosts.clear();
        CASHost* host = AddHost(1, 5);
        // Start from the opposite of what the reply should leave.
        dlg->m_btnLockDown.EnableWindow(!c.lockDown);
        dlg->m_btnForceUnlock.EnableWindow(!c.forceUnlock);
        ScriptReply(c.result, c.privilege, c.group, L"AB-cd", 0x04030500);
        // Cleared so that Read sees only the reads made for the reply.
        fake->m_calls.clear();

        FireMessage(L"REMOTEMONITOR_LOGIN", 5);
        EXPECT_EQ(host->m_nPrivilege, c.stored) << c.what;
        EXPECT_EQ(Read(L"R_GP"), c.groupRead) << c.what;
        EXPECT_EQ(LockDownEnabled(), c.lockDown) << c.what;
        EXPECT_EQ(ForceUnlockEnabled(), c.forceUnlock) << c.what;
        EXPECT_EQ(host->m_strGuid, L"AB-cd") << c.what;
        EXPECT_EQ(host->m_nVersion, 0x04030500) << c.what;
        EXPECT_TRUE(fake->CallsOf(DISPID_VZ_DISCONNECT).empty()) << c.what;
    }
}

TEST_F(Login, RefusedReplyDropsTheLinkAndStoresNothing)
{
    CASHost* host = AddHost(1, 5);
    host->m_nPrivilege = 0x80;
    const std::wstring guid = host->m_strGuid;
    dlg->m_btnLockDown.EnableWindow(FALSE);
    ScriptReply(-2, 0x180, 0x101);

    // With R_RESULT at -2 only the result is read before the link is dropped; the GUID, version
    // and privilege keep their earlier values, and the buttons keep their earlier states.
    FireMessage(L"REMOTEMONITOR_LOGIN", 5);
    EXPECT_EQ(fake->m_calls, (std::vector<FakeCall>{{DISPID_VZ_GET_RESULT_INT, {L"BSTR:R_RESULT"}},
                                                    {DISPID_VZ_DISCONNECT, {L"I4:5"}}}));
    EXPECT_EQ(host->m_strGuid, guid);
    EXPECT_EQ(host->m_nVersion, 67240704);
    EXPECT_EQ(host->m_nPrivilege, 0x80u);
    EXPECT_TRUE(host->m_bConnected); // until the control reports the link closed
    EXPECT_FALSE(LockDownEnabled());
    EXPECT_TRUE(ForceUnlockEnabled());

    // A reply for a host that is not connected is not read at all.
    host->m_bConnected = false;
    fake->m_calls.clear();
    FireMessage(L"REMOTEMONITOR_LOGIN", 5);
    EXPECT_TRUE(fake->m_calls.empty());
}

TEST_F(Login, TheLatestAcceptedReplyDecidesTheButtons)
{
    CASHost* first = AddHost(1, 5);
    CASHost* second = AddHost(2, 6);
    ScriptReply(0, 0x180, 0);
    FireMessage(L"REMOTEMONITOR_LOGIN", 5);
    EXPECT_TRUE(LockDownEnabled() && ForceUnlockEnabled());
    // The buttons follow the last accepted reply, not every host: the second host's 0x80 turns
    // lock down off although the first host still holds 0x180.
    ScriptReply(0, 0x80, 0);
    FireMessage(L"REMOTEMONITOR_LOGIN", 6);
    EXPECT_FALSE(LockDownEnabled());
    EXPECT_TRUE(ForceUnlockEnabled());
    EXPECT_EQ(first->m_nPrivilege, 0x180u);
    EXPECT_EQ(second->m_nPrivilege, 0x80u);
}

// A control fault in the middle of a reply gives the call's failure result and the step goes on.
TEST_F(Login, ARejectedReadIsItsFailureResult)
{
    CASHost* host = AddHost(1, 5);
    ScriptReply(0, 0, 0x101);
    // The failing string read leaves the GUID empty, yet the event still returns S_OK and stores
    // the privilege derived from group 0x101.
    fake->Fail(DISPID_VZ_GET_RESULT_STRING);
    fake->Fail(DISPID_VZ_SET_STRING_PARAM);
    EXPECT_EQ(FireMessage(L"REMOTEMONITOR_LOGIN", 5), S_OK);
    EXPECT_EQ(host->m_strGuid, L"");
    EXPECT_EQ(host->m_nPrivilege, 0x180u);

    fake->m_calls.clear();
    // With SET_STRING_PARAM still failing, SendLogin goes on and sends its request.
    dlg->SendLogin(host);
    EXPECT_EQ(fake->CallsOf(DISPID_VZ_SEND_REQUEST).size(), 1u);
}

// "Accepted" is the value 0, which is also what a failed read gives: an unreadable result is a refusal.
TEST_F(Login, AnUnreadableResultIsARefusal)
{
    CASHost* host = AddHost(1, 5);
    host->m_nPrivilege = 0x80;
    ScriptReply(0, 0x180, 0);
    // With every integer read failing, the result counts as a refusal: one disconnect, no GUID
    // read, and the privilege kept at 0x80.
    fake->Fail(DISPID_VZ_GET_RESULT_INT);

    FireMessage(L"REMOTEMONITOR_LOGIN", 5);
    EXPECT_EQ(fake->CallsOf(DISPID_VZ_DISCONNECT).size(), 1u);
    EXPECT_TRUE(fake->CallsOf(DISPID_VZ_GET_RESULT_STRING).empty());
    EXPECT_EQ(host->m_nPrivilege, 0x80u);
}
