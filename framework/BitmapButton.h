#pragma once
// CBitmapButton: an owner-drawn push button that shows one of four bitmaps for its state: normal,
// pressed, focused and disabled. The parent hands its owner-draw request back to this object, which
// draws the bitmap over the whole button.
#include "framework/Controls.h"
#include "framework/Handles.h"

class CBitmapButton : public CButton
{
public:
    // Bitmap resources of the application; 0 leaves a look out, which then shows the normal bitmap.
    // FALSE when the normal bitmap, or another one asked for, cannot be loaded.
    BOOL LoadBitmaps(UINT normal, UINT pressed = 0, UINT focused = 0, UINT disabled = 0);
    // Gives the button the size of its normal bitmap.
    void SizeToContent() const;
    // The bitmap shown for an owner-draw state (ODS_ flags).
    HBITMAP BitmapFor(UINT state) const;

protected:
    BOOL OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    BitmapHandle m_bitmap;
    BitmapHandle m_bitmapPressed;
    BitmapHandle m_bitmapFocused;
    BitmapHandle m_bitmapDisabled;
};
