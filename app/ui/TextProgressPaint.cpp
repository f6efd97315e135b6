// How CTextProgressCtrl paints: the frame, the bar split into its areas, and the text drawn once per
// area in that area's colour, so its colour changes exactly at the bar's edges.
#include "framework/DC.h"
#include "framework/OffscreenDC.h"
#include "ui/TextProgressCtrl.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{
// The parts of the inner rectangle: the bar, the background after it, and, for a marquee, the
// background before it. Empty when absent.
struct BarAreas
{
    RECT bar{};
    RECT after{};
    RECT before{};
};

// Spans [from, to) along the direction of growth, clipped to the inner rectangle; an area lying
// wholly outside it comes back empty.
RECT Span(const RECT& inner, bool vertical, int64_t from, int64_t to)
{
    RECT r = inner;
    const int64_t lo = vertical ? inner.top : inner.left, hi = vertical ? inner.bottom : inner.right;
    from = std::clamp(from, lo, hi);
    to = std::clamp(to, from, hi);
    (vertical ? r.top : r.left) = static_cast<LONG>(from);
    (vertical ? r.bottom : r.right) = static_cast<LONG>(to);
    return r;
}

// The edge's distance from where the bar starts; positions outside the range may put it beyond either
// end, and the clipping of Span keeps such a bar inside the frame.
int64_t Reach(int length, double fraction)
{
    return static_cast<int64_t>(std::clamp(length * fraction, -1e15, 1e15));
}

BarAreas SplitBar(const RECT& inner, double fraction, bool marquee, bool vertical, int marqueeSize)
{
    const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    const int64_t block = (static_cast<int64_t>(length) * marqueeSize + 50) / 100;
    BarAreas areas;
    if (!vertical)
    {
        const int64_t e = inner.left + Reach(length, fraction);
        if (!marquee)
        {
            areas.bar = Span(inner, false, inner.left, e);
            areas.after = Span(inner, false, e, inner.right);
            return areas;
        }
        areas.bar = Span(inner, false, e - block, e);
        areas.after = Span(inner, false, e, inner.right);
        areas.before = Span(inner, false, inner.left, e - block);
        return areas;
    }
    const int64_t e = inner.bottom - Reach(length, fraction);
    if (!marquee)
    {
        areas.bar = Span(inner, true, e, inner.bottom);
        areas.after = Span(inner, true, inner.top, e);
        return areas;
    }
    areas.bar = Span(inner, true, e, e + block);
    areas.after = Span(inner, true, inner.top, e);
    areas.before = Span(inner, true, e + block, inner.bottom);
    return areas;
}

COLORREF Resolve(COLORREF colour, int systemColour)
{
    return colour == CLR_DEFAULT ? ::GetSysColor(systemColour) : colour;
}

void FillArea(const CDC& dc, const RECT& area, COLORREF colour)
{
    if (!::IsRectEmpty(&area))
        dc.FillSolidRect(area, colour);
}

void TextInArea(const CDC& dc, const RECT& area, const RECT& inner, COLORREF colour, POINT at,
                const std::wstring& text)
{
    if (::IsRectEmpty(&area))
        return;
    SavedDC saved(dc);
    dc.IntersectClipRect(area);
    dc.SetTextColor(colour);
    dc.ExtTextOut(at.x, at.y, ETO_CLIPPED, &inner, text);
}

// Where the text starts. Halves truncate toward zero.
POINT PlaceText(const RECT& r, SIZE extent, int align, bool vertical)
{
    const int cx = extent.cx, cy = extent.cy;
    if (!vertical)
    {
        const int x = align == 0   ? r.left + 2
                      : align == 2 ? r.right - cx - 3
                                   : r.left + (r.right - cx - r.left) / 2;
        return {x, r.top + (r.bottom - cy - r.top) / 2};
    }
    // The rotated text reads upwards from its starting point.
    const int y = align == 0   ? r.bottom - 3
                  : align == 2 ? r.top + cx + 2
                               : r.top + cx + (r.bottom - cx - r.top) / 2;
    return {r.left + (r.right - cy - r.left) / 2, y};
}
} // namespace

void CTextProgressCtrl::OnPaint()
{
    CPaintDC paint(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    m_shown = Shown{true, client.right, client.bottom, m_nLower >= m_nUpper};
    if (m_nLower >= m_nUpper)
        return; // an empty range draws nothing, but the paint is still begun and ended
    COffscreenDC dc(paint);

    const COLORREF bar = Resolve(m_crBar, COLOR_HIGHLIGHT), bk = Resolve(m_crBk, COLOR_BTNFACE);
    const COLORREF text = Resolve(m_crText, COLOR_WINDOWTEXT), barText = Resolve(m_crBarText, COLOR_WINDOW);

    HFONT ownFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    HFONT font = ownFont ? ownFont : reinterpret_cast<HFONT>(::SendMessageW(GetParent(), WM_GETFONT, 0, 0));
    SelectedObject selectFont(dc.m_hDC, font);

    RECT inner{};
    GetClientRect(&inner);
    dc.DrawEdge(&inner, EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_ADJUST);

    const bool vertical = HasStyle(PBS_VERTICAL), marquee = HasStyle(PBS_MARQUEE);
    if (vertical && !m_fontVertical)
        MakeVerticalFont(font);
    m_shown.length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    m_shown.reach = Reach(m_shown.length, Fraction());
    m_shown.percent = Percent();
    const BarAreas areas = SplitBar(inner, Fraction(), marquee, vertical, m_nMarqueeSize);
    FillArea(dc, areas.before, bk);
    FillArea(dc, areas.bar, bar);
    FillArea(dc, areas.after, bk);

    std::wstring line = GetWindowText();
    if (m_bShowPercent)
        line += std::to_wstring(Percent()) + L"%";
    if (line.empty())
        return;
    std::optional<SelectedObject> rotated;
    if (vertical)
        rotated.emplace(dc.m_hDC, m_fontVertical.get());
    const POINT at = PlaceText(inner, dc.GetTextExtent(line), m_nAlign, vertical);
    dc.SetBkMode(TRANSPARENT);
    TextInArea(dc, areas.before, inner, text, at, line);
    TextInArea(dc, areas.bar, inner, barText, at, line);
    TextInArea(dc, areas.after, inner, text, at, line);
}

bool CTextProgressCtrl::ShowsTheSamePicture() const
{
    if (!m_shown.valid || HasStyle(PBS_MARQUEE))
        return false;
    RECT client{};
    GetClientRect(&client);
    if (client.right != m_shown.width || client.bottom != m_shown.height)
        return false;
    const bool empty = m_nLower >= m_nUpper;
    if (empty != m_shown.empty || (!empty && (Reach(m_shown.length, Fraction()) != m_shown.reach ||
                                              (m_bShowPercent && Percent() != m_shown.percent))))
        return false;
    // A part uncovered or invalidated meanwhile is painted at once, as any new position paints.
    return !::GetUpdateRect(m_hWnd, nullptr, FALSE);
}

// The rotated font is a copy of the control's own font; a control without one rotates its parent's,
// and failing that the system's GUI font.
void CTextProgressCtrl::MakeVerticalFont(HFONT from)
{
    LOGFONTW logFont{};
    if (!from || !::GetObjectW(from, sizeof(logFont), &logFont))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    logFont.lfEscapement = 900;
    logFont.lfOrientation = 900;
    m_fontVertical.reset(::CreateFontIndirectW(&logFont));
}
