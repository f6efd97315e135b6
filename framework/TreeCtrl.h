/*
 * Wraps a tree-view control as a CWnd. Create goes through CreateEx, so the object is bound to the
 * new control. Every other member sends one TVM_ message and casts the LRESULT to the type that
 * message returns. Item handles travel in the message parameters through Param. The navigation
 * helpers all call GetNextItem with a different TVGN_ code. The item accessors fill a TVITEMW
 * whose mask lists only the fields used, plus TVIF_HANDLE. No state is kept beyond the window
 * handle.
 */
#pragma once
// CTreeCtrl: a view of a tree-view control; each method is one message of the same meaning.
#include "framework/Wnd.h"

#include <commctrl.h>

class CTreeCtrl : public CWnd
{
public:
    // Creates the control as a child of parent, routed through this object.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle = 0)
    {
        // A null parent fails at once. The control id travels in the menu parameter, as child
        // windows require, and rect is turned into a position and a size.
        return parent && CreateEx(exStyle, WC_TREEVIEWW, L"", style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    }

    // Returns the new item's handle, or null when the control refuses the insert.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW& insert) const
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    BOOL DeleteItem(HTREEITEM item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, Param(item)));
    }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, Param(item)));
    }
    // These codes ignore the item, so null is passed.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    BOOL GetItem(TVITEMW& item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItem(const TVITEMW& item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    LPARAM GetItemData(HTREEITEM item) const
    {
        TVITEMW tv{};
        tv.mask = TVIF_PARAM | TVIF_HANDLE;
        tv.hItem = item;
        // A failed lookup also yields 0, which cannot be told apart from stored data of 0.
        return GetItem(tv) ? tv.lParam : 0;
    }
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage) const
    {
        TVITEMW tv{};
        tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
        tv.hItem = item;
        tv.iImage = image;
        tv.iSelectedImage = selectedImage;
        // Only the two image fields are applied, because the mask names nothing else.
        return SetItem(tv);
    }
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        // Only the state bits named in mask are reported.
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, Param(item), mask));
    }
    BOOL Expand(HTREEITEM item, UINT code) const
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, Param(item)));
    }
    // Sorts only the direct children of sort.hParent, through its callback.
    BOOL SortChildrenCB(const TVSORTCB& sort) const
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
    }
    BOOL SelectItem(HTREEITEM item, UINT code = TVGN_CARET) const
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, Param(item)));
    }
    // The item's whole row, or only its label.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
    {
        *reinterpret_cast<HTREEITEM*>(rect) = item;
        // TVM_GETITEMRECT reads the item handle from the start of the RECT it then fills, which is
        // why the handle is written there first. rect must therefore point at a real RECT.
        return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
    }
    HTREEITEM HitTest(TVHITTESTINFO& hit) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    // which picks the normal or the state list. The previous list is returned, and the control
    // only borrows either one, so the caller keeps it alive.
    HIMAGELIST SetImageList(HIMAGELIST list, int which) const
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list)));
    }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

private:
    // Item handles are pointers and travel whole in an LPARAM.
    static LPARAM Param(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }
};
