#include "ui/VOZadoraTestDlg.h"

void CVOZadoraTestDlg::RemoveAllHosts()
{
    for (const auto& [id, host] : m_mapHosts)
        m_clientHost.m_client.Disconnect(host->m_nLinkNo);
    m_mapHosts.clear();
}
