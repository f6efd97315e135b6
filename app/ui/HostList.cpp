/*
 * Merges the host list file's records into the host map, refreshing the tray and tree for each
 * host the merge returns; saving rewrites every host.
 */
#include "model/HostListRecords.h"
#include "ui/VOZadoraTestDlg.h"

const wchar_t kHostListFileName[] = L"BrevantKestraneHosts";

void CVOZadoraTestDlg::LoadHostList()
{
    std::vector<HostListRecord> records;
    m_hostListFile.Read(records);
    for (CASHost* host : MergeHostListRecords(records, m_mapHosts, m_nLastHostID))
    {
        UpdateTrayStatus();
        m_tree.UpdateHostNode(host);
    }
}

void CVOZadoraTestDlg::SaveHostList()
{
    m_hostListFile.Write(HostListRecordsOf(m_mapHosts));
}
