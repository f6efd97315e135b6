#pragma once
// CProgressCtrl: a view of a progress bar, one typed message per method.
#include "framework/Wnd.h"

#include <commctrl.h>

class CProgressCtrl : public CWnd
{
public:
    // Returns the previous range, lower bound in the low word and upper bound in the high word.
    DWORD SetRange32(int lower, int upper) const
    {
        return static_cast<DWORD>(SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper));
    }
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetPos(int pos) const { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    COLORREF SetBarColor(COLORREF colour) const
    {
        return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour)));
    }
};
