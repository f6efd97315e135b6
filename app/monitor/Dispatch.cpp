#include "ui/VOZadoraTestDlg.h"

void CVOZadoraTestDlg::RegisterMessageHandlers()
{
    static const struct
    {
        const wchar_t* name;
        MessageHandler handler;
    } kHandlers[] = {
        {L"REMOTEMONITOR_LOGIN", &CVOZadoraTestDlg::OnLoginReply},
        {L"HOST_PARAM", &CVOZadoraTestDlg::OnHostParam},
        {L"CHECK_ALIVE", &CVOZadoraTestDlg::OnCheckAlive},
        {L"CTRL_PARAM", &CVOZadoraTestDlg::OnCtrlParam},
        {L"CTRL_STATUS", &CVOZadoraTestDlg::OnCtrlStatus},
        {L"DOOR_PARAM", &CVOZadoraTestDlg::OnDoorParam},
        {L"DOOR_STATUS", &CVOZadoraTestDlg::OnDoorStatus},
        {L"DOOR_WORKMODE", &CVOZadoraTestDlg::OnDoorWorkMode},
        {L"KESTRANE_REMOVE_MONITOR", &CVOZadoraTestDlg::OnRemoveMonitor},
    };
    for (const auto& entry : kHandlers)
        m_mapHandlers.emplace(entry.name, entry.handler);
}

// Every message from a host arrives here: the host is found by its link, the handler by the
// message's exact name.
BOOL CVOZadoraTestDlg::DispatchHostMessage(int clientId, LPCWSTR name, int linkNo)
{
    if (!name)
        return FALSE;
    if (!FindHostByLink(linkNo))
    {
        // A link that no host owns is of no use to anyone.
        m_clientHost.m_client.Disconnect(linkNo);
        return TRUE;
    }
    if (clientId != m_clientHost.m_nClientId)
        return TRUE;
    auto it = m_mapHandlers.find(name);
    if (it != m_mapHandlers.end())
        (this->*(it->second))(name, linkNo);
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnMessage(int clientId, LPCWSTR name, int linkNo)
{
    return DispatchHostMessage(clientId, name, linkNo);
}

BOOL CVOZadoraTestDlg::OnMessage2(int clientId, LPCWSTR name, int linkNo)
{
    return DispatchHostMessage(clientId, name, linkNo);
}
