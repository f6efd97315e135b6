#pragma once
// Reads a tree view of another process. Messages that carry no pointer go as they are; an item's
// image is asked for through a buffer inside that process, since a pointer means nothing across
// processes.
#include <windows.h>

#include <commctrl.h>

#include <vector>

class RemoteTree
{
public:
    // `process` needs PROCESS_VM_OPERATION, PROCESS_VM_READ and PROCESS_VM_WRITE.
    RemoteTree(HWND tree, HANDLE process);
    ~RemoteTree();
    RemoteTree(const RemoteTree&) = delete;
    RemoteTree& operator=(const RemoteTree&) = delete;

    std::vector<HTREEITEM> Children(HTREEITEM parent = TVI_ROOT) const;
    // The item's image index; -1 when it cannot be read.
    int Image(HTREEITEM item) const;

private:
    HWND m_tree;
    HANDLE m_process;
    void* m_remote = nullptr; // one TVITEMW in the tree's process
};
