// How the door tree draws its labels, read back from the pixels the control paints into a bitmap.
#include "framework/Handles.h"
#include "tests/ui/DoorTreeFixture.h"

namespace
{
// The tree's client area painted by the control itself into a bitmap.
class Painted
{
public:
    // A memory DC and a bitmap the size of the client area; WM_PRINTCLIENT asks the control to
    // erase and paint its client area into that DC rather than onto the screen.
    explicit Painted(HWND tree)
    {
        RECT client{};
        ::GetClientRect(tree, &client);
        HDC screen = ::GetDC(nullptr);
        m_dc.reset(::CreateCompatibleDC(screen));
        m_bitmap.reset(::CreateCompatibleBitmap(screen, client.right, client.bottom));
        ::ReleaseDC(nullptr, screen);
        // The previously selected object is kept so the destructor can select it back before the
        // handles free the DC and the bitmap.
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
        ::SendMessageW(tree, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc.get()),
                       PRF_CLIENT | PRF_ERASEBKGND);
    }
    ~Painted() { ::SelectObject(m_dc.get(), m_old); }

    COLORREF At(int x, int y) const { return ::GetPixel(m_dc.get(), x, y); }
    // Scans the rectangle with right and bottom exclusive; true at the first pixel of exactly that
    // colour.
    bool Any(const RECT& r, COLORREF colour) const
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == colour)
                    return true;
        return false;
    }

private:
    MemoryDc m_dc;
    BitmapHandle m_bitmap;
    HGDIOBJ m_old = nullptr;
};

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kActiveEdge = RGB(170, 200, 245);
const COLORREF kInactiveEdge = RGB(215, 215, 215);
} // namespace

// Adds label geometry to the door tree fixture.
struct DoorTreeDraw : DoorTreeFixture
{
    RECT Label(HTREEITEM item) const
    {
        RECT r{};
        // TRUE asks for the rectangle of the label text alone, without the indent, lines or
        // buttons.
        tree.GetItemRect(item, &r, TRUE);
        return r;
    }
    // The middle of the label's top edge, where the selection box draws its outer line.
    static POINT TopEdge(const RECT& r) { return {(r.left + r.right) / 2, r.top}; }
};

TEST_F(DoorTreeDraw, LabelsOnWhiteWithRedTextForALockedDownDoorOnly)
{
    const CDoor locked = Door(1, L"Locked", 0, 6);
    const CDoor open = Door(2, L"Open", 2, 6);
    tree.UpdateDoorNode(&hall, &east, &locked);
    tree.UpdateDoorNode(&hall, &east, &open);
    // With no selection no selection box is drawn, so the label colours are read without one.
    tree.SelectItem(nullptr);
    Settle();
    const Painted painted(tree.m_hWnd);

    const RECT lockedLabel = Label(Item({L"Hall", L"East", L"Locked"}));
    const RECT openLabel = Label(Item({L"Hall", L"East", L"Open"}));
    EXPECT_TRUE(painted.Any(lockedLabel, kRed));
    EXPECT_FALSE(painted.Any(openLabel, kRed));
    EXPECT_TRUE(painted.Any(openLabel, ::GetSysColor(COLOR_WINDOWTEXT)));
    // The label's top-right pixel shows the white background on both labels.
    for (const RECT& r : {lockedLabel, openLabel})
        EXPECT_EQ(painted.At(r.right - 1, r.top), kWhite);
    // Drawn in the font the label was measured in, the text ends before the label does.
    const RECT lastColumn{openLabel.right - 1, openLabel.top, openLabel.right, openLabel.bottom};
    EXPECT_FALSE(painted.Any(lastColumn, ::GetSysColor(COLOR_WINDOWTEXT)));
}

TEST_F(DoorTreeDraw, TheSelectionBoxIsGreyWithoutFocusAndOnlyOnTheDropTargetDuringADrag)
{
    for (const CDoor& door : {Door(1, L"First"), Door(2, L"Second")})
        tree.UpdateDoorNode(&hall, &east, &door);
    Settle();
    const HTREEITEM first = Item({L"Hall", L"East", L"First"});
    const HTREEITEM second = Item({L"Hall", L"East", L"Second"});
    // A second focusable window, so focus can be moved off the tree.
    HWND elsewhere = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 0, 390, 10, 10,
                                       window.m_hWnd, nullptr, nullptr, nullptr);
    const struct
    {
        const char* what;
        HWND focus;
        HTREEITEM dropTarget;
        COLORREF firstEdge, secondEdge;
    } cases[] = {
        {"focused tree", tree.m_hWnd, nullptr, kActiveEdge, kWhite},
        {"focus elsewhere", elsewhere, nullptr, kInactiveEdge, kWhite},
        {"dragging over the second", tree.m_hWnd, second, kWhite, kActiveEdge},
        {"dragging without focus", elsewhere, second, kWhite, kActiveEdge},
    };
    // The first item is selected again in each case, and a null drop target clears any drop
    // highlight left by the case before. The edge colours then show that the box is grey without
    // focus and, during a drag, sits on the drop target alone, even without focus.
    for (const auto& c : cases)
    {
        tree.SelectItem(first);
        tree.SelectItem(c.dropTarget, TVGN_DROPHILITE);
        ::SetFocus(c.focus);
        // Stops if focus did not move, since the expected edge colours depend on it.
        ASSERT_EQ(::GetFocus(), c.focus) << c.what;
        const Painted painted(tree.m_hWnd);
        const POINT a = TopEdge(Label(first)), b = TopEdge(Label(second));
        EXPECT_EQ(painted.At(a.x, a.y), c.firstEdge) << c.what;
        EXPECT_EQ(painted.At(b.x, b.y), c.secondEdge) << c.what;
    }
    ::DestroyWindow(elsewhere);
}
