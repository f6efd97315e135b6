#include "framework/DC.h"
#include "res/resource.h"
#include "text/StringTable.h"
#include "ui/VOZadoraTestDlg.h"

#include <algorithm>

// The layout in the dialog's client coordinates: the two emergency buttons keep their places, the
// filter and add-host buttons follow in the same row, each button has its caption 5 pixels below it,
// and the tree fills the room between the captions and the progress bar at the bottom edge.

namespace
{
int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// A child's rectangle in its parent's client coordinates (mirrored parents included).
RECT RectIn(HWND parent, HWND child)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT Move(HWND control, int left, int top, int width, int height)
{
    ::MoveWindow(control, left, top, width, height, TRUE);
    return RECT{left, top, left + width, top + height};
}

// The control keeps its height, takes an even width and stands 5 pixels under `under`, centred.
RECT CentreUnder(HWND parent, HWND control, const RECT& under)
{
    const RECT r = RectIn(parent, control);
    const int w = Width(r);
    return Move(control, (under.left + under.right) / 2 - w / 2, under.bottom + 5, 2 * (w / 2), Height(r));
}
} // namespace

void CVOZadoraTestDlg::ArrangeControls()
{
    RECT client{};
    GetClientRect(&client);
    RECT c = client;
    ::InflateRect(&c, -10, -10);

    // The size notification that comes before the controls exist changes nothing.
    HWND lockCaption = GetDlgItem(IDC_LOCK_DOWN_CAPTION);
    if (!lockCaption)
        return;
    ::SetWindowTextW(lockCaption, CStringTable::Format(L"ORV_ID_LOCK_DOWN").c_str());
    CentreUnder(m_hWnd, lockCaption, RectIn(m_hWnd, GetDlgItem(IDC_LOCK_DOWN)));

    HWND unlockCaption = GetDlgItem(IDC_FORCE_UNLOCK_CAPTION);
    if (!unlockCaption)
        return;
    ::SetWindowTextW(unlockCaption, CStringTable::Format(L"ORV_ID_FORCE_UNLOCK").c_str());
    const RECT b2 = RectIn(m_hWnd, GetDlgItem(IDC_FORCE_UNLOCK));
    CentreUnder(m_hWnd, unlockCaption, b2);

    const int side = Height(b2);
    const RECT f = Move(GetDlgItem(IDC_FILTER), b2.right + 5, b2.top, side, side);
    // Caption 1021 names the tree's filter, which a layout pass leaves as it is.
    HWND filterCaption = GetDlgItem(IDC_FILTER_CAPTION);
    CentreUnder(m_hWnd, filterCaption, f);
    ::SetWindowTextW(filterCaption, CStringTable::Format(FilterCaptionKey()).c_str());

    HWND addHost = GetDlgItem(IDC_ADD_HOST);
    if (!addHost)
        return;
    const RECT a = Move(addHost, f.right + 2, f.top, side, side);
    HWND addCaption = GetDlgItem(IDC_ADD_HOST_CAPTION);
    if (!addCaption)
        return;
    const RECT l = CentreUnder(m_hWnd, addCaption, a);

    // The bar keeps its height and follows the bottom edge, as wide as the tree above it.
    HWND progress = GetDlgItem(IDC_PROGRESS);
    const int barHeight = Height(RectIn(m_hWnd, progress));
    m_progress.SetBarColor(kBarColour);
    Move(progress, c.left, c.bottom - barHeight, Width(c), barHeight);

    const int treeTop = l.bottom + 20;
    const int treeBottom = c.bottom - barHeight - 10;
    m_tree.MoveWindow(c.left, treeTop, Width(c), std::max(0, treeBottom - treeTop));

    BuildFilterMenu();

    PlaceCaption(GetDlgItem(IDC_LOCK_DOWN), lockCaption, CStringTable::Format(L"ORV_ID_LOCK_DOWN"));
    PlaceCaption(GetDlgItem(IDC_FORCE_UNLOCK), unlockCaption, CStringTable::Format(L"ORV_ID_FORCE_UNLOCK"));
    PlaceCaption(GetDlgItem(IDC_FILTER), filterCaption, CStringTable::Format(FilterCaptionKey()));
    PlaceCaption(addHost, addCaption, CStringTable::Format(L"ORV_ID_DEVICE_ADD_HOST"));
}

// Spaces are measured as underscores, so a caption with spaces is as wide as its letters need.
void CVOZadoraTestDlg::PlaceCaption(HWND button, HWND caption, const std::wstring& text) const
{
    const RECT r = RectIn(m_hWnd, button);
    const int cx = (r.left + r.right) / 2;
    std::wstring measured = text;
    std::replace(measured.begin(), measured.end(), L' ', L'_');
    SIZE extent{};
    {
        CClientDC dc(caption);
        SelectedObject font(dc.GetSafeHdc(),
                            reinterpret_cast<HGDIOBJ>(::SendMessageW(caption, WM_GETFONT, 0, 0)));
        extent = dc.GetTextExtent(measured);
    }
    Move(caption, cx - extent.cx / 2, r.bottom + 5, 2 * (extent.cx / 2), extent.cy);
    ::SetWindowTextW(caption, text.c_str());
}

const wchar_t* CVOZadoraTestDlg::FilterCaptionKey() const
{
    switch (m_tree.m_nDoorFilter)
    {
    case 0:
        return L"ORV_ID_UNLOCK";
    case 1:
        return L"ORV_ID_LOCK";
    default:
        return L"ORV_ID_FILTER";
    }
}
