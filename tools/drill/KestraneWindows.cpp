/*
 * Finds a running Kestrane's windows from outside its process. The frame is found by its exact
 * title. Other top-level windows of a given process are found by a child control id. The open
 * popup menu is found by walking the windows of the system popup-menu class. ScreenRect clips a
 * window's rectangle to the primary screen.
 */
#include "KestraneWindows.h"

namespace
{
// The frame's title, by which a second instance finds the first one too.
const wchar_t kFrameTitle[] = L"KestraneMainFrame";
// The window class Windows uses for popup menus.
const wchar_t kMenuClass[] = L"#32768";

struct ChildSearch
{
    DWORD processId;
    int childId;
    HWND found;
};

// Returning TRUE keeps EnumWindows going, and FALSE stops it at the first match in its order, with
// found set.
BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<ChildSearch*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window) || !::GetDlgItem(window, search->childId))
        return TRUE;
    search->found = window;
    return FALSE;
}
} // namespace

HWND FindKestraneFrame()
{
    return ::FindWindowW(nullptr, kFrameTitle);
}

HWND FindWindowWithChild(DWORD processId, int childId)
{
    ChildSearch search{processId, childId, nullptr};
    ::EnumWindows(&MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindOpenMenu(DWORD processId)
{
    // A null parent walks top-level windows of the menu class, and passing the previous menu
    // resumes the walk after it.
    for (HWND menu = ::FindWindowExW(nullptr, nullptr, kMenuClass, nullptr); menu;
         menu = ::FindWindowExW(nullptr, menu, kMenuClass, nullptr))
    {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(menu, &owner);
        if (owner == processId && ::IsWindowVisible(menu))
            return menu;
    }
    return nullptr;
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // The screen is the primary display from the system metrics. For example, a window from left
    // -50 to 250 gives 0 to 250. With no overlap, the result is an empty rectangle.
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT visible{};
    ::IntersectRect(&visible, &rect, &screen);
    return visible;
}
