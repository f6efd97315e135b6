/*
 * Reads a tree view through its messages alone. ChildItems walks the first child and then the next
 * siblings, or the roots when given TVI_ROOT. ItemText, ItemImage and ItemState read one item's
 * fields through TVM_GETITEMW and TVM_GETITEMSTATE. FindItem and DescribeTree build on these to
 * find items by their texts or to render the tree.
 */
#include "tests/support/TreeInspector.h"

std::vector<HTREEITEM> ChildItems(HWND tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> items;
    HTREEITEM item = parent == TVI_ROOT ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, parent);
    for (; item; item = TreeView_GetNextSibling(tree, item))
        items.push_back(item);
    return items;
}

std::wstring ItemText(HWND tree, HTREEITEM item, int bufferSize)
{
    // The buffer is 16 characters longer than the size the control is told and is prefilled with
    // '#'. Text the control writes past cchTextMax therefore lands in that slack rather than
    // outside the string.
    std::wstring buffer(static_cast<size_t>(bufferSize) + 16, L'#');
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer.data();
    tv.cchTextMax = bufferSize;
    if (!::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)))
        return L"(no item)";
    // The control may hand back its own buffer instead of filling the caller's.
    return tv.pszText ? std::wstring(tv.pszText) : std::wstring();
}

int ItemImage(HWND tree, HTREEITEM item)
{
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // When the image and the selected image differ, -100 is returned instead of either index.
    return tv.iImage == tv.iSelectedImage ? tv.iImage : -100; // the two always go together
}

UINT ItemState(HWND tree, HTREEITEM item)
{
    // Mask 0xFFFF asks for all state bits, including the overlay and state-image bits.
    return static_cast<UINT>(::SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
}

HTREEITEM FindItem(HWND tree, const std::vector<std::wstring>& path)
{
    HTREEITEM parent = TVI_ROOT;
    for (const std::wstring& name : path)
    {
        HTREEITEM found = nullptr;
        // There is no break, so when sibling texts repeat, the last match wins.
        for (HTREEITEM item : ChildItems(tree, parent))
            if (ItemText(tree, item) == name)
                found = item;
        if (!found)
            return nullptr;
        parent = found;
    }
    // An empty path leaves parent at TVI_ROOT and gives null, not a root item.
    return parent == TVI_ROOT ? nullptr : parent;
}

std::wstring DescribeTree(HWND tree, HTREEITEM parent)
{
    std::wstring text;
    for (HTREEITEM item : ChildItems(tree, parent))
    {
        if (!text.empty())
            text += L",";
        text += ItemText(tree, item) + L":" + std::to_wstring(ItemImage(tree, item));
        // Children are listed even when collapsed, marked "-[": a collapsed Hall with one child
        // East gives "Hall:0-[East:2]".
        if (TreeView_GetChild(tree, item))
            text +=
                ((ItemState(tree, item) & TVIS_EXPANDED) ? L"+[" : L"-[") + DescribeTree(tree, item) + L"]";
    }
    return text;
}
