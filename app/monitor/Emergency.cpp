#include "shell/Seams.h"
#include "text/StringTable.h"
#include "ui/VOZadoraTestDlg.h"

// The emergency action: one request to every connected host, and the share of all known doors that
// reached the requested work mode on the progress bar.

void CVOZadoraTestDlg::OnLockDown()
{
    SendEmergency(EMERGENCY_LOCK_DOWN, L"ORV_ID_LOCK_DOWN", L"LOCK_DOWN");
}

void CVOZadoraTestDlg::OnForceUnlock()
{
    SendEmergency(EMERGENCY_FORCE_UNLOCK, L"ORV_ID_FORCE_UNLOCK", L"FORCE_UNLOCK");
}

void CVOZadoraTestDlg::SendEmergency(int32_t mode, const wchar_t* textKey, const wchar_t* request)
{
    // Only a change of action starts the bar anew; a repeated click only sends again.
    const bool changed = m_nEmergencyMode != mode;
    if (changed)
    {
        // The bar shows its text followed by the percentage.
        m_progress.SetWindowText((CStringTable::Format(textKey) + L" ").c_str());
        m_progress.SetPos(0);
        m_nEmergencyMode = mode;
    }
    // A host that is not connected now gets nothing, and nothing later either. The stamp marks the
    // reply that the host owes, which the keep-alive pass waits for.
    for (const auto& [id, host] : m_mapHosts)
    {
        if (!host->m_bConnected)
            continue;
        host->m_dwAliveStamp = g_pfnTickCount();
        m_clientHost.m_client.SendRequest(request, host->m_nLinkNo);
    }
    // Counted only now: a mutex that another process holds may delay the bar, never the requests.
    if (changed)
        CalibrateProgress();
}

// The host map keeps its door tally up to date, so a recount after every report costs the same
// whatever the installation's size. The bar's range is 32 bits wide, for installations above 65535
// doors. A recount skipped for want of the mutex is done as soon as the mutex is had again.
void CVOZadoraTestDlg::CalibrateProgress()
{
    m_bRecountPending = !m_calibrate.Run([&] { CountDoorsDone(); });
    if (m_bRecountPending)
        ScheduleCatchUp();
}

void CVOZadoraTestDlg::CountDoorsDone()
{
    const DoorTally& tally = m_mapHosts.Tally();
    m_nDoorTotal = tally.m_nDoors;
    switch (m_nEmergencyMode)
    {
    case EMERGENCY_LOCK_DOWN:
        m_nDoorsDone = tally.m_nLockedDown;
        break;
    case EMERGENCY_FORCE_UNLOCK:
        m_nDoorsDone = tally.m_nForceUnlocked;
        break;
    default:
        m_nDoorsDone = 0;
        break;
    }
    if (m_nDoorTotal > 0)
    {
        m_progress.SetRange32(0, m_nDoorTotal);
        m_progress.SetPos(m_nDoorsDone);
    }
}
