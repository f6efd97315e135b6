// The main dialog created for real from its template, with the fake control: its children, the
// layout pass, the size limits, the filter menu, the mouse and hiding.
#include "framework/DC.h"
#include "res/resource.h"
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/WindowPixels.h"
#include "text/StringTable.h"

#include <algorithm>

namespace
{
// Fixture helpers that read the created dialog in pixels: children by id, their rectangles in the
// dialog's client coordinates, template rectangles converted from dialog units, and text measured
// the way the layout measures captions.
struct MainDialog : MainDialogFixture
{
    CStringTable table; // English, from beside the test

    // GetDlgItem gives null for an id with no child, so the tests assert on the handle before
    // using it.
    HWND Item(int id) const { return dlg->GetDlgItem(id); }

    // A child's rectangle in the dialog's client coordinates.
    RECT ChildRect(int id) const
    {
        // Zeroed so a failed GetWindowRect yields an empty rectangle; the RECT is then passed to
        // MapWindowPoints as its two corner POINTs, turning both from screen into client
        // coordinates.
        RECT r{};
        ::GetWindowRect(Item(id), &r);
        ::MapWindowPoints(nullptr, dlg->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // A rectangle of the template in pixels.
    RECT Template(int x, int y, int cx, int cy) const
    {
        // The values are dialog units; MapDialogRect scales them by the dialog font's base units,
        // so expectations follow the font rather than fixed pixels.
        RECT r{x, y, x + cx, y + cy};
        ::MapDialogRect(dlg->m_hWnd, &r);
        return r;
    }

    // The extent of a text in the caption's font.
    SIZE Extent(HWND caption, const std::wstring& text) const
    {
        // The caption's own font is selected into its DC before measuring, and the old object is
        // put back before the DC is released.
        HDC dc = ::GetDC(caption);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(caption, WM_GETFONT, 0, 0)));
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(caption, dc);
        return size;
    }

    // The rectangle a caption gets under a button for its text.
    RECT CaptionUnder(const RECT& button, int captionId, const std::wstring& text) const
    {
        // Repeats the caption rule: spaces count as underscores when measured, the caption is
        // centred on the button's midpoint 5 pixels below it, and its width is rounded down to
        // even. Example: a button from 300 to 370 with a 51-pixel text gives left 335 - 25 = 310
        // and right 310 + 50 = 360.
        std::wstring measured = text;
        std::replace(measured.begin(), measured.end(), L' ', L'_');
        const SIZE ext = Extent(Item(captionId), measured);
        const int left = (button.left + button.right) / 2 - ext.cx / 2;
        return RECT{left, button.bottom + 5, left + 2 * (ext.cx / 2), button.bottom + 5 + ext.cy};
    }

