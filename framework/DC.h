#pragma once
// CDC: a view of a device context (it owns nothing) with one-line forwards to the GDI calls of the same
// meaning; CPaintDC: the context of one WM_PAINT, begun and ended with its object. Objects selected
// into a context go back out through SelectedObject and SavedDC, so no context keeps a deleted object.
#include <windows.h>

#include <string>

class CDC
{
public:
    CDC() = default;
    explicit CDC(HDC hdc) : m_hDC(hdc) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    // A printer's context draws straight to the page: it has no screen to flicker.
    BOOL IsPrinting() const { return ::GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER; }

    int GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }
    int IntersectClipRect(const RECT& r) const
    {
        return ::IntersectClipRect(m_hDC, r.left, r.top, r.right, r.bottom);
    }
    int SaveDC() const { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) const { return ::RestoreDC(m_hDC, saved); }

    BOOL LPtoDP(RECT* rect) const { return ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(rect), 2); }
    BOOL DPtoLP(RECT* rect) const { return ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(rect), 2); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    int SetMapMode(int mode) const { return ::SetMapMode(m_hDC, mode); }
    SIZE GetWindowExt() const
    {
        SIZE size{};
        ::GetWindowExtEx(m_hDC, &size);
        return size;
    }
    SIZE GetViewportExt() const
    {
        SIZE size{};
        ::GetViewportExtEx(m_hDC, &size);
        return size;
    }
    BOOL SetWindowExt(SIZE size) const { return ::SetWindowExtEx(m_hDC, size.cx, size.cy, nullptr); }
    BOOL SetViewportExt(SIZE size) const { return ::SetViewportExtEx(m_hDC, size.cx, size.cy, nullptr); }
    BOOL SetWindowOrg(int x, int y) const { return ::SetWindowOrgEx(m_hDC, x, y, nullptr); }
    DWORD GetLayout() const { return ::GetLayout(m_hDC); }
    DWORD SetLayout(DWORD layout) const { return ::SetLayout(m_hDC, layout); }

    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    COLORREF SetBkColor(COLORREF colour) const { return ::SetBkColor(m_hDC, colour); }
    int SetBkMode(int mode) const { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetTextColor(COLORREF colour) const { return ::SetTextColor(m_hDC, colour); }

    int FillRect(const RECT& rect, HBRUSH brush) const { return ::FillRect(m_hDC, &rect, brush); }
    // A rectangle in one colour, without a brush: an opaque text output of no characters.
    void FillSolidRect(const RECT& rect, COLORREF colour) const
    {
        const COLORREF old = ::SetBkColor(m_hDC, colour);
        ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
        ::SetBkColor(m_hDC, old);
    }
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags) const { return ::DrawEdge(m_hDC, rect, edge, flags); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* clip, const std::wstring& text) const
    {
        return ::ExtTextOutW(m_hDC, x, y, options, clip, text.c_str(), static_cast<UINT>(text.size()),
                             nullptr);
    }
    SIZE GetTextExtent(const std::wstring& text) const
    {
        SIZE size{};
        ::GetTextExtentPoint32W(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    BOOL BitBlt(int x, int y, int cx, int cy, HDC source, int sx, int sy, DWORD rop) const
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, source, sx, sy, rop);
    }
};

class CPaintDC : public CDC
{
public:
    explicit CPaintDC(HWND hwnd) : m_hWnd(hwnd) { m_hDC = ::BeginPaint(hwnd, &m_ps); }
    ~CPaintDC() override { ::EndPaint(m_hWnd, &m_ps); }

    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// The context of a window's client area, taken from the window and given back with its object.
class CClientDC : public CDC
{
public:
    explicit CClientDC(HWND hwnd) : m_hWnd(hwnd) { m_hDC = ::GetDC(hwnd); }
    ~CClientDC() override
    {
        if (m_hDC)
            ::ReleaseDC(m_hWnd, m_hDC);
    }

private:
    HWND m_hWnd;
};

// Selects an object into a context for as long as it lives, then puts the previous one back.
class SelectedObject
{
public:
    SelectedObject(HDC hdc, HGDIOBJ object)
        : m_hDC(hdc), m_old(object ? ::SelectObject(hdc, object) : nullptr)
    {
    }
    ~SelectedObject()
    {
        if (m_old)
            ::SelectObject(m_hDC, m_old);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_old;
};

// Saves a context's state (clip region, colours, selections) and restores it when it goes.
class SavedDC
{
public:
    explicit SavedDC(const CDC& dc) : m_dc(dc), m_nSaved(dc.SaveDC()) {}
    ~SavedDC()
    {
        if (m_nSaved)
            m_dc.RestoreDC(m_nSaved);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    const CDC& m_dc;
    int m_nSaved;
};
