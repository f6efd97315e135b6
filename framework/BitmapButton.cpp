/*
 * Loads up to four bitmap resources for an owner-drawn button and paints the one that fits each
 * draw request. OnReflectedMessage answers WM_DRAWITEM by picking a bitmap through BitmapFor and
 * copying it from a memory context onto the button.
 */
#include "framework/BitmapButton.h"
#include "framework/DC.h"

namespace
{
// An application bitmap of its own (not shared), in the display's format.
bool LoadLook(UINT id, BitmapHandle& look)
{
    // Clearing first means a skipped or failed load leaves no earlier bitmap behind.
    look.reset();
    if (id == 0)
        return true;
    look.reset(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    return static_cast<bool>(look);
}
} // namespace

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled)
{
    // An id of 0 for the normal bitmap gives FALSE, yet the other three loads still run.
    const bool loaded = normal != 0 && LoadLook(normal, m_bitmap);
    const bool others = LoadLook(pressed, m_bitmapPressed) && LoadLook(focused, m_bitmapFocused) &&
                        LoadLook(disabled, m_bitmapDisabled);
    return loaded && others;
}

void CBitmapButton::SizeToContent() const
{
    BITMAP info{};
    if (!m_bitmap || !::GetObjectW(m_bitmap.get(), sizeof info, &info))
        return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, info.bmWidth, info.bmHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBITMAP CBitmapButton::BitmapFor(UINT state) const
{
    // Checked in this order, so a pressed and focused button shows the pressed bitmap; a state
    // without its own bitmap falls back to the normal one.
    if ((state & ODS_SELECTED) && m_bitmapPressed)
        return m_bitmapPressed.get();
    if ((state & ODS_FOCUS) && m_bitmapFocused)
        return m_bitmapFocused.get();
    if ((state & ODS_DISABLED) && m_bitmapDisabled)
        return m_bitmapDisabled.get();
    return m_bitmap.get();
}

BOOL CBitmapButton::OnReflectedMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return FALSE;
    const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBITMAP bitmap = BitmapFor(draw.itemState);
    MemoryDc memory(::CreateCompatibleDC(draw.hDC));
    if (bitmap && memory)
    {
        SelectedObject selected(memory.get(), bitmap);
        const RECT& r = draw.rcItem;
        ::BitBlt(draw.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, SRCCOPY);
    }
    *result = TRUE;
    // Reported as handled even when nothing could be drawn.
    return TRUE;
}