    // Shows without changing size, takes the foreground, then pumps for 50 ms so activation and
    // paint messages are handled before the test reads the screen.
    void Show() const
    {
        ::SetWindowPos(dlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        ::SetForegroundWindow(dlg->m_hWnd);
        PumpFor(50);
    }

    // Sets the outer window size only; the dialog's WM_GETMINMAXINFO answer still clamps the
    // result.
    void Resize(int cx, int cy) const
    {
        ::SetWindowPos(dlg->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

// A 64-character buffer is enough for the short class names compared here; a longer name would be
// cut off.
std::wstring Class(HWND hwnd)
{
    wchar_t name[64]{};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected)
{
    // Returns an AssertionResult so a failure prints both rectangles' corners instead of only
    // false.
    if (EqualRect(&actual, &expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.left << "," << actual.top << ")-(" << actual.right << "," << actual.bottom
           << ") instead of (" << expected.left << "," << expected.top << ")-(" << expected.right << ","
           << expected.bottom << ")";
}

// A bitmap's pixels, as 32-bit values.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int& width, int& height)
{
    // Reads the bitmap as a 32-bit BI_RGB DIB with a negative height, so rows come top-down and
    // pixel 0 is the top-left. Each value holds blue in the low byte and red in bits 16 to 23,
    // which is why tests build expected values with RGB(blue, green, red). The top byte is masked
    // off so it never takes part in a comparison.
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // The size_t cast keeps width times height from being multiplied as int.
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    for (DWORD& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Records where the open menu stands and ends it once it is seen, or after 5 s in any case, so a test
// cannot hang in the menu's loop.
RECT s_menu;
// Counts timer calls while no menu is seen; at the 50 ms interval used below, 100 ticks make the 5
// s limit.
int s_menuTicks;
// The timer procedure runs inside the menu's modal loop; EndMenu makes that loop return, so the
// WM_COMMAND that opened the menu comes back to the test.
void CALLBACK CatchMenu(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    const bool shown = menu && ::IsWindowVisible(menu);
    if (shown)
        ::GetWindowRect(menu, &s_menu);
    // A visible menu is recorded and ended on the same tick; otherwise the menu is ended only once
    // the tick limit is passed.
    if (shown || ++s_menuTicks > 100)
        ::EndMenu();
}

// Loads the bitmap at its own size from the executable's resources and returns its pixels in
// BitmapPixels' layout; the size is not needed by callers.
std::vector<DWORD> ResourcePixels(UINT id)
{
    BitmapHandle bitmap(static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    int width = 0, height = 0;
    return BitmapPixels(bitmap.get(), width, height);
}
} // namespace

// Checks each child's class and style, which members are bound to which controls, the frame,
// caption, icon, system menu, tooltips and icon sizes.
TEST_F(MainDialog, HasEveryChildWithItsStyleAndBinding)
{
    const struct
    {
        int id;
        const wchar_t* className;
        DWORD style;
        // Zero for the statics, the bar and the tree, so only their required style bits are
        // checked.
        DWORD typeMask; // the button type bits compared exactly
    } children[] = {
        {IDC_LOCK_DOWN, L"Button", BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, BS_TYPEMASK},
        {IDC_FORCE_UNLOCK, L"Button", BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, BS_TYPEMASK},
        {IDC_FILTER, L"Button", BS_CHECKBOX | BS_PUSHLIKE | BS_ICON | WS_TABSTOP, BS_TYPEMASK},
        {IDC_ADD_HOST, L"Button", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, BS_TYPEMASK},
        {IDC_LOCK_DOWN_CAPTION, L"Static", 0, 0},
        {IDC_FORCE_UNLOCK_CAPTION, L"Static", 0, 0},
        {IDC_FILTER_CAPTION, L"Static", 0, 0},
        {IDC_ADD_HOST_CAPTION, L"Static", 0, 0},
        {IDC_PROGRESS, L"msctls_progress32", WS_VISIBLE, 0},
        // The tree shows its scroll bars only when it needs them.
        {IDC_DOOR_TREE, L"SysTreeView32",
         WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0},
    };
    for (const auto& c : children)
    {
        // Asserting stops the iteration before a null handle is queried.
        HWND child = Item(c.id);
        ASSERT_NE(child, nullptr) << c.id;
        EXPECT_EQ(Class(child), c.className) << c.id;
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
        // Each listed bit must be set and extra bits are allowed.
        EXPECT_EQ(style & c.style, c.style) << c.id;
        // The button type is a value field, not flags: BS_PUSHBUTTON is 0, so the check above
        // would pass for any type, and only this exact compare of the masked bits tells the types
        // apart.
        EXPECT_EQ(style & c.typeMask, c.style & c.typeMask) << c.id;
    }
    // The objects that answer for their controls.
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_LOCK_DOWN)), &dlg->m_btnLockDown);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_FORCE_UNLOCK)), &dlg->m_btnForceUnlock);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_PROGRESS)), &dlg->m_progress);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_FILTER)), &dlg->m_btnFilter);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_FILTER_CAPTION)), &dlg->m_lblFilter);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_DOOR_TREE)), &dlg->m_tree);

    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dlg->m_hWnd, GWL_STYLE));
    const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
    EXPECT_EQ(style & frame, frame);
    EXPECT_FALSE(dlg->IsWindowVisible()) << "created hidden";
    EXPECT_EQ(dlg->GetWindowText(), L"Kestrane");
    EXPECT_NE(dlg->m_hIcon, nullptr);
    // The same icon handle answers for big, small and drag requests.
    EXPECT_EQ(dlg->SendMessage(WM_GETICON, ICON_BIG), reinterpret_cast<LRESULT>(dlg->m_hIcon));
    EXPECT_EQ(dlg->SendMessage(WM_GETICON, ICON_SMALL), reinterpret_cast<LRESULT>(dlg->m_hIcon));
    EXPECT_EQ(dlg->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg->m_hIcon));

    // The system menu ends with a separator and the about item.
    HMENU system = ::GetSystemMenu(dlg->m_hWnd, FALSE);
    const int items = ::GetMenuItemCount(system);
    // At least two items are needed, since the last two positions are read.
    ASSERT_GE(items, 2);
    EXPECT_EQ(::GetMenuItemID(system, items - 1), CVOZadoraTestDlg::kAboutCommand);
    EXPECT_EQ(::GetMenuState(system, static_cast<UINT>(items - 2), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    wchar_t about[64]{};
    ::GetMenuStringW(system, CVOZadoraTestDlg::kAboutCommand, about, 64, MF_BYCOMMAND);
    EXPECT_STREQ(about, L"About Kestrane...");

    // Tooltips for the four buttons.
    EXPECT_EQ(dlg->m_toolTip.GetToolCount(), 4);
    EXPECT_EQ(dlg->m_toolTip.GetText(Item(IDC_LOCK_DOWN)), L"Lock Down");
    EXPECT_EQ(dlg->m_toolTip.GetText(Item(IDC_FORCE_UNLOCK)), L"Force Unlock");
    EXPECT_EQ(dlg->m_toolTip.GetText(Item(IDC_ADD_HOST)), L"Add Host");
    EXPECT_EQ(dlg->m_toolTip.GetText(Item(IDC_FILTER)), L"Filter");

    // The icon buttons show 48-pixel icons.
    for (int id : {IDC_ADD_HOST, IDC_FILTER})
    {
        // GetIconInfo hands back bitmaps that the caller owns, so both are deleted after the width
        // is read.
        auto icon = reinterpret_cast<HICON>(::SendMessageW(Item(id), BM_GETIMAGE, IMAGE_ICON, 0));
        ICONINFO info{};
        ASSERT_TRUE(icon && ::GetIconInfo(icon, &info)) << id;
        BITMAP colour{};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, 48) << id;
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }
}

