#include "ui/TextProgressCtrl.h"

#include <climits>
#include <cmath>
#include <utility>

namespace
{
int ClampToInt(double value)
{
    if (!(value > INT_MIN)) // also NaN
        return INT_MIN;
    if (value >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}
} // namespace

int CTextProgressCtrl::MarqueeLimit() const
{
    return ClampToInt(((static_cast<double>(m_nMarqueeSize) + 100.0) * m_nUpper + 0.5) / 100.0);
}

double CTextProgressCtrl::Fraction() const
{
    return (static_cast<double>(m_nPos) - m_nLower) / (static_cast<double>(m_nUpper) - m_nLower);
}

int CTextProgressCtrl::Percent() const
{
    return ClampToInt(Fraction() * 100.0 + 0.5);
}

LRESULT CTextProgressCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_ERASEBKGND:
        return TRUE; // the paint covers everything
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_STYLECHANGED:
    case WM_SYSCOLORCHANGE:
        m_shown.valid = false; // the next position paints whatever it is
        return CProgressCtrl::WindowProc(msg, wParam, lParam);
    case WM_TIMER:
        if (wParam == kMarqueeTimer)
            MarqueeStep();
        return 0;
    case PBM_SETRANGE:
        return SetRangeBounds(LOWORD(lParam), HIWORD(lParam));
    case PBM_SETPOS:
        return SetPosition(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPosition(static_cast<int64_t>(m_nPos) + static_cast<int>(wParam));
    case PBM_SETSTEP:
        return std::exchange(m_nStep, static_cast<int>(wParam));
    case PBM_STEPIT:
        return StepPosition();
    case PBM_SETRANGE32:
        return SetRangeBounds(static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        return GetRangeBounds(wParam, reinterpret_cast<PBRANGE*>(lParam));
    case PBM_GETPOS:
        return m_nPos;
    case PBM_SETBARCOLOR:
        return SetColour(m_crBar, lParam);
    case PBM_SETMARQUEE:
        SetMarqueeMode(wParam != 0, static_cast<UINT>(lParam));
        return static_cast<LRESULT>(wParam);
    case PBM_GETBKCOLOR:
        return m_crBk == CLR_DEFAULT ? ::GetSysColor(COLOR_BTNFACE) : m_crBk;
    case PBM_GETBARCOLOR:
        return m_crBar == CLR_DEFAULT ? ::GetSysColor(COLOR_HIGHLIGHT) : m_crBar;
    case PBM_SETBKCOLOR:
        return SetColour(m_crBk, lParam);
    case PBX_SETTEXTCOLOR:
        return SetColour(m_crText, lParam);
    case PBX_GETTEXTCOLOR:
        return m_crText == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : m_crText;
    case PBX_SETBARTEXTCOLOR:
        return SetColour(m_crBarText, lParam);
    case PBX_GETBARTEXTCOLOR:
        return m_crBarText == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_crBarText;
    case PBX_SHOWPERCENT:
    {
        const BOOL previous = std::exchange(m_bShowPercent, static_cast<BOOL>(wParam));
        RedrawNow();
        return previous;
    }
    case PBX_SETTEXTALIGN:
    {
        const int previous = std::exchange(m_nAlign, static_cast<int>(wParam));
        RedrawNow();
        return previous;
    }
    case PBX_SETMARQUEESIZE:
        m_nMarqueeSize = static_cast<int>(wParam);
        RedrawNow();
        return m_nMarqueeSize;
    default:
        return CProgressCtrl::WindowProc(msg, wParam, lParam);
    }
}

int CTextProgressCtrl::SetPosition(int64_t pos)
{
    const int previous = m_nPos;
    const int64_t limit = HasStyle(PBS_MARQUEE) ? MarqueeLimit() : m_nUpper;
    if (pos < m_nLower)
        pos = m_nLower;
    if (pos > limit)
        pos = limit;
    m_nPos = static_cast<int>(pos);
    // A lock-down moves the position once per door, a hundred thousand times, while the picture
    // changes a few hundred times: a position that draws the picture on the screen needs no paint.
    if (!ShowsTheSamePicture())
        RedrawNow();
    return previous;
}

// A step that passes one end carries the amount it passed by over from the other end.
int CTextProgressCtrl::StepPosition()
{
    const int64_t next = static_cast<int64_t>(m_nPos) + m_nStep;
    if (next < m_nLower)
        return SetPosition(m_nUpper - (m_nLower - next));
    if (next > m_nUpper)
        return SetPosition(m_nLower + (next - m_nUpper));
    return SetPosition(next);
}

// Range changes neither move the position nor repaint; the previous range comes back cut to 16-bit halves.
LRESULT CTextProgressCtrl::SetRangeBounds(int lower, int upper)
{
    const LRESULT previous = MAKELONG(static_cast<WORD>(m_nLower), static_cast<WORD>(m_nUpper));
    m_nLower = lower;
    m_nUpper = upper;
    return previous;
}

LRESULT CTextProgressCtrl::GetRangeBounds(WPARAM askLower, PBRANGE* range) const
{
    if (range)
    {
        range->iLow = m_nLower;
        range->iHigh = m_nUpper;
    }
    return askLower ? m_nLower : m_nUpper;
}

// The style bit is the marquee's only record. Any marquee turns the percentage off until it is asked for
// again.
void CTextProgressCtrl::SetMarqueeMode(bool on, UINT intervalMs)
{
    m_bShowPercent = FALSE;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    if (on)
    {
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | PBS_MARQUEE);
        SetTimer(kMarqueeTimer, intervalMs);
    }
    else
    {
        KillTimer(kMarqueeTimer);
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    }
    RedrawNow();
}

// One unit per tick from the lower bound up to the marquee limit and back; the direction outlives the
// marquee.
void CTextProgressCtrl::MarqueeStep()
{
    const int pos = m_nPos;
    if (m_nMarqueeDirection > 0 && pos >= MarqueeLimit())
        m_nMarqueeDirection = -1;
    else if (m_nMarqueeDirection < 0 && pos <= m_nLower)
        m_nMarqueeDirection = 1;
    SetPosition(static_cast<int64_t>(pos) + m_nMarqueeDirection);
}

LRESULT CTextProgressCtrl::SetColour(COLORREF& member, LPARAM colour)
{
    const COLORREF previous = std::exchange(member, static_cast<COLORREF>(colour));
    RedrawNow();
    return static_cast<LRESULT>(previous);
}

void CTextProgressCtrl::RedrawNow() const
{
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CTextProgressCtrl::HasStyle(DWORD style) const
{
    return (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & style) != 0;
}
