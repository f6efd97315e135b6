/*
 * Saves a screen rectangle as a PNG. CopyScreen copies the screen DC into a compatible bitmap
 * selected into a memory DC. WritePng hands that bitmap to WIC, which encodes one PNG frame into
 * the file. SaveScreenPng chains the two and fails if either step fails. WritePng creates the WIC
 * factory with CoCreateInstance, so COM must already be initialized on the calling thread.
 */
#include "ScreenShot.h"
#include "framework/Com.h"
#include "framework/Handles.h"

#include <wincodec.h>

namespace
{
// Holds the screen DC from GetDC(nullptr) and releases it when the scope ends. Copying is disabled
// so it is released exactly once.
class ScreenDc
{
public:
    ScreenDc() : m_dc(::GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (m_dc)
            ::ReleaseDC(nullptr, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

BitmapHandle CopyScreen(const RECT& area)
{
    // The area is in screen coordinates. For example, {10, 20, 110, 70} gives a 100x50 bitmap
    // copied from (10, 20).
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    ScreenDc screen;
    // An empty or inverted area, such as ScreenRect's result for an off-screen window, gives an
    // empty handle.
    if (!screen.get() || width <= 0 || height <= 0)
        return BitmapHandle();
    BitmapHandle bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    MemoryDc memory(::CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory)
        return BitmapHandle();
    // BitBlt draws into whatever bitmap is selected into the memory DC. The previous object is put
    // back afterwards, so the bitmap is no longer selected when the DC goes away.
    const HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
    const BOOL copied =
        ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
    ::SelectObject(memory.get(), old);
    return copied ? std::move(bitmap) : BitmapHandle();
}

bool WritePng(HBITMAP bitmap, const std::wstring& path)
{
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmap> source;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // Each step runs only if the previous one succeeded, and the first failure returns false. The
    // stream opens the path for writing.
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, factory.put_void())) ||
        FAILED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.put())) ||
        FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) || FAILED(frame->Initialize(nullptr)))
        return false;
    UINT width = 0, height = 0;
    source->GetSize(&width, &height);
    // SetPixelFormat may replace this with the nearest format the encoder supports. WriteSource
    // then converts the source to the frame's format.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The frame and then the encoder must both commit for the file to be finished.
    return SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(frame->WriteSource(source.get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
           SUCCEEDED(encoder->Commit());
}
} // namespace

bool SaveScreenPng(const RECT& area, const std::wstring& path)
{
    const BitmapHandle bitmap = CopyScreen(area);
    return bitmap && WritePng(bitmap.get(), path);
}