TEST_F(MainDialog, BitmapButtonsShowTheirFourLooksInTheirOrder)
{
    const struct
    {
        CBitmapButton* button;
        UINT normal, pressed, focused, disabled;
    } buttons[] = {
        {&dlg->m_btnLockDown, IDB_LOCK_DOWN, IDB_LOCK_DOWN_PRESSED, IDB_LOCK_DOWN_FOCUSED,
         IDB_LOCK_DOWN_DISABLED},
        {&dlg->m_btnForceUnlock, IDB_FORCE_UNLOCK, IDB_FORCE_UNLOCK_PRESSED, IDB_FORCE_UNLOCK_FOCUSED,
         IDB_FORCE_UNLOCK_DISABLED},
    };
    // The two resource ids are held at these numeric values, so renumbering the resources fails
    // here.
    EXPECT_EQ(IDB_LOCK_DOWN_PRESSED, 146);
    EXPECT_EQ(IDB_FORCE_UNLOCK_FOCUSED, 148);
    for (const auto& b : buttons)
    {
        // Selected wins over focused: the selected-and-focused state must give the pressed bitmap,
        // not the focused one.
        const struct
        {
            UINT state, bitmap;
        } looks[] = {{0, b.normal},
                     {ODS_SELECTED, b.pressed},
                     {ODS_SELECTED | ODS_FOCUS, b.pressed},
                     {ODS_FOCUS, b.focused},
                     {ODS_DISABLED, b.disabled}};
        for (const auto& look : looks)
        {
            int width = 0, height = 0;
            // Compared pixel for pixel with the resource, so the right bitmap for each state is
            // proved, not just its size.
            EXPECT_EQ(BitmapPixels(b.button->BitmapFor(look.state), width, height),
                      ResourcePixels(look.bitmap))
                << look.bitmap;
        }
        RECT r{};
        b.button->GetWindowRect(&r);
        // Both bitmap buttons take 162 x 70 pixels.
        EXPECT_EQ(Width(r), 162);
        EXPECT_EQ(Height(r), 70);
    }

    // Drawn on the screen through the parent's owner-draw request.
    Show();
    // Focus is moved to the tree so neither bitmap button paints its focused look.
    dlg->m_tree.SetFocus();
    // Turns the DIB layout into COLORREF order for PaintAndRead's values; 0x00FF0000 read from the
    // bitmap (red) becomes RGB(255, 0, 0).
    auto pixelsOf = [](UINT id)
    {
        std::vector<DWORD> rgb = ResourcePixels(id);
        std::vector<COLORREF> out;
        for (DWORD p : rgb)
            out.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        return out;
    };
    EXPECT_EQ(PaintAndRead(Item(IDC_LOCK_DOWN)).rgb, pixelsOf(IDB_LOCK_DOWN));
    // Disabling the button repaints it with ODS_DISABLED, which must draw the disabled bitmap.
    dlg->m_btnForceUnlock.EnableWindow(FALSE);
    EXPECT_EQ(PaintAndRead(Item(IDC_FORCE_UNLOCK)).rgb, pixelsOf(IDB_FORCE_UNLOCK_DISABLED));
}

