#include "tests/support/WindowPixels.h"
#include "tests/ui/ProgressWindow.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
const COLORREF kBar = RGB(51, 153, 254);
const COLORREF kBk = RGB(250, 240, 200);
const COLORREF kText = RGB(200, 0, 0);
const COLORREF kBarText = RGB(0, 100, 0);
const COLORREF kSentinel = RGB(255, 0, 255);

// Text without smoothing, so every text pixel has exactly one of the two text colours.
FontHandle MakeFont()
{
    return FontHandle(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                    DEFAULT_PITCH, L"Tahoma"));
}

// The rectangle inside the frame, as the platform's edge drawing leaves it.
RECT Inner(int width, int height)
{
    RECT r{0, 0, width, height};
    MemoryDc dc(::CreateCompatibleDC(nullptr));
    ::DrawEdge(dc.get(), &r, EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_ADJUST);
    return r;
}

struct Bar : ProgressWindow
{
    explicit Bar(DWORD style = 0, DWORD parentExStyle = 0, int width = kWidth, int height = kHeight)
        : ProgressWindow(style, parentExStyle, width, height)
    {
        Send(WM_SETFONT, reinterpret_cast<WPARAM>(font.get()));
        Send(PBM_SETBARCOLOR, 0, kBar);
        Send(PBM_SETBKCOLOR, 0, kBk);
        Send(PBX_SETTEXTCOLOR, 0, kText);
        Send(PBX_SETBARTEXTCOLOR, 0, kBarText);
    }
    Pixels Paint() const { return PaintAndRead(m_bar.m_hWnd); }
    FontHandle font = MakeFont();
};

// Which pixels are text, whatever their colour.
std::vector<bool> TextMask(const Pixels& p)
{
    std::vector<bool> mask;
    for (COLORREF c : p.rgb)
        mask.push_back(c == kText || c == kBarText);
    return mask;
}

