/*
 * Keeps the host map, the tree's items, the pending tree marks and the tray state in step. Removal
 * disconnects the host's link, drops its item and its marks, then erases the record, and tells the
 * parent window the new connection mix.
 */
#include "ui/VOZadoraTestDlg.h"

BOOL CVOZadoraTestDlg::AddHost(std::unique_ptr<CASHost>&& host)
{
    // A null host, a negative id or an id already in the map is refused.
    if (!host || host->m_nID < 0 || m_mapHosts.count(host->m_nID))
        return FALSE;
    CASHost* added = m_mapHosts.emplace(host->m_nID, std::move(host)).first->second.get();
    UpdateTrayStatus();
    m_tree.UpdateHostNode(added);
    return TRUE; // the next connect pass connects it
}

BOOL CVOZadoraTestDlg::RemoveHost(int32_t hostId)
{
    auto it = m_mapHosts.find(hostId);
    if (it == m_mapHosts.end())
        return FALSE;
    CASHost* host = it->second.get();
    // Also for link 0: the control ignores a link it does not have.
    m_clientHost.m_client.Disconnect(host->m_nLinkNo);
    // The items go before the record that they show.
    m_tree.RemoveHostNode(host, false);
    m_pendingTree.ForgetHost(hostId, false);
    m_mapHosts.erase(it);
    UpdateTrayStatus();
    return TRUE;
}

void CVOZadoraTestDlg::RemoveAllHosts()
{
    for (auto it = m_mapHosts.begin(); it != m_mapHosts.end();)
    {
        m_clientHost.m_client.Disconnect(it->second->m_nLinkNo);
        m_tree.RemoveHostNode(it->second.get(), false);
        it = m_mapHosts.erase(it);
    }
    m_pendingTree.Clear();
}

void CVOZadoraTestDlg::UpdateTrayStatus()
{
    HWND parent = GetParent();
    if (!parent)
        return;
    size_t connected = 0;
    for (const auto& [id, host] : m_mapHosts)
        connected += host->m_bConnected ? 1 : 0;
    // 0 when every host is connected, 1 when some are, 2 when none are or the map is empty; three
    // hosts with two connected give 1.
    const WPARAM state = connected == 0 ? 2 : connected == m_mapHosts.size() ? 0 : 1;
    ::SendMessageW(parent, WM_TRAY_STATUS, state, 0);
}