TEST_F(MainDialog, LayoutPutsTheButtonsInOneRowTheCaptionsUnderThemAndTheTreeAboveTheBar)
{
    // The layout is checked as created, then after a resize that keeps the held width and adds 123
    // pixels of height.
    for (bool resized : {false, true})
    {
        RECT window{};
        dlg->GetWindowRect(&window);
        if (resized)
            Resize(CVOZadoraTestDlg::kTrackWidth, Height(window) + 123);
        RECT client{};
        dlg->GetClientRect(&client);

        const RECT b1 = ChildRect(IDC_LOCK_DOWN);
        const RECT b2 = ChildRect(IDC_FORCE_UNLOCK);
        // The bitmap buttons keep the template's top-left corner but take a fixed 162 x 70 pixel
        // size instead of the template's 82 x 38 units.
        const RECT t1 = Template(6, 7, 82, 38), t2 = Template(116, 7, 82, 38);
        EXPECT_TRUE(SameRect(b1, {t1.left, t1.top, t1.left + 162, t1.top + 70})) << resized;
        EXPECT_TRUE(SameRect(b2, {t2.left, t2.top, t2.left + 162, t2.top + 70})) << resized;
        const RECT f = ChildRect(IDC_FILTER);
        // The filter button sits 5 pixels right of the force-unlock button and the add-host button
        // 2 pixels right of the filter; both are 70 x 70 on the same top.
        EXPECT_TRUE(SameRect(f, {b2.right + 5, b2.top, b2.right + 75, b2.top + 70})) << resized;
        const RECT a = ChildRect(IDC_ADD_HOST);
        EXPECT_TRUE(SameRect(a, {f.right + 2, f.top, f.right + 72, f.top + 70})) << resized;

        EXPECT_TRUE(SameRect(ChildRect(IDC_LOCK_DOWN_CAPTION),
                             CaptionUnder(b1, IDC_LOCK_DOWN_CAPTION, L"Lock Down")));
        EXPECT_TRUE(SameRect(ChildRect(IDC_FORCE_UNLOCK_CAPTION),
                             CaptionUnder(b2, IDC_FORCE_UNLOCK_CAPTION, L"Force Unlock")));
        EXPECT_TRUE(SameRect(ChildRect(IDC_FILTER_CAPTION), CaptionUnder(f, IDC_FILTER_CAPTION, L"Filter")));
        const RECT l = ChildRect(IDC_ADD_HOST_CAPTION);
        EXPECT_TRUE(SameRect(l, CaptionUnder(a, IDC_ADD_HOST_CAPTION, L"Add Host")));
        // Eight characters, the length of "Add Host".
        EXPECT_EQ(::GetWindowTextLengthW(Item(IDC_ADD_HOST_CAPTION)), 8);

        // The bar at the bottom edge keeps the template's height; the tree fills the room above it.
        const RECT bar = ChildRect(IDC_PROGRESS);
        const RECT tree = ChildRect(IDC_DOOR_TREE);
        // The bar keeps 10-pixel margins on the left, right and bottom, with the pixel height of
        // 21 template units.
        EXPECT_TRUE(SameRect(bar, {10, client.bottom - 10 - Height(Template(0, 0, 1, 21)), client.right - 10,
                                   client.bottom - 10}))
            << resized;
        // The tree's top follows caption 1022 as centred before it takes its text's size: the
        // template's height at the first pass, the size of the pass before since.
        const int captionHeight = resized ? Height(l) : Height(Template(0, 0, 1, 8));
        // Tree top is the add-host button's bottom plus 5, the caption height and 20; its bottom
        // stays 10 pixels above the bar.
        EXPECT_TRUE(SameRect(tree, {10, a.bottom + 5 + captionHeight + 20, client.right - 10, bar.top - 10}))
            << resized;
        EXPECT_EQ(dlg->m_progress.SendMessage(PBM_GETBARCOLOR), static_cast<LRESULT>(RGB(51, 153, 254)));
    }
}

