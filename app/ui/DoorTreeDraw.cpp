// How the door tree draws its labels: the control draws lines, buttons and images, and the tree then
// draws each label over the control's own.
#include "framework/DC.h"
#include "framework/Handles.h"
#include "ui/DoorTreeCtrl.h"

namespace
{
struct SelectionLook
{
    COLORREF outerPen, innerPen, top, bottom;
};
const SelectionLook kActiveLook{RGB(170, 200, 245), RGB(230, 250, 250), RGB(210, 240, 250),
                                RGB(185, 215, 250)};
const SelectionLook kInactiveLook{RGB(215, 215, 215), RGB(240, 240, 240), RGB(245, 245, 245),
                                  RGB(230, 230, 230)};

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    // The gradient takes each 8-bit channel as the high byte of a 16-bit value.
    return TRIVERTEX{x,
                     y,
                     static_cast<COLOR16>(GetRValue(colour) << 8),
                     static_cast<COLOR16>(GetGValue(colour) << 8),
                     static_cast<COLOR16>(GetBValue(colour) << 8),
                     0};
}
} // namespace

void DrawSelectionBox(bool active, HDC dc, RECT rect)
{
    const SelectionLook& look = active ? kActiveLook : kInactiveLook;
    PenHandle outer(::CreatePen(PS_SOLID, 1, look.outerPen));
    PenHandle inner(::CreatePen(PS_SOLID, 1, look.innerPen));
    BrushHandle brush(::CreateSolidBrush(::GetSysColor(COLOR_WINDOW)));
    const CDC view(dc);
    SavedDC saved(view); // restored before the pens and the brush go

    ::SelectObject(dc, outer.get());
    ::SelectObject(dc, brush.get());
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 6, 6);

    ::InflateRect(&rect, -1, -1);
    ::SelectObject(dc, inner.get());
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2, 2);

    ::InflateRect(&rect, -1, -1);
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, look.top),
                             Vertex(rect.right, rect.bottom, look.bottom)};
    GRADIENT_RECT gradient{0, 1};
    ::GradientFill(dc, vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);
}

LRESULT CDoorTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW& draw) const
{
    switch (draw.nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT:
        break;
    default:
        return CDRF_DODEFAULT;
    }

    const auto item = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
    const auto* node = reinterpret_cast<const tagNode*>(draw.nmcd.lItemlParam);
    RECT label{};
    if (!node || !GetItemRect(item, &label, TRUE))
        return CDRF_DODEFAULT;
    const HDC dc = draw.nmcd.hdc;
    const CDC view(dc);
    SavedDC saved(view); // the font, mode and colour go back as the control had them

    ::FillRect(dc, &label, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // While something is dragged over the tree only the drop target has a box.
    const UINT state = GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED);
    if (GetDropHilightItem())
    {
        if (state & TVIS_DROPHILITED)
            DrawSelectionBox(true, dc, label);
    }
    else if (state & TVIS_SELECTED)
        DrawSelectionBox(::GetFocus() == m_hWnd, dc, label);

    // The label is measured in the tree's font; the device context may hold another by now.
    if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)))
        ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc,
                   node->nImage == IMAGE_DOOR_LOCKED_DOWN ? RGB(255, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT));
    label.left += 2;
    ::DrawTextW(dc, node->strName.c_str(), static_cast<int>(node->strName.size()), &label,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return CDRF_SKIPDEFAULT;
}
