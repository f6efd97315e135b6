#include "shell/Seams.h"
#include "ui/VOZadoraTestDlg.h"

// Each pass kills its timer first and sets it again when done, so passes never overlap and the
// interval counts from the end of the previous pass.
void CVOZadoraTestDlg::OnTimer(UINT_PTR id)
{
    if (id == kConnectTimer)
    {
        KillTimer(kConnectTimer);
        ConnectAllHosts();
        SetTimer(kConnectTimer, kConnectIntervalMs);
    }
    else if (id == kKeepAliveTimer)
    {
        KillTimer(kKeepAliveTimer);
        KeepAlivePass();
        SetTimer(kKeepAliveTimer, kKeepAliveIntervalMs);
    }
    else if (id == kCatchUpTimer)
        CatchUp();
    CDialog::OnTimer(id);
}

void CVOZadoraTestDlg::ConnectAllHosts()
{
    for (const auto& [id, host] : m_mapHosts)
        ConnectHost(host.get());
}

void CVOZadoraTestDlg::ConnectHost(CASHost* host)
{
    // Only an idle host: a connected one needs no link, and an attempt under way ends in its event.
    if (!host || host->m_bConnected || host->m_nLinkNo > 0)
        return;
    // A result of 0 or less leaves the host idle for the next pass.
    host->m_nLinkNo = m_clientHost.m_client.Connect(host->m_strAddress, host->m_nPort);
    GuardedTreeUpdate(host);
}

void CVOZadoraTestDlg::ReconnectHost(CASHost* host)
{
    if (host)
        m_clientHost.m_client.Disconnect(host->m_nLinkNo);
    // While the old link is not yet reported closed this does nothing; a later pass connects.
    ConnectHost(host);
}

BOOL CVOZadoraTestDlg::OnConnected(int clientId, int linkNo)
{
    CASHost* host = FindHostByLink(linkNo);
    if (!host)
    {
        m_clientHost.m_client.Disconnect(linkNo);
        return TRUE;
    }
    if (clientId != m_clientHost.m_nClientId)
        return TRUE;
    // The host reports its devices anew after login.
    host->RemoveAllControllers();
    m_pendingTree.ForgetHost(host->m_nID, true);
    host->m_bConnected = true;
    host->m_dwAliveStamp = 0;
    UpdateTrayStatus();
    m_tree.RemoveHostNode(host, true);
    GuardedTreeUpdate(host);
    SendLogin(host);
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnConnectFailed(int clientId, int linkNo)
{
    EndLink(clientId, linkNo, false);
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnClosed(int clientId, int linkNo)
{
    EndLink(clientId, linkNo, true);
    return TRUE;
}

// The host keeps its last known devices, shown under a host shown as not connected.
void CVOZadoraTestDlg::EndLink(int clientId, int linkNo, bool reportTray)
{
    CASHost* host = FindHostByLink(linkNo);
    if (!host || clientId != m_clientHost.m_nClientId)
        return;
    host->m_bConnected = false;
    host->m_nLinkNo = 0;
    host->m_nPrivilege = 0;
    if (reportTray)
        UpdateTrayStatus();
    GuardedTreeUpdate(host);
}

// One request per connected host is outstanding at most: the stamp is the tick at which it went out,
// and only the host's "CHECK_ALIVE" (or a new connection) clears it.
void CVOZadoraTestDlg::KeepAlivePass()
{
    const DWORD now = g_pfnTickCount();
    for (const auto& [id, host] : m_mapHosts)
    {
        if (!host->m_bConnected)
            continue;
        if (host->m_dwAliveStamp == 0)
        {
            host->m_dwAliveStamp = now;
            m_clientHost.m_client.SendRequest(L"CHECK_ALIVE", host->m_nLinkNo);
        }
        else if (now < host->m_dwAliveStamp)
            host->m_dwAliveStamp = now; // the tick count wrapped: the limit counts from now
        else if (now - host->m_dwAliveStamp > kAliveLimitMs)
            ReconnectHost(host.get());
    }
}