TEST_F(MainDialog, ACaptionIsMeasuredWithUnderscoresForSpacesAndAnOddWidthLosesOnePixel)
{
    HWND caption = Item(IDC_ADD_HOST_CAPTION);
    const RECT button = ChildRect(IDC_ADD_HOST);
    bool sawOdd = false;
    // Narrow and wide letters, single and double spaces, so at least one text measures to an odd
    // width, as sawOdd confirms.
    for (const wchar_t* text : {L"i", L"ii", L"iii", L"W", L"WW", L"Wi", L"a b", L"a  b", L"Add Host"})
    {
        std::wstring measured = text;
        std::replace(measured.begin(), measured.end(), L' ', L'_');
        const int width = Extent(caption, measured).cx;
        sawOdd |= width % 2 == 1;
        dlg->PlaceCaption(Item(IDC_ADD_HOST), caption, text);
        const RECT r = ChildRect(IDC_ADD_HOST_CAPTION);
        // An odd width loses a pixel: 7 becomes 6, since the width is 2 * (7 / 2).
        EXPECT_EQ(Width(r), width - width % 2) << text;
        EXPECT_EQ(r.left, (button.left + button.right) / 2 - width / 2) << text;
        EXPECT_EQ(r.top, button.bottom + 5) << text;
        wchar_t shown[32]{};
        ::GetWindowTextW(caption, shown, 32);
        // The underscores are used only for measuring; the caption keeps its spaces.
        EXPECT_STREQ(shown, text) << "shown with its spaces";
    }
    EXPECT_TRUE(sawOdd) << "no text of odd width was tried";
}

TEST_F(MainDialog, TheWidthIsHeldAt507PixelsAndTheHeightGoesNoLowerThan350)
{
    RECT created{};
    dlg->GetWindowRect(&created);
    EXPECT_EQ(Width(created), 507) << "from the start";

    MINMAXINFO info{};
    // Preset so the test can see that the handler changes only the maximum width.
    info.ptMaxTrackSize = {4000, 3000};
    dlg->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 507);
    EXPECT_EQ(info.ptMinTrackSize.y, 350);
    EXPECT_EQ(info.ptMaxTrackSize.x, 507);
    EXPECT_EQ(info.ptMaxTrackSize.y, 3000) << "the rest stays as it was";

    const struct
    {
        int cx, cy, width, height;
    } sizes[] = {{800, 200, 507, 350}, {300, 600, 507, 600}, {507, 351, 507, 351}};
    for (const auto& s : sizes)
    {
        Resize(s.cx, s.cy);
        RECT r{};
        dlg->GetWindowRect(&r);
        EXPECT_EQ(Width(r), s.width) << s.cx << "x" << s.cy;
        EXPECT_EQ(Height(r), s.height) << s.cx << "x" << s.cy;
    }
}

