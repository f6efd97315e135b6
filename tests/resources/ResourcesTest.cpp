#include "app/res/resource.h"
#include "framework/Handles.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Resources, ManifestSelectsCommonControlsSix)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ASSERT_TRUE(::InitCommonControlsEx(&icc));
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH]{};
    ::GetModuleFileNameW(comctl, path, MAX_PATH);
    // The side-by-side copy is the one the manifest asked for; its reported version says less.
    EXPECT_NE(std::wstring(path).find(L"common-controls_6595b64144ccf1df_6.0."), std::wstring::npos) << path;
}

TEST(Resources, VersionIsSixThree)
{
    wchar_t self[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(self, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(self, 0, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    EXPECT_EQ(info->dwFileVersionMS, MAKELONG(3, 6));
    EXPECT_EQ(info->dwFileVersionLS, 0u);
}

namespace
{
// The colour image of an icon resource loaded at the given size, as 32-bit top-down pixels; empty when
// the icon does not load or its image is not of that size.
std::vector<DWORD> IconPixels(int id, int size)
{
    IconHandle icon(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
    if (!icon)
        return {};
    ICONINFO info{};
    if (!::GetIconInfo(icon.get(), &info))
        return {};
    BitmapHandle colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    if (!colour || !::GetObjectW(colour.get(), sizeof(bm), &bm) || bm.bmWidth != size || bm.bmHeight != size)
        return {};
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(static_cast<size_t>(size) * size);
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, colour.get(), 0, size, pixels.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return rows == size ? pixels : std::vector<DWORD>{};
}

BYTE Alpha(DWORD pixel)
{
    return static_cast<BYTE>(pixel >> 24);
}
} // namespace

TEST(Resources, TrayIconsHaveSmallAndLargeImages)
{
    for (int id : {IDI_TRAY_CONNECTED, IDI_TRAY_CONNECTING, IDI_TRAY_DISCONNECTED})
        for (int size : {16, 32})
            EXPECT_FALSE(IconPixels(id, size).empty()) << id << " at " << size;
}

TEST(Resources, ApplicationIconHasEverySizeUpTo256)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_FALSE(IconPixels(IDR_MAINFRAME, size).empty()) << size;
}

// The tree draws its images with their alpha channel, so each must carry one: a clear corner and an
// opaque body, at both sizes.
TEST(Resources, DoorTreeIconsHaveSmallAndLargeImagesWithAlpha)
{
    for (int id : {IDI_HOST_CONNECTED, IDI_HOST_DISCONNECTED, IDI_CONTROLLER_ONLINE, IDI_CONTROLLER_OFFLINE,
                   IDI_DOOR_OPEN, IDI_DOOR_CLOSED, IDI_DOOR_FORCE_UNLOCKED, IDI_DOOR_LOCKED_DOWN})
    {
        for (int size : {16, 32})
        {
            const std::vector<DWORD> pixels = IconPixels(id, size);
            ASSERT_FALSE(pixels.empty()) << id << " at " << size;
            const size_t body = static_cast<size_t>(size / 2) * size + size * 5 / 16; // left of any badge
            EXPECT_EQ(Alpha(pixels[static_cast<size_t>(size) - 1]), 0) << id << " at " << size;
            EXPECT_EQ(Alpha(pixels[body]), 255) << id << " at " << size;
        }
    }
}

TEST(Resources, MainDialogArtworkHasItsSizes)
{
    struct Case
    {
        int id;
        int width, height, bitsPerPixel;
    };
    const Case bitmaps[] = {
        {IDB_LOCK_DOWN, 162, 70, 24},
        {IDB_LOCK_DOWN_PRESSED, 162, 70, 24},
        {IDB_LOCK_DOWN_FOCUSED, 162, 70, 24},
        {IDB_LOCK_DOWN_DISABLED, 162, 70, 24},
        {IDB_FORCE_UNLOCK, 162, 70, 24},
        {IDB_FORCE_UNLOCK_PRESSED, 162, 70, 24},
        {IDB_FORCE_UNLOCK_FOCUSED, 162, 70, 24},
        {IDB_FORCE_UNLOCK_DISABLED, 162, 70, 24},
        {IDB_MENU_UNLOCK, 16, 16, 24},
        {IDB_MENU_LOCK, 16, 16, 24},
    };
    for (const Case& c : bitmaps)
    {
        BitmapHandle bitmap(static_cast<HBITMAP>(::LoadImageW(
            ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        ASSERT_TRUE(bitmap) << c.id;
        BITMAP bm{};
        ASSERT_TRUE(::GetObjectW(bitmap.get(), sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, c.width) << c.id;
        EXPECT_EQ(bm.bmHeight, c.height) << c.id;
        EXPECT_EQ(bm.bmBitsPixel, c.bitsPerPixel) << c.id;
    }
    for (int id : {IDI_ADD_HOST, IDI_FILTER})
        EXPECT_FALSE(IconPixels(id, 48).empty()) << id;
}

// The filter menu shows its item bitmaps with the top-left pixel's colour made the menu's, so that pixel
// must be the white ground, and the padlock's body must not be white.
TEST(Resources, MenuBitmapsAreOnAWhiteGround)
{
    for (int id : {IDB_MENU_UNLOCK, IDB_MENU_LOCK})
    {
        BitmapHandle bitmap(static_cast<HBITMAP>(::LoadImageW(
            ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        ASSERT_TRUE(bitmap) << id;
        DIBSECTION dib{};
        ASSERT_EQ(::GetObjectW(bitmap.get(), sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
        auto white = [&](int x, int y) // rows bottom-up, pixels blue, green, red
        {
            const BYTE* p = static_cast<const BYTE*>(dib.dsBm.bmBits) +
                            static_cast<ptrdiff_t>(dib.dsBm.bmHeight - 1 - y) * dib.dsBm.bmWidthBytes + x * 3;
            return p[0] == 255 && p[1] == 255 && p[2] == 255;
        };
        EXPECT_TRUE(white(0, 0)) << id;
        EXPECT_FALSE(white(5, 10)) << id;
    }
}
