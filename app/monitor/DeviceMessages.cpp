#include "ui/VOZadoraTestDlg.h"

// Every handler first finds a connected host for the link; until then it reads no key. The keys
// follow in the order the host's message is read, each only when the devices it names exist.

namespace
{
CASHost* ConnectedHost(CASHost* host)
{
    return host && host->m_bConnected ? host : nullptr;
}

struct KnownDoor
{
    CController* controller;
    CDoor* door;
};

// Reads "C_ID" and "D_ID"; the door is null unless the host knows the controller and the controller
// the door.
KnownDoor ReadKnownDoor(CVoZadora& client, const CASHost& host)
{
    const int32_t controllerId = client.GetIntParam(L"C_ID");
    const int32_t doorId = client.GetIntParam(L"D_ID");
    CController* controller = host.FindController(controllerId);
    return {controller, controller ? controller->FindDoor(doorId) : nullptr};
}
} // namespace

void CVOZadoraTestDlg::OnHostParam(LPCWSTR, int linkNo)
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return;
    // The tree shows the new name at the host item's next update.
    host->m_strName = m_clientHost.m_client.GetStringParam(L"H_NAME");
}

void CVOZadoraTestDlg::OnCheckAlive(LPCWSTR, int linkNo)
{
    if (CASHost* host = ConnectedHost(FindHostByLink(linkNo)))
        host->m_dwAliveStamp = 0;
}

void CVOZadoraTestDlg::OnCtrlParam(LPCWSTR, int linkNo)
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return;
    CVoZadora& client = m_clientHost.m_client;
    const int32_t controllerId = client.GetIntParam(L"C_ID");
    const int32_t type = client.GetIntParam(L"C_TYPE");
    CController* controller = host->FindController(controllerId);
    if (!controller)
    {
        auto created = std::make_unique<CController>(controllerId);
        controller = created.get();
        host->AddController(std::move(created));
    }
    controller->m_strName = client.GetStringParam(L"C_NAME");
    controller->m_nType = type;
    GuardedTreeUpdate(host, controller);
}

void CVOZadoraTestDlg::OnCtrlStatus(LPCWSTR, int linkNo)
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return;
    CVoZadora& client = m_clientHost.m_client;
    const int32_t controllerId = client.GetIntParam(L"C_ID");
    const auto status = static_cast<uint32_t>(client.GetIntParam(L"C_STATUS"));
    CController* controller = host->FindController(controllerId);
    if (!controller)
        return;
    controller->m_nStatus = status;
    GuardedTreeUpdate(host, controller);
}

void CVOZadoraTestDlg::OnDoorParam(LPCWSTR, int linkNo)
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return;
    CVoZadora& client = m_clientHost.m_client;
    const int32_t controllerId = client.GetIntParam(L"C_ID");
    const int32_t doorId = client.GetIntParam(L"D_ID");
    // A door is never created under a controller that the host has not announced.
    CController* controller = host->FindController(controllerId);
    if (!controller)
        return;
    CDoor* door = controller->FindDoor(doorId);
    if (!door)
    {
        auto created = std::make_unique<CDoor>(controllerId, doorId);
        door = created.get();
        controller->AddDoor(std::move(created));
    }
    door->m_strName = client.GetStringParam(L"D_NAME");
    door->SetWorkMode(client.GetIntParam(L"D_WORKMODE"));
    GuardedTreeUpdate(host, controller, door);
}

bool CVOZadoraTestDlg::StoreDoorValue(int linkNo, const wchar_t* key, void (*store)(CDoor&, int32_t))
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return false;
    CVoZadora& client = m_clientHost.m_client;
    const auto [controller, door] = ReadKnownDoor(client, *host);
    if (!door)
        return false;
    store(*door, client.GetIntParam(key));
    GuardedTreeUpdate(host, controller, door);
    return true;
}

void CVOZadoraTestDlg::OnDoorStatus(LPCWSTR, int linkNo)
{
    StoreDoorValue(linkNo, L"D_STATUS", [](CDoor& door, int32_t status) { door.m_nStatus = status; });
}

void CVOZadoraTestDlg::OnDoorWorkMode(LPCWSTR, int linkNo)
{
    // The recount takes its own mutex, never while "Tree_Update" is held.
    if (StoreDoorValue(linkNo, L"D_WORKMODE", [](CDoor& door, int32_t mode) { door.SetWorkMode(mode); }))
        CalibrateProgress();
}

void CVOZadoraTestDlg::OnRemoveMonitor(LPCWSTR, int linkNo)
{
    CASHost* host = ConnectedHost(FindHostByLink(linkNo));
    if (!host)
        return;
    CVoZadora& client = m_clientHost.m_client;
    const int32_t controllerId = client.GetIntParam(L"C_ID");
    const int32_t doorId = client.GetIntParam(L"D_ID");
    if (controllerId < 0)
    {
        // The whole host: after the next connection its devices are deleted and reported anew.
        ReconnectHost(host);
        return;
    }
    CController* controller = host->FindController(controllerId);
    if (!controller)
        return;
    if (doorId < 0)
    {
        m_tree.RemoveControllerNode(host, controller);
        m_pendingTree.ForgetController(host->m_nID, controllerId);
        host->RemoveController(controllerId);
        return;
    }
    if (CDoor* door = controller->FindDoor(doorId))
    {
        m_tree.RemoveDoorNode(host, controller, door);
        m_pendingTree.ForgetDoor(host->m_nID, controllerId, doorId);
        controller->RemoveDoor(doorId);
    }
}