TEST_F(MainDialog, FilterMenuOpensBelowTheButtonUnlessItWouldReachTheScreensBottom)
{
    // The bottom limit is the full-screen client height plus one caption height.
    const int limit = ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION);
    const int height = 2 * ::GetSystemMetrics(SM_CYMENU) + 2; // two items
    const struct
    {
        int bottom;
        bool below;
    } cases[] = {{100, true}, {limit - height - 1, true}, {limit - height, false}, {limit + 40, false}};
    for (const auto& c : cases)
    {
        const RECT button{300, c.bottom - 70, 370, c.bottom};
        const POINT at = CVOZadoraTestDlg::FilterMenuPosition(button, 2);
        // Below means the button's bottom-left corner; otherwise the anchor is its top-right
        // corner.
        const POINT expected = c.below ? POINT{300, c.bottom} : POINT{370, c.bottom - 70};
        EXPECT_EQ(at.x, expected.x) << c.bottom;
        EXPECT_EQ(at.y, expected.y) << c.bottom;
    }

    // The real menu, opened by the button's command and closed again from inside its loop.
    Show();
    s_menu = RECT{};
    s_menuTicks = 0;
    // A thread timer with no window is dispatched by the menu's own message loop, which runs
    // inside the SendMessage call below.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CatchMenu);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(IDC_FILTER)));
    ::KillTimer(nullptr, timer);
    RECT button{};
    ::GetWindowRect(Item(IDC_FILTER), &button);
    // The real menu opened left-aligned just under the button.
    EXPECT_EQ(s_menu.left, button.left);
    EXPECT_EQ(s_menu.top, button.bottom);
    EXPECT_EQ(dlg->m_menuFilter.GetMenuItemCount(), 2);
}

TEST_F(MainDialog, TheFilterMenuIsBuiltOnceAndAResizeKeepsItsMarksAndTheCaption)
{
    const HMENU menu = dlg->m_menuFilter.GetSafeHmenu();
    ASSERT_NE(menu, nullptr);
    // Selects the lock filter once, so every resize below must keep its check mark, caption text
    // and button state.
    dlg->OnDoorFilter(ID_FILTER_LOCK);
    for (int height : {500, 420, 600})
    {
        Resize(CVOZadoraTestDlg::kTrackWidth, height);
        // The same menu handle after each resize shows the menu is not rebuilt by the layout.
        EXPECT_EQ(dlg->m_menuFilter.GetSafeHmenu(), menu) << height;
        EXPECT_EQ(dlg->m_menuFilter.GetMenuItemCount(), 2);
        EXPECT_TRUE(dlg->m_menuFilter.GetMenuState(ID_FILTER_LOCK) & MF_CHECKED) << height;
        EXPECT_FALSE(dlg->m_menuFilter.GetMenuState(ID_FILTER_UNLOCK) & MF_CHECKED) << height;
        EXPECT_EQ(dlg->m_lblFilter.GetWindowText(), L"Locked doors") << height;
        EXPECT_EQ(dlg->m_btnFilter.GetCheck(), BST_CHECKED) << height;
        EXPECT_EQ(dlg->m_tree.m_nDoorFilter, 1);
    }
    // Both items keep their bitmaps, whose background became the menu colour.
    for (UINT position : {0u, 1u})
    {
        auto info = Sized<MENUITEMINFOW>();
        info.fMask = MIIM_BITMAP;
        // TRUE addresses the items by position, 0 and 1.
        ASSERT_TRUE(::GetMenuItemInfoW(menu, position, TRUE, &info));
        ASSERT_NE(info.hbmpItem, nullptr);
        int width = 0, height = 0;
        const std::vector<DWORD> pixels = BitmapPixels(info.hbmpItem, width, height);
        EXPECT_EQ(width, 16);
        const COLORREF menuColour = ::GetSysColor(COLOR_MENU);
        // The top-left pixel, compared in the DIB's blue-green-red order.
        EXPECT_EQ(pixels[0], static_cast<DWORD>(
                                 RGB(GetBValue(menuColour), GetGValue(menuColour), GetRValue(menuColour))));
    }
}

