#pragma once
// CToolTipCtrl: a view of a tooltip control. Its tools are whole windows; it learns of the mouse
// through RelayEvent, called from the owner's message pre-translation.
#include "framework/Wnd.h"

#include <commctrl.h>

class CToolTipCtrl : public CWnd
{
public:
    BOOL Create(CWnd* parent, DWORD style = 0)
    {
        return parent &&
               CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | style,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent->m_hWnd, nullptr);
    }
    // The tool is the whole window; the text is copied.
    BOOL AddTool(HWND tool, LPCWSTR text) const
    {
        TTTOOLINFOW info = ToolInfo(tool);
        info.uFlags = TTF_IDISHWND;
        info.lpszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    }
    // The tool's text, empty for a window that is no tool.
    std::wstring GetText(HWND tool) const
    {
        wchar_t text[256]{};
        TTTOOLINFOW info = ToolInfo(tool);
        info.lpszText = text;
        SendMessage(TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
        return text;
    }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void Activate(BOOL activate) const { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate)); }
    void RelayEvent(MSG* msg) const { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }

private:
    TTTOOLINFOW ToolInfo(HWND tool) const
    {
        TTTOOLINFOW info{};
        // The size that every version of the control accepts.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = ::GetParent(tool);
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        return info;
    }
};
