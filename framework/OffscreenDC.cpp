#include "framework/OffscreenDC.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The class atom of dialog windows.
const ATOM kDialogClassAtom = 0x8002;
} // namespace

COffscreenDC::COffscreenDC(CDC& target) : m_target(target), m_bOffscreen(!target.IsPrinting())
{
    target.GetClipBox(&m_rect);
    if (m_bOffscreen)
        m_bOffscreen = CreateSurface();
    if (!m_bOffscreen)
        m_hDC = target.m_hDC;
    FillBackground();
}

COffscreenDC::~COffscreenDC()
{
    if (m_bOffscreen)
    {
        // Both contexts share one layout, so a mirrored copy mirrors twice and the picture lands as drawn.
        m_target.BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                        m_hDC, m_rect.left, m_rect.top, SRCCOPY);
        ::SelectObject(m_hDC, m_oldBitmap);
    }
    m_hDC = nullptr;
}

bool COffscreenDC::CreateSurface()
{
    RECT device = m_rect;
    m_target.LPtoDP(&device);
    const int cx = std::abs(device.right - device.left), cy = std::abs(device.bottom - device.top);
    MemoryDc memDC(::CreateCompatibleDC(m_target.m_hDC));
    BitmapHandle bitmap(memDC ? ::CreateCompatibleBitmap(m_target.m_hDC, cx, cy) : nullptr);
    if (!bitmap)
        return false;
    m_memDC = std::move(memDC);
    m_bitmap = std::move(bitmap);
    m_hDC = m_memDC.get();
    m_oldBitmap = ::SelectObject(m_hDC, m_bitmap.get());
    // The surface takes the target's layout, so what is drawn right to left lands where the target
    // would have put it.
    SetLayout(m_target.GetLayout() & LAYOUT_RTL);
    SetMapMode(m_target.GetMapMode());
    SetWindowExt(m_target.GetWindowExt());
    SetViewportExt(m_target.GetViewportExt());
    m_target.DPtoLP(&device);
    m_rect = {std::min(device.left, device.right), std::min(device.top, device.bottom),
              std::max(device.left, device.right), std::max(device.top, device.bottom)};
    SetWindowOrg(m_rect.left, m_rect.top);
    return true;
}

void COffscreenDC::FillBackground()
{
    HWND wnd = ::WindowFromDC(m_target.m_hDC);
    if (wnd && ::GetClassLongW(wnd, GCW_ATOM) == kDialogClassAtom)
        FillSolidRect(m_rect, ::GetSysColor(COLOR_BTNFACE));
    else if (HBRUSH brush =
                 wnd ? reinterpret_cast<HBRUSH>(::GetClassLongPtrW(wnd, GCLP_HBRBACKGROUND)) : nullptr)
        FillRect(m_rect, brush); // also takes a system colour index + 1, as classes may give
    else
        FillSolidRect(m_rect, m_target.GetBkColor());
}
