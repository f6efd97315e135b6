/*
 * Checks COffscreenDC by painting a window through it and reading back its pixels. OffscreenWindow
 * handles WM_PAINT by wrapping the CPaintDC in a COffscreenDC and running the test's draw function
 * on it, and it skips background erasing so only the surface's output reaches the window. The
 * tests cover the colour the surface starts with: the class brush, a system colour named by the
 * class, the paint DC's background colour, or the dialog face. They also check that partial
 * repaints land in their place, in right-to-left mirrored windows too.
 */
#include "framework/OffscreenDC.h"
#include "framework/Wnd.h"
#include "tests/support/WindowPixels.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
// A window that paints through a COffscreenDC and draws what the test asks for.
class OffscreenWindow : public CWnd
{
public:
    // What to draw on each paint; when empty, only the surface's starting background shows.
    std::function<void(CDC&)> m_draw;
    // CLR_INVALID leaves the paint DC's background colour alone; any other colour is set on the
    // paint DC before the surface is made, which is the colour used when the class has no brush.
    COLORREF m_targetBkColour = CLR_INVALID;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Returning TRUE reports the erase as done, so nothing fills the window beneath the
        // surface.
        if (msg == WM_ERASEBKGND)
            return TRUE;
        if (msg != WM_PAINT)
            return CWnd::WindowProc(msg, wParam, lParam);
        CPaintDC paint(m_hWnd);
        if (m_targetBkColour != CLR_INVALID)
            paint.SetBkColor(m_targetBkColour);
        // Declared after paint, so it is destroyed first, while the paint DC is still valid.
        COffscreenDC dc(paint);
        if (m_draw)
            m_draw(dc);
        return 0;
    }
};

HWND CreateShown(LPCWSTR className, DWORD exStyle = 0)
{
    // 60 by 40 pixels at the origin, shown without activation; the column pattern below draws
    // exactly 60 columns.
    HWND hwnd = ::CreateWindowExW(exStyle, className, L"", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

// Registers a class with DefWindowProcW and the given background; a repeated registration of the
// same name fails silently, and the name is returned either way.
LPCWSTR RegisterClassWithBrush(LPCWSTR name, HBRUSH brush)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
    return name;
}
} // namespace

// Before anything is drawn, the surface shows the background of the target's window.
TEST(OffscreenDC, StartsWithTheBackgroundOfTheTargetsWindow)
{
    BrushHandle red(::CreateSolidBrush(RGB(200, 30, 30)));
    struct Row
    {
        const char* name;
        LPCWSTR className;
        COLORREF targetBk;
        COLORREF expected;
    };
    // COLOR_HIGHLIGHT + 1 in hbrBackground is the Windows convention for naming a system colour
    // instead of a brush; "#32770" is the system dialog class.
    const Row rows[] = {
        {"class brush", RegisterClassWithBrush(L"OffscreenRed", red.get()), CLR_INVALID, RGB(200, 30, 30)},
        {"system colour of the class",
         RegisterClassWithBrush(L"OffscreenSysColour", reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)),
         CLR_INVALID, ::GetSysColor(COLOR_HIGHLIGHT)},
        {"no class brush: the target's background colour", RegisterClassWithBrush(L"OffscreenNone", nullptr),
         RGB(10, 200, 10), RGB(10, 200, 10)},
        {"dialog", L"#32770", CLR_INVALID, ::GetSysColor(COLOR_BTNFACE)},
    };
    for (const Row& row : rows)
    {
        OffscreenWindow window;
        window.m_targetBkColour = row.targetBk;
        // SubclassWindow attaches the object to the already created window, so its WindowProc does
        // the painting.
        ASSERT_TRUE(window.SubclassWindow(CreateShown(row.className))) << row.name;
        const Pixels p = PaintAndRead(window.m_hWnd);
        ASSERT_FALSE(p.Empty()) << row.name;
        // Two opposite corners must both show the background, so the surface covers the whole
        // client area.
        EXPECT_EQ(p.At(0, 0), row.expected) << row.name;
        EXPECT_EQ(p.At(p.width - 1, p.height - 1), row.expected) << row.name;
        window.DestroyWindow();
    }
}

