#pragma once
// CImageList: owns an image list and destroys it once. A control given the list only borrows it,
// so the list must outlive the control's use of it.
#include "framework/Handles.h"

#include <commctrl.h>

struct ImageListTraits
{
    using Handle = HIMAGELIST;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::ImageList_Destroy(h); }
};

class CImageList
{
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow)
    {
        m_list.reset(::ImageList_Create(cx, cy, flags, initial, grow));
        return m_list ? TRUE : FALSE;
    }
    // The index of the copy of the icon, or -1.
    int Add(HICON icon) const { return ::ImageList_AddIcon(m_list.get(), icon); }
    int GetImageCount() const { return ::ImageList_GetImageCount(m_list.get()); }
    HIMAGELIST get() const { return m_list.get(); }
    void reset() { m_list.reset(); }

private:
    UniqueHandle<ImageListTraits> m_list;
};
