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

TEST(Resources, TrayIconsHaveSmallAndLargeImages)
{
    for (int id : {IDR_MAINFRAME, IDI_TRAY_CONNECTED, IDI_TRAY_CONNECTING, IDI_TRAY_DISCONNECTED})
    {
        for (int size : {16, 32})
        {
            IconHandle icon(static_cast<HICON>(
                ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
            ASSERT_TRUE(icon) << id;
            ICONINFO info{};
            ASSERT_TRUE(::GetIconInfo(icon.get(), &info));
            BitmapHandle colour(info.hbmColor), mask(info.hbmMask);
            BITMAP bm{};
            ::GetObjectW(colour.get(), sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, size) << id;
        }
    }
}
