#pragma once
// CTextProgressCtrl: a progress bar that paints itself: a flat sunken frame, the bar over a background,
// and a line of text (the window text and the percentage) whose colour changes where it crosses the
// bar's edge. It answers the progress-bar messages itself, so the system control's own range and
// position are never used, and adds messages of its own for the text. A marquee runs a block back and
// forth. Every paint is composed off screen, so the bar never flickers.
#include "framework/Handles.h"
#include "framework/ProgressCtrl.h"

#include <cstdint>

// The bar's own messages.
inline constexpr UINT PBX_SETTEXTCOLOR = WM_USER + 102;
inline constexpr UINT PBX_GETTEXTCOLOR = WM_USER + 103;
inline constexpr UINT PBX_SETBARTEXTCOLOR = WM_USER + 104;
inline constexpr UINT PBX_GETBARTEXTCOLOR = WM_USER + 105;
inline constexpr UINT PBX_SHOWPERCENT = WM_USER + 106;
inline constexpr UINT PBX_SETTEXTALIGN = WM_USER + 107;
inline constexpr UINT PBX_SETMARQUEESIZE = WM_USER + 108;

class CTextProgressCtrl : public CProgressCtrl
{
public:
    // The id of the window timer that moves the marquee.
    static constexpr UINT_PTR kMarqueeTimer = 1;

    // The highest position a marquee may reach: the upper bound plus the block's length.
    int MarqueeLimit() const;
    // The shown fraction, (position - lower) / (upper - lower), and the percentage rounded half up.
    double Fraction() const;
    int Percent() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Sets and clamps the position, repaints at once, and returns the previous position. It takes a
    // 64-bit value so that a sum of two positions is clamped rather than wrapped.
    int SetPosition(int64_t pos);
    int StepPosition();
    LRESULT SetRangeBounds(int lower, int upper);
    LRESULT GetRangeBounds(WPARAM askLower, PBRANGE* range) const;
    void SetMarqueeMode(bool on, UINT intervalMs);
    void MarqueeStep();
    LRESULT SetColour(COLORREF& member, LPARAM colour);
    void RedrawNow() const;
    bool HasStyle(DWORD style) const;

    void OnPaint();
    void MakeVerticalFont(HFONT from);
    // True when a paint now would draw exactly what the last paint left on the screen, and no part
    // of the window waits for a paint.
    bool ShowsTheSamePicture() const;

    BOOL m_bShowPercent = TRUE;
    FontHandle m_fontVertical;
    COLORREF m_crBar = CLR_DEFAULT;
    COLORREF m_crBk = CLR_DEFAULT;
    COLORREF m_crText = CLR_DEFAULT;
    COLORREF m_crBarText = CLR_DEFAULT;
    int m_nAlign = 1;
    int m_nPos = 0;
    int m_nStep = 10;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nMarqueeSize = 20;
    int m_nMarqueeDirection = 1;

    // What the last paint drew, as far as a new position can change it: anything else that changes
    // the picture repaints at once or clears valid.
    struct Shown
    {
        bool valid = false;
        LONG width = 0, height = 0; // the client area
        bool empty = false;         // an empty range draws nothing
        int length = 0;             // of the inner rectangle, along the bar
        int64_t reach = 0;          // the bar's edge from where it starts
        int percent = 0;
    };
    Shown m_shown;
};
