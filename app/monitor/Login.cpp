#include "ui/VOZadoraTestDlg.h"

namespace
{
const long kLoginVersion = 67306752; // 0x04030500
const long kClientType = 1;
const uint32_t kPrivilegeForceUnlock = 0x80;
const uint32_t kPrivilegeLockDown = 0x100;
} // namespace

void CVOZadoraTestDlg::SendLogin(CASHost* host)
{
    if (!host || !host->m_bConnected)
        return;
    CVoZadora& client = m_clientHost.m_client;
    client.SetIntParam(L"VERSION", kLoginVersion);
    client.SetStringParam(L"USERNAME", host->m_strUser);
    client.SetStringParam(L"PASSWORD", host->m_strPassword);
    client.SetIntParam(L"BREVANT_TYPE", kClientType);
    client.SendRequest(L"REMOTEMONITOR_LOGIN", host->m_nLinkNo);
}

void CVOZadoraTestDlg::OnLoginReply(LPCWSTR, int linkNo)
{
    CASHost* host = FindHostByLink(linkNo);
    if (!host || !host->m_bConnected)
        return;
    CVoZadora& client = m_clientHost.m_client;
    // 0 means accepted, so a read that the control rejected must not pass for acceptance.
    long result = -1;
    if (!client.TryGetResultInt(L"R_RESULT", result) || result != 0)
    {
        // Refused: drop the link; the next connection logs in again.
        client.Disconnect(host->m_nLinkNo);
        return;
    }
    host->m_strGuid = client.GetResultString(L"R_GUID");
    host->m_nVersion = client.GetResultInt(L"R_VERSION");
    host->m_nPrivilege = static_cast<uint32_t>(client.GetResultInt(L"R_PRIVILEGE"));
    if (host->m_nPrivilege == 0)
        host->m_nPrivilege = GroupToPrivilege(static_cast<uint32_t>(client.GetResultInt(L"R_GP")));

    // The buttons follow the most recent accepted login of any host.
    const uint32_t privilege = host->m_nPrivilege;
    const uint32_t lockDown = kPrivilegeForceUnlock | kPrivilegeLockDown;
    m_btnLockDown.EnableWindow((privilege & lockDown) == lockDown);
    m_btnForceUnlock.EnableWindow((privilege & kPrivilegeForceUnlock) != 0);
}
