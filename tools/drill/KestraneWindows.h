#pragma once
// The windows of a running Kestrane.exe, found the way any other process finds them: the hidden frame
// by its title, the rest among the top-level windows of its process by their controls.
#include <windows.h>

// The frame; null when no instance runs.
HWND FindKestraneFrame();
// The visible top-level window of the process that holds a child with this id; null when none.
HWND FindWindowWithChild(DWORD processId, int childId);
// The process's visible popup menu; null when none is open.
HWND FindOpenMenu(DWORD processId);
// The window's rectangle on the screen, with nothing outside the screen.
RECT ScreenRect(HWND window);