TEST_F(MainDialog, MenuBitmapTurnsTheTopLeftColourIntoTheMenuColourAndLeavesTheSourceAlone)
{
    // A 4 x 2 bitmap: white ground with one red and one green pixel.
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), green = RGB(0, 128, 0);
    HDC screen = ::GetDC(nullptr);
    // Made compatible with the screen DC so the bitmap is in colour; a bitmap compatible with a
    // fresh memory DC would be monochrome.
    BitmapHandle source(::CreateCompatibleBitmap(screen, 4, 2));
    ::ReleaseDC(nullptr, screen);
    {
        // dc and selected go out of scope before the bitmap is read by GetDIBits.
        MemoryDc dc(::CreateCompatibleDC(nullptr));
        SelectedObject selected(dc.get(), source.get());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                ::SetPixel(dc.get(), x, y, white);
        ::SetPixel(dc.get(), 1, 0, red);
        ::SetPixel(dc.get(), 3, 1, green);
    }
    BitmapHandle copy = CVOZadoraTestDlg::MakeMenuBitmap(source.get());
    ASSERT_TRUE(copy);
    int width = 0, height = 0;
    const COLORREF menu = ::GetSysColor(COLOR_MENU);
    auto bgr = [](COLORREF c) { return static_cast<DWORD>(RGB(GetBValue(c), GetGValue(c), GetRValue(c))); };
    // The top-left white is the colour replaced: every white pixel becomes the menu colour, while
    // red at (1, 0) stays at index 1 and green at (3, 1) stays at index 7.
    const std::vector<DWORD> expected = {bgr(menu), bgr(red),  bgr(menu), bgr(menu),
                                         bgr(menu), bgr(menu), bgr(menu), bgr(green)};
    EXPECT_EQ(BitmapPixels(copy.get(), width, height), expected);
    EXPECT_EQ(BitmapPixels(source.get(), width, height)[0], bgr(white)) << "the source is not changed";
    // A null source yields an empty handle.
    EXPECT_FALSE(CVOZadoraTestDlg::MakeMenuBitmap(nullptr));
}

TEST_F(MainDialog, CancelAndOkOnlyHideWhileTheTimersGoOn)
{
    // One host that is not connected, so the connect pass has work to do.
    AddHost(1, 0, /*connected=*/false)->m_strAddress = L"hall";
    for (bool ok : {false, true})
    {
        Show();
        // A zero interval lets the connect pass run as soon as messages are pumped.
        dlg->SetTimer(CVOZadoraTestDlg::kConnectTimer, 0);
        dlg->SetTimer(CVOZadoraTestDlg::kKeepAliveTimer, CVOZadoraTestDlg::kKeepAliveIntervalMs);
        // Cleared so only calls made after hiding are counted.
        fake->m_calls.clear();
        if (ok)
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        else
            dlg->SendMessage(WM_CLOSE); // the close box, which posts the cancel command
        // Up to 5 s for the hide; the window must still exist afterwards.
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsWindowVisible(); }, 5000)) << ok;
        EXPECT_TRUE(::IsWindow(dlg->m_hWnd)) << ok;
        // The connect pass still runs, and the keep-alive timer is still there.
        EXPECT_TRUE(PumpUntil([&] { return !LinkCalls().empty(); }, 5000)) << ok;
        EXPECT_EQ(LinkCalls().front(), L"Connect hall:9987") << ok;
        // KillTimer succeeds only for a timer that still exists, so this proves hiding left the
        // keep-alive timer running.
        EXPECT_TRUE(dlg->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer)) << ok;
        dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer);
        dlg->FindHost(1)->m_nLinkNo = 0;
    }
}

