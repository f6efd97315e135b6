#include "ui/DoorTreeCtrl.h"
#include "res/resource.h"

#include <shlwapi.h>

namespace
{
// The icons of the image list, in its order.
const UINT kImageIcons[] = {IDI_HOST_CONNECTED,      IDI_HOST_DISCONNECTED, IDI_CONTROLLER_ONLINE,
                            IDI_CONTROLLER_OFFLINE,  IDI_DOOR_OPEN,         IDI_DOOR_CLOSED,
                            IDI_DOOR_FORCE_UNLOCKED, IDI_DOOR_LOCKED_DOWN};
const int kImageSize = 16;
} // namespace

CDoorTreeCtrl::CDoorTreeCtrl(CDoorTreeCtrlCallback* callback) : m_pCallback(callback) {}

CDoorTreeCtrl::~CDoorTreeCtrl()
{
    // The window's destruction frees the nodes; it must happen while the image list is still there.
    DestroyWindow();
}

BOOL CDoorTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CTreeCtrl::Create(style, rect, parent, id, WS_EX_CLIENTEDGE);
}

int CDoorTreeCtrl::OnCreate(CREATESTRUCTW*)
{
    if (static_cast<int>(Default()) == -1)
        return -1;
    if (!m_imageList.Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 8, 1))
        return 0; // the tree works without images
    // Loaded at the list's size, so each icon's small artwork is used rather than a scaled one.
    for (UINT id : kImageIcons)
    {
        IconHandle icon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                        IMAGE_ICON, kImageSize, kImageSize, 0)));
        m_imageList.Add(icon.get());
    }
    SetImageList(m_imageList.get(), TVSIL_NORMAL);
    return 0;
}

void CDoorTreeCtrl::OnDestroy()
{
    for (HTREEITEM item = GetRootItem(); item;)
    {
        HTREEITEM next = GetNextSiblingItem(item);
        DeleteNodeItem(item, false);
        item = next;
    }
    Default();
}

CDoorTreeCtrl::tagNode* CDoorTreeCtrl::FindHostNode(const CASHost* host) const
{
    auto it = m_mapNodes.find(host->m_nID);
    return it == m_mapNodes.end() ? nullptr : it->second.get();
}

CDoorTreeCtrl::tagNode* CDoorTreeCtrl::FindChild(const tagNode* parent, int32_t id)
{
    if (!parent)
        return nullptr;
    auto it = parent->mapChildren.find(id);
    return it == parent->mapChildren.end() ? nullptr : it->second.get();
}

CDoorTreeCtrl::tagNode* CDoorTreeCtrl::NodeOf(HTREEITEM item) const
{
    return item ? reinterpret_cast<tagNode*>(GetItemData(item)) : nullptr;
}

CDoorTreeCtrl::tagNode* CDoorTreeCtrl::CreateNode(NodeType type, int32_t id, tagNode* parent)
{
    auto node = std::make_unique<tagNode>();
    node->nID = id;
    node->nType = type;

    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent->hItem : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    node->hItem = InsertItem(insert);
    if (!node->hItem)
        return nullptr;
    NodeMap& siblings = parent ? parent->mapChildren : m_mapNodes;
    return siblings.emplace(id, std::move(node)).first->second.get();
}

void CDoorTreeCtrl::ShowNode(const tagNode& node, int image) const
{
    // Setting the text marker again makes the tree measure and draw the node's new name.
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = node.hItem;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = image;
    item.iSelectedImage = image;
    SetItem(item);
}

void CDoorTreeCtrl::UpdateChild(tagNode& parent, NodeType type, int32_t id, const std::wstring& name,
                                int image)
{
    tagNode* node = FindChild(&parent, id);
    const bool created = !node;
    if (created && !(node = CreateNode(type, id, &parent)))
        return;
    node->strName = name;
    ShowNode(*node, image);
    Expand(parent.hItem, TVE_EXPAND);
    if (created)
    {
        TVSORTCB sort{parent.hItem, &CDoorTreeCtrl::CompareNodeIds, 0};
        SortChildrenCB(sort);
    }
}

void CDoorTreeCtrl::UpdateHostNode(const CASHost* host)
{
    if (!host)
        return;
    tagNode* node = FindHostNode(host);
    if (!node && !(node = CreateNode(NODE_HOST, host->m_nID, nullptr)))
        return;
    node->strName = host->m_strName;
    ShowNode(*node, host->m_bConnected ? IMAGE_HOST_CONNECTED : IMAGE_HOST_DISCONNECTED);
}

void CDoorTreeCtrl::UpdateControllerNode(const CASHost* host, const CController* controller)
{
    if (!host || !controller)
        return;
    UpdateHostNode(host);
    tagNode* hostNode = FindHostNode(host);
    if (!hostNode)
        return;
    UpdateChild(*hostNode, NODE_CONTROLLER, controller->m_nID, controller->m_strName,
                controller->IsOnline() ? IMAGE_CONTROLLER_ONLINE : IMAGE_CONTROLLER_OFFLINE);
}

