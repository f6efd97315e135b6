#pragma once
// CFrameWnd: a top-level window of the framework's default class whose close destroys it.
#include "framework/Wnd.h"

class CFrameWnd : public CWnd
{
public:
    BOOL Create(LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, DWORD exStyle = 0)
    {
        return CreateEx(exStyle, DefaultClassName(), title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr);
    }

protected:
    void OnClose() override { DestroyWindow(); }
};