TEST_F(MainDialog, TheFocusFollowsTheMouseOntoEachEmergencyButtonAndBack)
{
    Show();
    dlg->m_tree.SetFocus();
    ASSERT_EQ(::GetFocus(), dlg->m_tree.m_hWnd);
    auto centre = [&](int id)
    {
        RECT r{};
        ::GetWindowRect(Item(id), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    RECT tree{};
    dlg->m_tree.GetWindowRect(&tree);
    // A point inside the tree, away from both emergency buttons.
    const POINT outside{tree.left + 20, tree.top + 20};
    const struct
    {
        POINT at;
        HWND focus;
    } moves[] = {
        {centre(IDC_LOCK_DOWN), Item(IDC_LOCK_DOWN)},
        {centre(IDC_FORCE_UNLOCK), Item(IDC_FORCE_UNLOCK)}, // from one button straight to the other
        {outside, dlg->m_tree.m_hWnd},
        {outside, dlg->m_tree.m_hWnd},
        {centre(IDC_FORCE_UNLOCK), Item(IDC_FORCE_UNLOCK)},
        {outside, dlg->m_tree.m_hWnd},
    };
    for (const auto& m : moves)
    {
        // The message is always addressed to the add-host button; only its point changes, so the
        // handler must decide by the point, and focus moves when the point enters or leaves a
        // button.
        MSG msg{Item(IDC_ADD_HOST), WM_MOUSEMOVE, 0, 0, 0, m.at};
        dlg->PreTranslateMessage(&msg);
        EXPECT_EQ(::GetFocus(), m.focus) << m.at.x << "," << m.at.y;
    }
}

TEST_F(MainDialog, TheHostListFolderComesFromTheExecutablesFolder)
{
    // Static so the lambda below, which has no captures, can still read it and convert to a plain
    // function pointer.
    static std::wstring s_folder;
    const struct
    {
        const wchar_t* folder;
        const wchar_t* appDir;
    } cases[] = {{L"C:\\Program Files\\Brevant\\Kestrane", L"C:\\Program Files\\Brevant\\Kestrane\\"},
                 {L"C:", L"C:\\"},
                 {L"", L""}};
    for (const auto& c : cases)
    {
        s_folder = c.folder;
        g_pfnExecutableFolder = [] { return s_folder; };
        // The folder is read while the dialog is constructed, so the real function is put back
        // right after and before any expectation can fail.
        CVOZadoraTestDlg other;
        g_pfnExecutableFolder = &ExecutableFolder;
        EXPECT_EQ(other.m_strAppDir, c.appDir) << c.folder;
    }
}

TEST_F(MainDialog, ARightToLeftLanguageMirrorsTheDialog)
{
    // The Arabic language is stubbed only while the string table is built, and restored before
    // IsRightToLeft is asserted.
    g_pfnSystemLanguage = []
    { return static_cast<LANGID>(MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA)); };
    CStringTable arabic;
    g_pfnSystemLanguage = &SystemDefaultLanguage;
    ASSERT_TRUE(CStringTable::IsRightToLeft());

    // A separate fake, so the mirrored dialog's control does not share the fixture's fake or its
    // call record.
    ComPtr<FakeControl> otherFake = FakeControl::Make();
    CVOZadoraTestDlg mirrored;
    mirrored.m_clientHost.SetControlFactory(
        [&] { return ComPtr<IDispatch>(static_cast<IDispatch*>(otherFake.get())); });
    ASSERT_TRUE(mirrored.Create(&tray));
    EXPECT_TRUE(::GetWindowLongPtrW(mirrored.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    // The lock-down button stands at the right-hand side of the window.
    RECT client{}, button{};
    ::GetClientRect(mirrored.m_hWnd, &client);
    ::MapWindowPoints(mirrored.m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::GetWindowRect(mirrored.GetDlgItem(IDC_LOCK_DOWN), &button);
    // In screen coordinates, the button's left edge lies right of the client area's middle.
    EXPECT_GT(button.left, (client.left + client.right) / 2);
    EXPECT_TRUE(::GetWindowLongPtrW(mirrored.GetDlgItem(IDC_LOCK_DOWN), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    // The filter caption comes from the Arabic table through the same key.
    EXPECT_EQ(mirrored.m_lblFilter.GetWindowText(), CStringTable::Format(L"ORV_ID_FILTER"));
}
