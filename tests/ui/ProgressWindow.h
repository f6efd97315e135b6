#pragma once
// A text progress bar as the main dialog binds it: a system progress bar, created first, then
// subclassed. Its parent is a plain top-level window, shown so that paints reach the screen.
#include "ui/TextProgressCtrl.h"

#include <windows.h>
#include <commctrl.h>

struct ProgressWindow
{
    // Client size of the bar; the frame takes 2 pixels on each side, leaving 300 x 20 inside.
    static constexpr int kWidth = 304, kHeight = 24;

    explicit ProgressWindow(DWORD barStyle = 0, DWORD parentExStyle = 0, int width = kWidth,
                            int height = kHeight)
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        m_hParent = ::CreateWindowExW(parentExStyle, CWnd::DefaultClassName(), L"",
                                      WS_POPUP | WS_CLIPCHILDREN, 0, 0, width + 20, height + 20, nullptr,
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr);
        HWND system = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | barStyle, 10, 10,
                                        width, height, m_hParent, reinterpret_cast<HMENU>(1024),
                                        ::GetModuleHandleW(nullptr), nullptr);
        m_bar.SubclassWindow(system);
        ::ShowWindow(m_hParent, SW_SHOWNOACTIVATE);
        ::UpdateWindow(m_hParent);
    }
    ~ProgressWindow() { ::DestroyWindow(m_hParent); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_bar.m_hWnd, msg, wParam, lParam);
    }

    HWND m_hParent = nullptr;
    CTextProgressCtrl m_bar;
};
