#pragma once
// Reads a tree view the way any other program would: through the control's own messages.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

std::vector<HTREEITEM> ChildItems(HWND tree, HTREEITEM parent = TVI_ROOT);
// The item's text as the control reports it into a buffer of the given size.
std::wstring ItemText(HWND tree, HTREEITEM item, int bufferSize = 260);
int ItemImage(HWND tree, HTREEITEM item);
UINT ItemState(HWND tree, HTREEITEM item);
// The item under the top-level item and its descendants named in turn: {"Hall", "East", "Roof"}.
HTREEITEM FindItem(HWND tree, const std::vector<std::wstring>& path);

// The whole tree in one line: each item as "text:image", its children in brackets after "+" when
// it is expanded or "-" when not, siblings separated by commas: "Hall:0+[East:2+[Lobby:5,Roof:7]]".
std::wstring DescribeTree(HWND tree, HTREEITEM parent = TVI_ROOT);