// The text as the bar should draw it: the given line at (x, y), clipped to the inner rectangle.
std::vector<bool> ExpectedMask(HFONT font, const std::wstring& line, POINT at, const RECT& inner, int width,
                               int height)
{
    HDC dc = ::GetDC(nullptr);
    BitmapHandle bitmap(::CreateCompatibleBitmap(dc, width, height));
    MemoryDc memory(::CreateCompatibleDC(dc));
    HGDIOBJ oldBitmap = ::SelectObject(memory.get(), bitmap.get());
    HGDIOBJ oldFont = ::SelectObject(memory.get(), font);
    RECT all{0, 0, width, height};
    ::FillRect(memory.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(memory.get(), TRANSPARENT);
    ::SetTextColor(memory.get(), kText);
    ::ExtTextOutW(memory.get(), at.x, at.y, ETO_CLIPPED, &inner, line.c_str(), static_cast<UINT>(line.size()),
                  nullptr);
    const Pixels drawn = ReadPixels(memory.get(), 0, 0, width, height);
    ::SelectObject(memory.get(), oldFont);
    ::SelectObject(memory.get(), oldBitmap);
    ::ReleaseDC(nullptr, dc);
    return TextMask(drawn);
}

SIZE Extent(HFONT font, const std::wstring& line)
{
    MemoryDc dc(::CreateCompatibleDC(nullptr));
    HGDIOBJ old = ::SelectObject(dc.get(), font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc.get(), line.c_str(), static_cast<int>(line.size()), &size);
    ::SelectObject(dc.get(), old);
    return size;
}

// The smallest rectangle around the set pixels of a mask, cut out as rows of 0 and 1.
std::vector<std::string> Crop(const std::vector<bool>& mask, int width, int height)
{
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[static_cast<size_t>(y) * width + x])
            {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    std::vector<std::string> rows;
    for (int y = y0; y <= y1; ++y)
    {
        std::string row;
        for (int x = x0; x <= x1; ++x)
            row += mask[static_cast<size_t>(y) * width + x] ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}
} // namespace

// The bar covers the share of the inner rectangle that the position takes of the range, truncated; a
// marquee shows its block of 20 % ending there. Rows give the bar's pixels as [from, to) along the bar.
TEST(TextProgressPaint, BarEndsWhereThePositionFallsInTheRange)
{
    struct Row
    {
        const char* name;
        int lower, upper, pos;
        int from, to;
        DWORD style = 0;
        bool rangeAfterPos = false;
    };
    const Row rows[] = {
        {"half", 0, 100, 50, 0, 150},
        {"a third, truncated", 0, 3, 1, 0, 100},
        {"negative lower bound", -100, 100, 0, 0, 150},
        {"range above 65535", 0, 200000, 100000, 0, 150},
        {"range of 65536", 0, 65536, 16384, 0, 75},
        {"empty bar", 0, 100, 0, 0, 0},
        {"full bar", 0, 100, 100, 0, 300},
        {"a position above a narrowed range stays inside the frame", 0, 10, 100, 0, 300, 0, true},
        {"a position below a raised range shows no bar", 50, 100, 0, 0, 0, 0, true},
        {"vertical, from the bottom", 0, 100, 25, 0, 25, PBS_VERTICAL},
        {"marquee at the lower bound is out of sight", 0, 100, 0, 0, 0, PBS_MARQUEE},
        {"marquee block enters", 0, 100, 10, 0, 30, PBS_MARQUEE},
        {"marquee block in the middle", 0, 100, 50, 90, 150, PBS_MARQUEE},
        {"marquee block leaves", 0, 100, 110, 270, 300, PBS_MARQUEE},
    };
    for (const Row& row : rows)
    {
        const bool vertical = row.style & PBS_VERTICAL;
        const int width = vertical ? ProgressWindow::kHeight : ProgressWindow::kWidth;
        const int height = vertical ? 104 : ProgressWindow::kHeight;
        Bar bar(vertical ? PBS_VERTICAL : 0, 0, width, height);
        bar.Send(PBX_SHOWPERCENT, FALSE);
        if (row.style & PBS_MARQUEE)
            bar.Send(PBM_SETMARQUEE, TRUE, 100000);
        if (!row.rangeAfterPos)
            bar.Send(PBM_SETRANGE32, static_cast<WPARAM>(row.lower), row.upper);
        bar.Send(PBM_SETPOS, static_cast<WPARAM>(row.pos));
        if (row.rangeAfterPos)
            bar.Send(PBM_SETRANGE32, static_cast<WPARAM>(row.lower), row.upper);

        const Pixels p = bar.Paint();
        ASSERT_FALSE(p.Empty()) << row.name;
        const RECT inner = Inner(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool inside = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
                const int along = vertical ? inner.bottom - 1 - y : x - inner.left;
                const COLORREF want = !inside ? p.At(x, y) : along >= row.from && along < row.to ? kBar : kBk;
                if (!inside)
                    EXPECT_TRUE(want != kBar && want != kBk) << row.name << " frame at " << x << "," << y;
                else if (p.At(x, y) != want)
                {
                    ADD_FAILURE() << row.name << ": pixel " << x << "," << y << " is " << std::hex
                                  << p.At(x, y);
                    break;
                }
            }
    }
}

// Over the bar the text has the bar-text colour, elsewhere the text colour, changing exactly at the
// bar's edges; nothing else than the four colours is drawn inside the frame.
TEST(TextProgressPaint, TextChangesColourExactlyAtTheBarsEdges)
{
    struct Row
    {
        const char* name;
        int pos;
        int from, to; // the bar's pixels, from the inner rectangle's left
        bool marquee;
    };
    const Row rows[] = {
        {"normal", 50, 0, 150, false},
        {"marquee", 50, 90, 150, true},
    };
    for (const Row& row : rows)
    {
        Bar bar;
        ::SetWindowTextW(bar.m_bar.m_hWnd, L"Lock Down ");
        if (row.marquee)
        {
            bar.Send(PBM_SETMARQUEE, TRUE, 100000);
            bar.Send(PBX_SHOWPERCENT, TRUE);
        }
        bar.Send(PBM_SETPOS, static_cast<WPARAM>(row.pos));
        const Pixels p = bar.Paint();
        ASSERT_FALSE(p.Empty());
        const RECT inner = Inner(p.width, p.height);
        int barText = 0, text = 0;
        for (int y = inner.top; y < inner.bottom; ++y)
            for (int x = inner.left; x < inner.right; ++x)
            {
                const COLORREF c = p.At(x, y);
                const bool overBar = x - inner.left >= row.from && x - inner.left < row.to;
                barText += c == kBarText;
                text += c == kText;
                if (c == kBarText || c == kText)
                    EXPECT_EQ(c == kBarText, overBar) << row.name << " at " << x << "," << y;
                else
                    EXPECT_EQ(c, overBar ? kBar : kBk) << row.name << " at " << x << "," << y;
            }
        EXPECT_GT(barText, 20) << row.name;
        EXPECT_GT(text, 20) << row.name;
    }
}

// The line is the window text followed by the percentage, f x 100 + 0.5 truncated, placed by the
// alignment; the percentage stays off after a marquee until it is asked for again.
TEST(TextProgressPaint, TextIsTheWindowTextAndTheRoundedPercentage)
{
    struct Row
    {
        const char* name;
        const wchar_t* windowText;
        int upper, pos, align;
        bool marqueeOnOff;
        const wchar_t* line;
    };
    const Row rows[] = {
        {"0.375 rounds up", L"", 8, 3, 1, false, L"38%"},
        {"a command name and its percentage", L"Lock Down ", 100, 37, 1, false, L"Lock Down 37%"},
        {"at the start", L"Lock Down ", 8, 3, 0, false, L"Lock Down 38%"},
        {"at the end", L"Force Unlock ", 100, 100, 2, false, L"Force Unlock 100%"},
        {"after a marquee", L"Lock Down ", 100, 37, 1, true, L"Lock Down "},
    };
    for (const Row& row : rows)
    {
        Bar bar;
        ::SetWindowTextW(bar.m_bar.m_hWnd, row.windowText);
        if (row.marqueeOnOff)
        {
            bar.Send(PBM_SETMARQUEE, TRUE, 100000);
            bar.Send(PBM_SETMARQUEE, FALSE);
        }
        bar.Send(PBX_SETTEXTALIGN, static_cast<WPARAM>(row.align));
        bar.Send(PBM_SETRANGE32, 0, row.upper);
        bar.Send(PBM_SETPOS, static_cast<WPARAM>(row.pos));
        const Pixels p = bar.Paint();
        ASSERT_FALSE(p.Empty());

        const RECT r = Inner(p.width, p.height);
        const SIZE extent = Extent(bar.font.get(), row.line);
        const int x = row.align == 0   ? r.left + 2
                      : row.align == 2 ? r.right - extent.cx - 3
                                       : r.left + (r.right - extent.cx - r.left) / 2;
        const POINT at{x, r.top + (r.bottom - extent.cy - r.top) / 2};
        EXPECT_EQ(TextMask(p), ExpectedMask(bar.font.get(), row.line, at, r, p.width, p.height)) << row.name;
    }
}

// A vertical bar draws its text with a rotated copy of its font, reading upwards, and changes the
// text's colour where the bar ends.
TEST(TextProgressPaint, VerticalTextReadsUpwardsAndChangesColourAtTheEdge)
{
    Bar bar(PBS_VERTICAL, 0, ProgressWindow::kHeight, 124);
    bar.Send(PBM_SETPOS, 50);
    const Pixels p = bar.Paint();
    ASSERT_FALSE(p.Empty());
    const RECT inner = Inner(p.width, p.height);
    const int edge = inner.bottom - (inner.bottom - inner.top) / 2;
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left; x < inner.right; ++x)
            if (p.At(x, y) == kText || p.At(x, y) == kBarText)
            {
                EXPECT_EQ(p.At(x, y) == kBarText, y >= edge) << x << "," << y;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, x0);
    EXPECT_GT(y1 - y0, 2 * (x1 - x0)) << "the text runs along the bar";
    EXPECT_LT(y0, edge);
    EXPECT_GE(y1, edge);
}

