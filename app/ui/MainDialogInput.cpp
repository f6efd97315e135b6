#include "ui/VOZadoraTestDlg.h"

BOOL CVOZadoraTestDlg::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    // The tooltips learn of the mouse only from here.
    if (m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(msg);
    if (msg->message == WM_MOUSEMOVE)
        HoverFocus(msg->pt);
    return CDialog::PreTranslateMessage(msg);
}

// A bitmap button shows its focused look while the pointer is over it: the focus moves onto the
// button and, when the pointer leaves, back to the window that had it. One remembered window serves
// both buttons.
void CVOZadoraTestDlg::HoverFocus(POINT screen)
{
    for (const CWnd* button :
         {static_cast<const CWnd*>(&m_btnLockDown), static_cast<const CWnd*>(&m_btnForceUnlock)})
    {
        if (!button->m_hWnd)
            continue;
        RECT r{};
        button->GetWindowRect(&r);
        HWND focus = ::GetFocus();
        if (::PtInRect(&r, screen))
        {
            if (focus != button->m_hWnd)
            {
                m_hWndHoverReturn = focus;
                button->SetFocus();
            }
        }
        else if (focus == button->m_hWnd && ::IsWindow(m_hWndHoverReturn))
            ::SetFocus(m_hWndHoverReturn);
    }
}
