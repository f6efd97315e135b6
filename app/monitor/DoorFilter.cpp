#include "res/resource.h"
#include "text/StringTable.h"
#include "ui/VOZadoraTestDlg.h"

// The door filter: the filter menu's check marks choose which doors the tree hides; the filter
// button shows pressed and its caption names the filter while one is active.

void CVOZadoraTestDlg::OnDoorFilter(UINT commandId)
{
    const auto checked = [&](UINT id)
    {
        const UINT state = m_menuFilter.GetMenuState(id);
        return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
    };
    const auto check = [&](UINT id, bool on)
    { m_menuFilter.CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };

    // Choosing the checked item clears it; choosing the other moves the mark.
    if (commandId == ID_FILTER_UNLOCK || commandId == ID_FILTER_LOCK)
    {
        const UINT other = commandId == ID_FILTER_UNLOCK ? ID_FILTER_LOCK : ID_FILTER_UNLOCK;
        if (checked(commandId))
            check(commandId, false);
        else
        {
            check(commandId, true);
            check(other, false);
        }
    }

    int32_t filter = -1;
    if (checked(ID_FILTER_UNLOCK))
        filter = 0;
    else if (checked(ID_FILTER_LOCK))
        filter = 1;
    m_btnFilter.SetCheck(filter == -1 ? BST_UNCHECKED : BST_CHECKED);
    m_tree.m_nDoorFilter = filter;
    PlaceCaption(GetDlgItem(IDC_FILTER), GetDlgItem(IDC_FILTER_CAPTION),
                 CStringTable::Format(FilterCaptionKey()));
    RefreshDoorTree();
}

// Every door is shown again or hidden by the tree's filter; a controller is put back before its
// doors, so a door that comes back has its controller to stand under.
void CVOZadoraTestDlg::RefreshDoorTree()
{
    for (const auto& [hostId, host] : m_mapHosts)
        for (const auto& [controllerId, controller] : host->m_mapControllers)
        {
            m_tree.UpdateControllerNode(host.get(), controller.get());
            for (const auto& [doorId, door] : controller->m_mapDoors)
                m_tree.UpdateDoorNode(host.get(), controller.get(), door.get());
        }
}
