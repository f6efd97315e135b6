#pragma once
// What a window shows, read back as device pixels: tests check painting on the pixels themselves.
#include "framework/Handles.h"

#include <windows.h>

#include <vector>

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> rgb; // rows top-down

    COLORREF At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    bool Empty() const { return rgb.empty(); }
};

// Copies a device context's pixels from (x, y) into a 32-bit bitmap of the given size; a mirrored
// context is read unmirrored, as its device shows it.
inline Pixels ReadPixels(HDC source, int x, int y, int width, int height)
{
    Pixels out;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    BitmapHandle bitmap(::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    MemoryDc memory(::CreateCompatibleDC(source));
    if (!bitmap || !memory)
        return out;
    HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
    const DWORD layout = ::GetLayout(source);
    ::SetLayout(source, 0);
    const BOOL copied = ::BitBlt(memory.get(), 0, 0, width, height, source, x, y, SRCCOPY);
    ::SetLayout(source, layout);
    ::GdiFlush();
    if (copied)
    {
        const auto* p = static_cast<const DWORD*>(bits);
        out.width = width;
        out.height = height;
        for (int i = 0; i < width * height; ++i)
            out.rgb.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    }
    ::SelectObject(memory.get(), old);
    return out;
}

// The client area of a window as it is on the screen now.
inline Pixels ReadWindowPixels(HWND hwnd)
{
    RECT client{};
    ::GetClientRect(hwnd, &client);
    HDC dc = ::GetDC(hwnd);
    Pixels out = ReadPixels(dc, 0, 0, client.right, client.bottom);
    ::ReleaseDC(hwnd, dc);
    return out;
}

// Paints a window now and reads it back.
inline Pixels PaintAndRead(HWND hwnd)
{
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return ReadWindowPixels(hwnd);
}
