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
    // Nothing is shown any more: the control need not recompute its rows after each deletion.
    SendMessage(WM_SETREDRAW, FALSE);
    m_bRedrawOff = m_bRepaint = m_bEndPosted = false;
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

CDoorTreeCtrl::tagNode* CDoorTreeCtrl::CreateNode(NodeType type, int32_t id, tagNode* parent,
                                                  const std::wstring& name, int image)
{
    NodeMap& siblings = parent ? parent->mapChildren : m_mapNodes;
    const auto [it, created] = siblings.emplace(id, std::make_unique<tagNode>());
    if (!created)
        return nullptr;
    tagNode* node = it->second.get();
    node->nID = id;
    node->nType = type;
    node->strName = name;
    node->nImage = image;

    // Siblings stand in the order of their ids, so a new child goes straight to its place; the top
    // level keeps the order in which hosts came.
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent->hItem : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    if (parent && std::next(it) != siblings.end())
        insert.hInsertAfter = it == siblings.begin() ? TVI_FIRST : std::prev(it)->second->hItem;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // A host or controller is shown expanded from the start, so its children appear under it without
    // an expansion each. Expanding an item that is already laid out makes the control lay out every row
    // again, a millisecond each at a hundred thousand rows.
    if (type != NODE_DOOR)
    {
        insert.item.mask |= TVIF_STATE;
        insert.item.state = insert.item.stateMask = TVIS_EXPANDED;
        node->bExpanded = true;
    }
    insert.item.pszText = const_cast<LPWSTR>(node->strName.c_str());
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    BeginStructuralChange();
    node->hItem = InsertItem(insert);
    if (!node->hItem)
    {
        siblings.erase(siblings.find(id));
        return nullptr;
    }
    return node;
}

void CDoorTreeCtrl::ShowNode(tagNode& node, const std::wstring& name, int image)
{
    if (node.strName != name)
    {
        node.strName = name;
        TVITEMW item{};
        item.mask = TVIF_HANDLE | TVIF_TEXT;
        item.hItem = node.hItem;
        item.pszText = const_cast<LPWSTR>(node.strName.c_str());
        SetItem(item);
        RequestRepaint();
    }
    if (node.nImage != image)
    {
        node.nImage = image;
        RequestRepaint();
    }
}

void CDoorTreeCtrl::UpdateChild(tagNode& parent, NodeType type, int32_t id, const std::wstring& name,
                                int image)
{
    if (tagNode* node = FindChild(&parent, id))
        ShowNode(*node, name, image);
    else if (!CreateNode(type, id, &parent, name, image))
        return;
    if (parent.bExpanded)
        return;
    // An item whose children were all deleted may have kept its expansion; expanding it again would
    // only lay out every row once more.
    parent.bExpanded = (GetItemState(parent.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0 ||
                       Expand(parent.hItem, TVE_EXPAND) != FALSE;
}

void CDoorTreeCtrl::UpdateHostNode(const CASHost* host)
{
    if (!host)
        return;
    const int image = host->m_bConnected ? IMAGE_HOST_CONNECTED : IMAGE_HOST_DISCONNECTED;
    if (tagNode* node = FindHostNode(host))
        ShowNode(*node, host->m_strName, image);
    else
        CreateNode(NODE_HOST, host->m_nID, nullptr, host->m_strName, image);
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
        DeleteNode(*node, nullptr, childrenOnly);
}

void CDoorTreeCtrl::RemoveControllerNode(const CASHost* host, const CController* controller)
{
    if (!host || !controller)
        return;
    tagNode* hostNode = FindHostNode(host);
    if (tagNode* node = FindChild(hostNode, controller->m_nID))
        DeleteNode(*node, hostNode, false);
}

void CDoorTreeCtrl::RemoveDoorNode(const CASHost* host, const CController* controller, const CDoor* door)
{
    if (!host || !controller || !door)
        return;
    tagNode* hostNode = FindHostNode(host);
    tagNode* controllerNode = FindChild(hostNode, controller->m_nID);
    if (!controllerNode)
        return;
    if (tagNode* node = FindChild(controllerNode, door->m_nID))
        DeleteNode(*node, controllerNode, false);
    // Under a filter a controller without shown doors has nothing to show.
    if (m_nDoorFilter > -1 && controllerNode->mapChildren.empty())
        DeleteNode(*controllerNode, hostNode, false);
}

void CDoorTreeCtrl::DeleteNodeItem(HTREEITEM item, bool childrenOnly)
{
    if (!item)
        return;
    tagNode* node = NodeOf(item);
    if (!node)
    {
        // Not one of this tree's items: the control deletes it with what is under it.
        BeginStructuralChange();
        if (!childrenOnly)
            DeleteItem(item);
        else
            for (HTREEITEM child = GetChildItem(item); child;)
            {
                HTREEITEM next = GetNextSiblingItem(child);
                DeleteItem(child);
                child = next;
            }
        return;
    }
    DeleteNode(*node, NodeOf(GetParentItem(item)), childrenOnly);
}

void CDoorTreeCtrl::DeleteNode(tagNode& node, tagNode* parent, bool childrenOnly)
{
    BeginStructuralChange();
    // The items go first, each with its subtree, children before their parent; the tree may still
    // ask for their nodes while it deletes them.
    if (childrenOnly)
    {
        for (const auto& [id, child] : node.mapChildren)
            DeleteItem(child->hItem);
        node.mapChildren.clear();
        node.bExpanded = false; // a parent without children may lose its expansion
        return;
    }
    DeleteItem(node.hItem);
    NodeMap& siblings = parent ? parent->mapChildren : m_mapNodes;
    auto it = siblings.find(node.nID);
    if (it != siblings.end() && it->second.get() == &node)
        siblings.erase(it);
    if (parent && siblings.empty())
        parent->bExpanded = false;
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
    case TVN_ITEMEXPANDEDW:
        OnItemExpanded(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        return FALSE; // the parent may want to know as well
    default:
        return FALSE;
    }
}

void CDoorTreeCtrl::OnGetDispInfo(NMTVDISPINFOW& info) const
{
    TVITEMW& item = info.item;
    const auto* node = reinterpret_cast<const tagNode*>(item.lParam);
    if (!node)
        return;
    if (item.mask & TVIF_IMAGE)
        item.iImage = node->nImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        item.iSelectedImage = node->nImage;
    // Cut to the caller's buffer, terminating zero included.
    if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        ::StrCpyNW(item.pszText, node->strName.c_str(), item.cchTextMax);
}

// The user collapses and expands items too; an update expands its item again only when it is not.
void CDoorTreeCtrl::OnItemExpanded(const NMTREEVIEWW& info)
{
    if (auto* node = reinterpret_cast<tagNode*>(info.itemNew.lParam))
        node->bExpanded = (info.itemNew.state & TVIS_EXPANDED) != 0;
}

void CDoorTreeCtrl::OnRClick()
{
    FlushChanges(); // the rows are where they are shown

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