TEST(TextProgressPaint, EmptyRangeDrawsNothingButEndsItsPaint)
{
    for (int upper : {50, 40})
    {
        Bar bar;
        bar.Send(PBM_SETRANGE32, 50, upper);
        HDC dc = ::GetDC(bar.m_bar.m_hWnd);
        BrushHandle sentinel(::CreateSolidBrush(kSentinel));
        RECT all{0, 0, ProgressWindow::kWidth, ProgressWindow::kHeight};
        ::FillRect(dc, &all, sentinel.get());
        ::ReleaseDC(bar.m_bar.m_hWnd, dc);

        const Pixels p = bar.Paint();
        ASSERT_FALSE(p.Empty());
        EXPECT_TRUE(std::all_of(p.rgb.begin(), p.rgb.end(), [](COLORREF c) { return c == kSentinel; }))
            << upper;
        EXPECT_FALSE(::GetUpdateRect(bar.m_bar.m_hWnd, nullptr, FALSE)) << upper;
    }
}

// A new range shows at the next paint; a new position is on the screen when its message returns.
TEST(TextProgressPaint, RangeWaitsForTheNextPaintWhilePositionPaintsAtOnce)
{
    Bar bar;
    bar.Send(PBX_SHOWPERCENT, FALSE);
    bar.Paint();
    HDC dc = ::GetDC(bar.m_bar.m_hWnd);
    BrushHandle sentinel(::CreateSolidBrush(kSentinel));
    RECT all{0, 0, ProgressWindow::kWidth, ProgressWindow::kHeight};
    ::FillRect(dc, &all, sentinel.get());
    ::ReleaseDC(bar.m_bar.m_hWnd, dc);
    const RECT inner = Inner(ProgressWindow::kWidth, ProgressWindow::kHeight);
    const int y = (inner.top + inner.bottom) / 2;

    bar.Send(PBM_SETRANGE32, 0, 50);
    EXPECT_EQ(ReadWindowPixels(bar.m_bar.m_hWnd).At(inner.left, y), kSentinel);

    bar.Send(PBM_SETPOS, 25);
    const Pixels p = ReadWindowPixels(bar.m_bar.m_hWnd);
    EXPECT_EQ(p.At(inner.left + 149, y), kBar);
    EXPECT_EQ(p.At(inner.left + 150, y), kBk);
}

