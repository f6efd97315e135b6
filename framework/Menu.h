#pragma once
// CMenu: a menu that it owns (a pop-up it created), or one it only views (a window's system menu).
// One-line forwards to the Win32 menu calls.
#include "framework/Handles.h"
#include "framework/Sized.h"

#include <windows.h>

class CMenu
{
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU GetSafeHmenu() const { return m_owned ? m_owned.get() : m_hViewed; }
    explicit operator bool() const { return GetSafeHmenu() != nullptr; }

    BOOL CreatePopupMenu()
    {
        DestroyMenu();
        m_owned.reset(::CreatePopupMenu());
        return static_cast<bool>(m_owned);
    }
    // Views a menu that somebody else destroys.
    void Attach(HMENU menu)
    {
        DestroyMenu();
        m_hViewed = menu;
    }
    void DestroyMenu()
    {
        m_owned.reset();
        m_hViewed = nullptr;
    }

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) const
    {
        return ::AppendMenuW(GetSafeHmenu(), flags, id, text);
    }
    // Shows the bitmap beside the text of the item at that position; the bitmap must outlive the menu.
    BOOL SetItemBitmap(UINT position, HBITMAP bitmap) const
    {
        auto info = Sized<MENUITEMINFOW>();
        info.fMask = MIIM_FTYPE | MIIM_BITMAP;
        info.fType = MFT_STRING;
        info.hbmpItem = bitmap;
        return ::SetMenuItemInfoW(GetSafeHmenu(), position, TRUE, &info);
    }
    UINT GetMenuState(UINT id, UINT flags = MF_BYCOMMAND) const
    {
        return ::GetMenuState(GetSafeHmenu(), id, flags);
    }
    DWORD CheckMenuItem(UINT id, UINT check) const { return ::CheckMenuItem(GetSafeHmenu(), id, check); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(GetSafeHmenu()); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) const
    {
        return ::TrackPopupMenu(GetSafeHmenu(), flags, x, y, 0, owner, nullptr);
    }

private:
    MenuHandle m_owned;
    HMENU m_hViewed = nullptr;
};
