#pragma once
// CDoorTreeCtrl: the tree of hosts, their controllers and their doors, each item with an image for
// its state. It keeps one record per item keyed by the model's ids, so an update finds its item
// without searching the tree. It reads the model and never changes it. Each item holds its node's
// name, set again whenever the name changes, and asks for its image when it draws; the tree draws
// the labels itself. A right click goes to the owner through the callback.
//
// Installations run to a hundred thousand doors, reported in bursts, and a tree view may do work
// in proportion to the whole tree for each visible change (Wine's does: it recomputes every row and
// redraws its scroll bars at once). So an update asks the control only for what changed: an
// item's image or name when it differs from the one shown, an expansion the item does not have yet,
// a new item straight into its place among its siblings. Items come and go with the control's
// redrawing switched off until the messages waiting in the queue are handled; the tree then shows
// the outcome in one repaint, which is when it would have painted anyway. Names are held by the
// items rather than asked for: a control asks for the names of all rows each time its redrawing is
// switched on again (and Wine's keeps a 260-character buffer for every item that asks).
#include "framework/ImageList.h"
#include "framework/TreeCtrl.h"
#include "ui/IdMap.h"
#include "model/Device.h"
#include "ui/DoorTreeCtrlCallback.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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
    // A node's children by their ids (one slot a child: see IdMap.h).
    using NodeMap = IdMap<tagNode>;

    // One item of the tree; the item carries its node as item data.
    struct tagNode
    {
        HTREEITEM hItem = nullptr;
        int32_t nID = 0;
        std::wstring strName;
        NodeMap mapChildren;
        int32_t nType = NODE_HOST;
        // The image the item shows, answered on demand.
        int32_t nImage = 0;
        // Inserted expanded or expanded by this tree, and not collapsed since (the control reports a
        // collapse by the user).
        bool bExpanded = false;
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

    // Ends the batch of changes now: the control recomputes its rows and repaints what changed.
    // The tree does this by itself once the messages queued before the first change are handled.
    void FlushChanges();

    // -1: every door shown; 0: locked-down doors hidden; 1: force-unlocked doors hidden.
    int32_t m_nDoorFilter = -1;
    CImageList m_imageList;
    NodeMap m_mapNodes;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;
    BOOL OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    tagNode* FindHostNode(const CASHost* host) const;
    static tagNode* FindChild(const tagNode* parent, int32_t id);
    // A new node with its item in its place: among its siblings in the order of ids, or last at
    // the top level.
    tagNode* CreateNode(NodeType type, int32_t id, tagNode* parent, const std::wstring& name, int image);
    // Shows the name and the image given, when they are not what the node shows already.
    void ShowNode(tagNode& node, const std::wstring& name, int image);
    // Creates the child if it is missing, shows its name and image and expands the parent.
    void UpdateChild(tagNode& parent, NodeType type, int32_t id, const std::wstring& name, int image);
    // Deletes the node's item with everything under it (or only what is under it), then the nodes.
    // parent: the node's parent node, or null at the top level.
    void DeleteNode(tagNode& node, tagNode* parent, bool childrenOnly);
    tagNode* NodeOf(HTREEITEM item) const;

    // The batch of changes (see the top of this file): items are added and removed with the
    // control's redrawing off, and changed images are repainted together when the batch ends.
    bool ScheduleEndOfBatch();
    void BeginStructuralChange();
    void RequestRepaint();
    void OnEndOfBatch();
    // Shows a burst that goes on as far as it has come, and counts the rest as a new batch.
    void ShowBurstSoFar();

    LRESULT OnCustomDraw(NMTVCUSTOMDRAW& draw) const;
    void OnRClick();
    void OnGetDispInfo(NMTVDISPINFOW& info) const;
    void OnItemExpanded(const NMTREEVIEWW& info);

    CDoorTreeCtrlCallback* const m_pCallback;
    bool m_bRedrawOff = false;
    bool m_bRepaint = false;
    bool m_bEndPosted = false;
    ULONGLONG m_nBatchStart = 0;
};

// The rounded box with a vertical gradient behind a selected label, in its active look (the tree has
// the focus) or its inactive look.
void DrawSelectionBox(bool active, HDC dc, RECT rect);