// A lock-down moves the position once per door while the picture changes far less often. Whatever a
// new position skips, it leaves the screen as a paint would: a new text shows with a position that
// does not move the bar, and a part that waits for its paint is painted at once.
TEST(TextProgressPaint, APositionAlwaysLeavesTheScreenAsAPaintWould)
{
    Bar bar;
    bar.Send(PBM_SETRANGE32, 0, 100000);
    ::SetWindowTextW(bar.m_bar.m_hWnd, L"Lock Down ");
    bar.Send(PBM_SETPOS, 0);
    const Pixels lockDown = ReadWindowPixels(bar.m_bar.m_hWnd);
    bar.Send(PBM_SETPOS, 1); // the same bar and percentage
    EXPECT_EQ(ReadWindowPixels(bar.m_bar.m_hWnd).rgb, lockDown.rgb);

    ::SetWindowTextW(bar.m_bar.m_hWnd, L"Force Unlock ");
    bar.Send(PBM_SETPOS, 0);
    const Pixels forceUnlock = ReadWindowPixels(bar.m_bar.m_hWnd);
    EXPECT_NE(TextMask(forceUnlock), TextMask(lockDown));
    EXPECT_EQ(forceUnlock.rgb, bar.Paint().rgb);

    HDC dc = ::GetDC(bar.m_bar.m_hWnd);
    BrushHandle sentinel(::CreateSolidBrush(kSentinel));
    RECT all{0, 0, ProgressWindow::kWidth, ProgressWindow::kHeight};
    ::FillRect(dc, &all, sentinel.get());
    ::ReleaseDC(bar.m_bar.m_hWnd, dc);
    ::InvalidateRect(bar.m_bar.m_hWnd, nullptr, FALSE); // as when the bar is uncovered
    bar.Send(PBM_SETPOS, 2);
    EXPECT_EQ(ReadWindowPixels(bar.m_bar.m_hWnd).rgb, forceUnlock.rgb);
}

// In a right-to-left window the bar grows from the right, as the whole window is mirrored, but the
// text reads as it does left to right. (Where the platform puts a mirrored column may differ by one
// pixel, so the bar is found rather than expected at a fixed column.)
TEST(TextProgressPaint, RightToLeftMirrorsTheBarButNotTheText)
{
    Bar bar(0, WS_EX_LAYOUTRTL);
    ASSERT_TRUE(::GetWindowLongW(bar.m_bar.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    ::SetWindowTextW(bar.m_bar.m_hWnd, L"Lock Down ");
    bar.Send(PBM_SETPOS, 25);
    const Pixels p = bar.Paint();
    ASSERT_FALSE(p.Empty());
    const RECT inner = Inner(p.width, p.height);

    const int y = inner.top + 1; // above the text
    int from = p.width, to = 0;
    for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) == kBar)
            from = std::min(from, x), to = std::max(to, x + 1);
    EXPECT_EQ(to - from, 75);
    EXPECT_GE(to, p.width - inner.left - 1);
    EXPECT_LE(to, p.width - inner.left);
    for (int yy = inner.top; yy < inner.bottom; ++yy)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, yy) == kBarText || p.At(x, yy) == kText)
                EXPECT_EQ(p.At(x, yy) == kBarText, x >= from && x < to) << x << "," << yy;

    const std::wstring line = L"Lock Down 25%";
    const std::vector<std::string> upright =
        Crop(ExpectedMask(bar.font.get(), line, {inner.left + 2, inner.top}, inner, p.width, p.height),
             p.width, p.height);
    std::vector<std::string> mirrored = upright;
    for (std::string& row : mirrored)
        std::reverse(row.begin(), row.end());
    ASSERT_NE(upright, mirrored);
    EXPECT_EQ(Crop(TextMask(p), p.width, p.height), upright);
}
