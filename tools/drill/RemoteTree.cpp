/*
 * Reads another process's tree view through window messages. Ask sends each message with a
 * 5-second timeout and turns a failure into 0, which callers take as no item or no success. The
 * constructor reserves one TVITEMW inside the tree's process, and the destructor frees it. Image
 * writes its query into that buffer, sends TVM_GETITEMW with the remote address, then reads the
 * filled struct back.
 */
#include "RemoteTree.h"

namespace
{
// A tree whose process stops answering must not hang the drill.
constexpr UINT kAnswerMs = 5000;

LRESULT Ask(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR answer = 0;
    // SMTO_ABORTIFHUNG returns at once for a hung process instead of waiting out the full timeout.
    if (!::SendMessageTimeoutW(tree, msg, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs, &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}
} // namespace

RemoteTree::RemoteTree(HWND tree, HANDLE process) : m_tree(tree), m_process(process)
{
    m_remote = ::VirtualAllocEx(process, nullptr, sizeof(TVITEMW), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteTree::~RemoteTree()
{
    if (m_remote)
        ::VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
}

std::vector<HTREEITEM> RemoteTree::Children(HTREEITEM parent) const
{
    std::vector<HTREEITEM> items;
    // TVI_ROOT is sent as a null item with TVGN_CHILD, which this code uses to ask for the
    // top-level items.
    auto item =
        reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                        reinterpret_cast<LPARAM>(parent == TVI_ROOT ? nullptr : parent)));
    // Siblings are followed with TVGN_NEXT until 0. A timeout ends the walk early and returns the
    // items gathered so far.
    while (item)
    {
        items.push_back(item);
        item = reinterpret_cast<HTREEITEM>(
            Ask(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    return items;
}

int RemoteTree::Image(HTREEITEM item) const
{
    // The allocation in the constructor failed, so there is nowhere to place the query.
    if (!m_remote)
        return -1;
    TVITEMW query{};
    // The mask makes the tree fill in only iImage for the item named by hItem.
    query.mask = TVIF_HANDLE | TVIF_IMAGE;
    query.hItem = item;
    // The order matters: the query must be in the remote buffer before the message, and the answer
    // is read back only after the tree has filled it.
    if (!::WriteProcessMemory(m_process, m_remote, &query, sizeof query, nullptr) ||
        !Ask(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(m_remote)) ||
        !::ReadProcessMemory(m_process, m_remote, &query, sizeof query, nullptr))
        return -1;
    return query.iImage;
}
