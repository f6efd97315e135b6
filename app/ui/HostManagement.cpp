#include "framework/Handles.h"
#include "res/resource.h"
#include "text/StringTable.h"
#include "ui/HostDlg.h"
#include "ui/VOZadoraTestDlg.h"

#include <algorithm>

namespace
{
// The tree's context menu.
constexpr UINT ID_DEVICE_ADD_HOST = 501;
constexpr UINT ID_DEVICE_REMOVE_HOST = 502;
constexpr UINT ID_DEVICE_EDIT_HOST = 503;
constexpr UINT ID_DEVICE_RECONNECT = 504;

void AppendItem(HMENU menu, UINT command, const wchar_t* key)
{
    ::AppendMenuW(menu, MF_STRING, command, CStringTable::Format(key).c_str());
}
} // namespace

void CVOZadoraTestDlg::OnAddHost()
{
    EditHost(nullptr);
}

BOOL CVOZadoraTestDlg::OnDoorTreeRClick(int32_t nodeType, int32_t nodeId, int x, int y)
{
    const bool onHost = nodeType == CDoorTreeCtrl::NODE_HOST;
    if (!onHost && nodeType != -1)
        return TRUE; // controllers and doors have no menu
    MenuHandle menu(::CreatePopupMenu());
    if (!menu)
        return TRUE;
    AppendItem(menu.get(), ID_DEVICE_ADD_HOST, L"ORV_ID_DEVICE_ADD_HOST");
    if (onHost)
    {
        AppendItem(menu.get(), ID_DEVICE_EDIT_HOST, L"ORV_IDD_EDITHOST_DLG");
        AppendItem(menu.get(), ID_DEVICE_REMOVE_HOST, L"ORV_ID_DEVICE_REMOVE_HOST");
        ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        AppendItem(menu.get(), ID_DEVICE_RECONNECT, L"ORV_ID_DEVICE_RECONNECT");
    }
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, m_hWnd, nullptr));
    if (command == ID_DEVICE_ADD_HOST)
    {
        EditHost(nullptr);
        return TRUE;
    }
    // The other commands act on the node's host, which may have gone while the menu was open.
    CASHost* host = command ? FindHost(nodeId) : nullptr;
    if (!host)
        return TRUE;
    if (command == ID_DEVICE_EDIT_HOST)
        EditHost(host);
    else if (command == ID_DEVICE_REMOVE_HOST)
        ConfirmRemoveHost(host);
    else if (command == ID_DEVICE_RECONNECT)
        ReconnectHost(host);
    return TRUE;
}

void CVOZadoraTestDlg::EditHost(CASHost* host)
{
    CHostDlg dlg(this);
    const int32_t hostId = host ? host->m_nID : 0;
    if (host)
    {
        dlg.m_strTitle = CStringTable::Format(L"ORV_IDD_EDITHOST_DLG");
        dlg.m_strHostName = host->m_strName;
        dlg.m_strAddress = host->m_strAddress;
        dlg.m_nPort = host->m_nPort;
        dlg.m_strUserId = host->m_strUser;
        dlg.m_strPassword = host->m_strPassword;
    }
    else
        dlg.m_strTitle = CStringTable::Format(L"ORV_IDD_ADDHOST_DLG");
    if (dlg.DoModal() != IDOK)
        return;

    const auto store = [&dlg](CASHost& target)
    {
        target.m_strName = dlg.m_strHostName;
        target.m_strAddress = dlg.m_strAddress;
        target.m_nPort = dlg.m_nPort;
        target.m_strUser = dlg.m_strUserId;
        target.m_strPassword = dlg.m_strPassword;
    };
    if (host)
    {
        // The pointer is not trusted across the dialog's message loop: the host is found again.
        host = FindHost(hostId);
        if (!host)
            return;
        store(*host);
        // The old link goes; a new one with the new address comes now if the host is idle, otherwise
        // once the old link is reported closed.
        ReconnectHost(host);
    }
    else
    {
        // Past the largest id the count would wrap and every later add be refused as a duplicate.
        const int32_t id = NextHostId(m_mapHosts, m_nLastHostID);
        m_nLastHostID = std::max(m_nLastHostID, id);
        auto added = std::make_unique<CASHost>(id);
        store(*added);
        AddHost(std::move(added)); // a refused host is freed here
        m_tree.SortChildrenCB(TVSORTCB{TVI_ROOT, &CDoorTreeCtrl::CompareNodeIds, 0});
    }
    m_hostListFile.NoteChangedByOperator();
    SaveHostList();
}

void CVOZadoraTestDlg::ConfirmRemoveHost(CASHost* host)
{
    const int32_t hostId = host->m_nID;
    const UINT reading = (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? MB_RTLREADING : 0;
    const std::wstring text = CStringTable::Format(L"ORV_IDS_CONFIRM_HOST_DELETE_MSG", host->m_strName);
    const std::wstring caption = CStringTable::Format(L"ORV_IDS_CONFIRM_HOST_DELETE_TITLE");
    if (::MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | reading) != IDYES)
        return;
    // Saved at once: a session that ends without the exit path would otherwise bring the host back,
    // password and all, at the next start.
    if (RemoveHost(hostId))
    {
        m_hostListFile.NoteChangedByOperator();
        SaveHostList();
    }
}
