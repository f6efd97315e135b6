#pragma once
// CDoorTreeCtrl: the tree of hosts, their controllers and their doors, each item with an image for
// its state. It keeps one record per item keyed by the model's ids, so an update finds its item
// without searching the tree. It reads the model and never changes it. Labels are supplied on
// demand and drawn by the tree itself; a right click goes to the owner through the callback.
#include "framework/ImageList.h"
#include "framework/TreeCtrl.h"
#include "model/Device.h"
#include "ui/DoorTreeCtrlCallback.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDoorTreeCtrl : public CTreeCtrl
{
public:
    enum NodeType : int32_t
    {
        NODE_HOST = 0,
        NODE_CONTROLLER = 1,
        NODE_DOOR = 2
    };

    // The images of the tree, in the order of its image list.
    enum Image : int
    {
        IMAGE_HOST_CONNECTED,
        IMAGE_HOST_DISCONNECTED,
        IMAGE_CONTROLLER_ONLINE,
        IMAGE_CONTROLLER_OFFLINE,
        IMAGE_DOOR_OPEN,
        IMAGE_DOOR_CLOSED,
        IMAGE_DOOR_FORCE_UNLOCKED,
        IMAGE_DOOR_LOCKED_DOWN
    };

    struct tagNode;
    using NodeMap = std::map<int32_t, std::unique_ptr<tagNode>>;

    // One item of the tree; the item carries its node as item data.
    struct tagNode
    {
        HTREEITEM hItem = nullptr;
        int32_t nID = 0;
        std::wstring strName;
        NodeMap mapChildren;
        int32_t nType = NODE_HOST;
    };

    explicit CDoorTreeCtrl(CDoorTreeCtrlCallback* callback);
    ~CDoorTreeCtrl() override;

    // The control with a sunken edge.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Each creates what is missing of the chain host, controller, door and shows the names and
    // states of the objects given. A null object changes nothing.
    void UpdateHostNode(const CASHost* host);
    void UpdateControllerNode(const CASHost* host, const CController* controller);
    void UpdateDoorNode(const CASHost* host, const CController* controller, const CDoor* door);

    // With childrenOnly, the host's item stays and loses its controllers and doors.
    void RemoveHostNode(const CASHost* host, bool childrenOnly);
    void RemoveControllerNode(const CASHost* host, const CController* controller);
    // Under a door filter a controller goes with its last door; the host always stays.
    void RemoveDoorNode(const CASHost* host, const CController* controller, const CDoor* door);
    // Deletes the item's subtree and, unless childrenOnly, the item itself, with their nodes.
    void DeleteNodeItem(HTREEITEM item, bool childrenOnly);

    // The order of siblings: ascending ids. The arguments are two items' data.
    static int CALLBACK CompareNodeIds(LPARAM first, LPARAM second, LPARAM);

    // The image that shows a door's state.
    static int DoorImage(const CDoor& door);

    // -1: every door shown; 0: locked-down doors hidden; 1: force-unlocked doors hidden.
    int32_t m_nDoorFilter = -1;
    CImageList m_imageList;
    NodeMap m_mapNodes;

protected:
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;
    BOOL OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    tagNode* FindHostNode(const CASHost* host) const;
    static tagNode* FindChild(const tagNode* parent, int32_t id);
    // A new node with its item, last under the parent (or last at the top level without one).
    tagNode* CreateNode(NodeType type, int32_t id, tagNode* parent);
    // Shows the node's name and the image given.
    void ShowNode(const tagNode& node, int image) const;
    // Creates the child if it is missing, shows its name and image and expands the parent; a new
    // child is sorted in among its siblings.
    void UpdateChild(tagNode& parent, NodeType type, int32_t id, const std::wstring& name, int image);
    tagNode* NodeOf(HTREEITEM item) const;

    LRESULT OnCustomDraw(NMTVCUSTOMDRAW& draw) const;
    void OnRClick() const;
    void OnGetDispInfo(NMTVDISPINFOW& info) const;

    CDoorTreeCtrlCallback* const m_pCallback;
};

// The rounded box with a vertical gradient behind a selected label, in its active look (the tree has
// the focus) or its inactive look.
void DrawSelectionBox(bool active, HDC dc, RECT rect);
