/*
 * Builds the filter button's popup menu, with a padlock bitmap on each item, and opens it beside
 * the button. MakeMenuBitmap copies each bitmap and repaints its background in the menu colour.
 * BuildFilterMenu keeps both copies in members, and ShowFilterMenu does nothing until the menu has
 * been built.
 */
#include "framework/DC.h"
#include "res/resource.h"
#include "text/StringTable.h"
#include "ui/VOZadoraTestDlg.h"

// The filter menu of button 1014: two checkable items, each with a small padlock. It is built once
// and kept; its check marks change only with the filter.

namespace
{
const int kMenuBitmapSize = 16;

HBITMAP LoadSharedBitmap(UINT id)
{
    // LR_SHARED images belong to the system, so they are copied before any pixel is changed.
    return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP,
                                             kMenuBitmapSize, kMenuBitmapSize, LR_SHARED));
}
} // namespace

BitmapHandle CVOZadoraTestDlg::MakeMenuBitmap(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info))
        return {};
    MemoryDc from(::CreateCompatibleDC(nullptr));
    MemoryDc to(::CreateCompatibleDC(nullptr));
    if (!from || !to)
        return {};
    BitmapHandle copy(::CreateBitmap(info.bmWidth, info.bmHeight, info.bmPlanes, info.bmBitsPixel, nullptr));
    if (!copy)
        return {};
    SelectedObject source(from.get(), bitmap);
    SelectedObject target(to.get(), copy.get());
    ::BitBlt(to.get(), 0, 0, info.bmWidth, info.bmHeight, from.get(), 0, 0, SRCCOPY);
    // The top-left pixel is taken as the background, and every pixel of exactly that colour
    // becomes the menu colour.
    const COLORREF background = ::GetPixel(to.get(), 0, 0);
    const COLORREF menu = ::GetSysColor(COLOR_MENU);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            if (::GetPixel(to.get(), x, y) == background)
                ::SetPixel(to.get(), x, y, menu);
    return copy;
}

void CVOZadoraTestDlg::BuildFilterMenu()
{
    // An existing menu means the bitmaps are loaded already; if CreatePopupMenu fails, a later
    // call tries again.
    if (m_menuFilter)
        return;
    m_bmpFilterUnlock = MakeMenuBitmap(LoadSharedBitmap(IDB_MENU_UNLOCK));
    m_bmpFilterLock = MakeMenuBitmap(LoadSharedBitmap(IDB_MENU_LOCK));
    if (!m_menuFilter.CreatePopupMenu())
        return;
    m_menuFilter.AppendMenu(MF_STRING, ID_FILTER_UNLOCK, CStringTable::Format(L"ORV_ID_UNLOCK").c_str());
    m_menuFilter.AppendMenu(MF_STRING, ID_FILTER_LOCK, CStringTable::Format(L"ORV_ID_LOCK").c_str());
    // Item positions 0 and 1 follow the append order above.
    m_menuFilter.SetItemBitmap(0, m_bmpFilterUnlock.get());
    m_menuFilter.SetItemBitmap(1, m_bmpFilterLock.get());
}

POINT CVOZadoraTestDlg::FilterMenuPosition(const RECT& button, int items)
{
    // An estimate of the menu's height: its items and the borders between them.
    const int height = items * ::GetSystemMetrics(SM_CYMENU) + 2 * items - 2;
    // With two items and an SM_CYMENU of 20, the height is 2 × 20 + 4 − 2 = 42; the menu drops
    // below the button only if that fits, otherwise it opens at the button's top right.
    if (button.bottom + height < ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION))
        return POINT{button.left, button.bottom};
    return POINT{button.right, button.top};
}

void CVOZadoraTestDlg::ShowFilterMenu()
{
    HWND button = GetDlgItem(IDC_FILTER);
    if (!button || !m_menuFilter)
        return;
    RECT r{};
    ::GetWindowRect(button, &r);
    const POINT at = FilterMenuPosition(r, m_menuFilter.GetMenuItemCount());
    // The chosen item comes back as its command.
    m_menuFilter.TrackPopupMenu(0, at.x, at.y, m_hWnd);
}