void CDoorTreeCtrl::UpdateDoorNode(const CASHost* host, const CController* controller, const CDoor* door)
{
    if (!host || !controller || !door)
        return;
    if ((m_nDoorFilter == 0 && door->IsLockedDown()) || (m_nDoorFilter == 1 && door->IsForceUnlocked()))
    {
        RemoveDoorNode(host, controller, door);
        return;
    }
    UpdateHostNode(host);
    UpdateControllerNode(host, controller);
    tagNode* controllerNode = FindChild(FindHostNode(host), controller->m_nID);
    if (!controllerNode)
        return;
    UpdateChild(*controllerNode, NODE_DOOR, door->m_nID, door->m_strName, DoorImage(*door));
}

int CDoorTreeCtrl::DoorImage(const CDoor& door)
{
    if (door.IsForceUnlocked())
        return IMAGE_DOOR_FORCE_UNLOCKED;
    if (door.IsOpen())
        return IMAGE_DOOR_OPEN; // an open door shows open even in lock-down
    return door.IsLockedDown() ? IMAGE_DOOR_LOCKED_DOWN : IMAGE_DOOR_CLOSED;
}

void CDoorTreeCtrl::RemoveHostNode(const CASHost* host, bool childrenOnly)
{
    if (!host)
        return;
    if (tagNode* node = FindHostNode(host))
        DeleteNodeItem(node->hItem, childrenOnly);
}

void CDoorTreeCtrl::RemoveControllerNode(const CASHost* host, const CController* controller)
{
    if (!host || !controller)
        return;
    if (tagNode* node = FindChild(FindHostNode(host), controller->m_nID))
        DeleteNodeItem(node->hItem, false);
}

void CDoorTreeCtrl::RemoveDoorNode(const CASHost* host, const CController* controller, const CDoor* door)
{
    if (!host || !controller || !door)
        return;
    tagNode* controllerNode = FindChild(FindHostNode(host), controller->m_nID);
    if (!controllerNode)
        return;
    if (tagNode* node = FindChild(controllerNode, door->m_nID))
        DeleteNodeItem(node->hItem, false);
    // Under a filter a controller without shown doors has nothing to show.
    if (m_nDoorFilter > -1 && controllerNode->mapChildren.empty())
        DeleteNodeItem(controllerNode->hItem, false);
}

void CDoorTreeCtrl::DeleteNodeItem(HTREEITEM item, bool childrenOnly)
{
    if (!item)
        return;
    for (HTREEITEM child = GetChildItem(item); child;)
    {
        HTREEITEM next = GetNextSiblingItem(child);
        DeleteNodeItem(child, false);
        child = next;
    }
    if (childrenOnly)
        return;

    tagNode* node = NodeOf(item);
    HTREEITEM parentItem = GetParentItem(item);
    NodeMap* siblings = parentItem ? nullptr : &m_mapNodes;
    if (tagNode* parent = NodeOf(parentItem))
        siblings = &parent->mapChildren;
    // The item goes first: the tree may still ask for the node while it deletes the item.
    DeleteItem(item);
    if (!node || !siblings)
        return;
    auto it = siblings->find(node->nID);
    if (it != siblings->end() && it->second.get() == node)
        siblings->erase(it);
}

int CALLBACK CDoorTreeCtrl::CompareNodeIds(LPARAM first, LPARAM second, LPARAM)
{
    const auto* a = reinterpret_cast<const tagNode*>(first);
    const auto* b = reinterpret_cast<const tagNode*>(second);
    if (!a || !b)
        return 0;
    // Compared, not subtracted: ids far apart would overflow a difference.
    return a->nID < b->nID ? -1 : a->nID > b->nID ? 1 : 0;
}

BOOL CDoorTreeCtrl::OnReflectedMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (msg != WM_NOTIFY)
        return FALSE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    switch (header->code)
    {
    case NM_CUSTOMDRAW:
        *result = OnCustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
        return TRUE;
    case NM_RCLICK:
        OnRClick();
        *result = 0;
        return TRUE;
    case TVN_GETDISPINFOW:
        OnGetDispInfo(*reinterpret_cast<NMTVDISPINFOW*>(lParam));
        *result = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

void CDoorTreeCtrl::OnGetDispInfo(NMTVDISPINFOW& info) const
{
    TVITEMW& item = info.item;
    const auto* node = reinterpret_cast<const tagNode*>(item.lParam);
    if (!(item.mask & TVIF_TEXT) || !node || !item.pszText || item.cchTextMax <= 0)
        return;
    // Cut to the caller's buffer, terminating zero included.
    ::StrCpyNW(item.pszText, node->strName.c_str(), item.cchTextMax);
}

void CDoorTreeCtrl::OnRClick() const
{
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(m_hWnd, &hit.pt);
    const tagNode* node = NodeOf(HitTest(hit));
    if (node)
        m_pCallback->OnDoorTreeRClick(node->nType, node->nID, screen.x, screen.y);
    else
        m_pCallback->OnDoorTreeRClick(-1, -1, screen.x, screen.y);
}
