#pragma once
// COffscreenDC: the surface of one paint. Drawing goes to a bitmap the size of the target's clip box,
// first filled with the background of the target's window; destruction copies it to the target in one
// piece, so the window never shows a half-drawn picture. A printer's context, or a bitmap that cannot
// be had, is drawn on directly.
#include "framework/DC.h"
#include "framework/Handles.h"

class COffscreenDC : public CDC
{
public:
    explicit COffscreenDC(CDC& target);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    bool IsOffscreen() const { return m_bOffscreen; }
    // The painted area, in the target's logical coordinates.
    const RECT& Area() const { return m_rect; }

private:
    bool CreateSurface();
    void FillBackground();

    CDC& m_target;
    bool m_bOffscreen;
    MemoryDc m_memDC;
    BitmapHandle m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    RECT m_rect{};
};