// A paint of part of the window composes only that part, and puts it back in its place.
TEST(OffscreenDC, PutsAPartialPaintInItsPlace)
{
    OffscreenWindow window;
    ASSERT_TRUE(window.SubclassWindow(CreateShown(CWnd::DefaultClassName())));
    COLORREF colour = RGB(0, 0, 255);
    window.m_draw = [&](CDC& dc)
    {
        RECT client{};
        window.GetClientRect(&client);
        dc.FillSolidRect(client, colour);
        dc.FillSolidRect({20, 10, 21, 11}, RGB(255, 255, 0)); // one marked pixel, to see where it lands
    };
    PaintAndRead(window.m_hWnd);

    colour = RGB(0, 255, 0);
    // The marked pixel at 20,10 lies inside this part; the right and bottom edges, 40 and 25, are
    // exclusive.
    const RECT part{15, 5, 40, 25};
    ::InvalidateRect(window.m_hWnd, &part, FALSE);
    ::UpdateWindow(window.m_hWnd);
    // The second paint filled everything green, but only the invalidated part reaches the window.
    // The corners 15,5 and 39,24 are green, the marked pixel is yellow again, and 14,5, 40,24 and
    // 20,25, just outside, stay blue.
    const Pixels p = ReadWindowPixels(window.m_hWnd);
    ASSERT_FALSE(p.Empty());
    EXPECT_EQ(p.At(20, 10), RGB(255, 255, 0));
    EXPECT_EQ(p.At(15, 5), RGB(0, 255, 0));
    EXPECT_EQ(p.At(39, 24), RGB(0, 255, 0));
    EXPECT_EQ(p.At(14, 5), RGB(0, 0, 255));
    EXPECT_EQ(p.At(40, 24), RGB(0, 0, 255));
    EXPECT_EQ(p.At(20, 25), RGB(0, 0, 255));
    window.DestroyWindow();
}

// Repainting part of a window through the surface puts back exactly what a whole paint drew there, in a
// mirrored window too: a column pattern shows any shift.
TEST(OffscreenDC, APartialRepaintMatchesTheWholePaint)
{
    // Runs once plain and once with WS_EX_LAYOUTRTL, where the window's horizontal coordinates are
    // mirrored.
    for (DWORD exStyle : {0ul, static_cast<unsigned long>(WS_EX_LAYOUTRTL)})
    {
        OffscreenWindow window;
        ASSERT_TRUE(window.SubclassWindow(CreateShown(CWnd::DefaultClassName(), exStyle)));
        window.m_draw = [&](CDC& dc)
        {
            for (int x = 0; x < 60; ++x)
                dc.FillSolidRect({x, 0, x + 1, 40}, RGB(x * 4, 255 - x * 4, x % 2 ? 0 : 255));
            dc.SetBkMode(TRANSPARENT);
            dc.ExtTextOut(5, 5, 0, nullptr, L"Ab");
        };
        const Pixels whole = PaintAndRead(window.m_hWnd);
        ASSERT_FALSE(whole.Empty());
        // Parts in the middle, at the left edge and at the right edge of the 60-pixel width.
        for (RECT part : {RECT{15, 5, 40, 25}, RECT{0, 0, 7, 40}, RECT{50, 0, 60, 40}})
        {
            ::InvalidateRect(window.m_hWnd, &part, FALSE);
            ::UpdateWindow(window.m_hWnd);
            // Every pixel of the window must match the whole paint, not only those in the part.
            EXPECT_EQ(ReadWindowPixels(window.m_hWnd).rgb, whole.rgb) << exStyle << " " << part.left;
        }
        window.DestroyWindow();
    }
}
