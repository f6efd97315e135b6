#pragma once
// The tray icon's record and the shell calls on it.
#include <windows.h>
#include <shellapi.h>

// The record as the frame starts it: its full size (with the balloon icon handle), the window that
// receives the icon's mouse messages (none yet), the icon id, and the callback message; no icon and
// an empty tip.
NOTIFYICONDATAW MakeTrayRecord(HWND window, UINT iconId, UINT callbackMessage);

// Copies at most 127 characters of the text into the record's tip, terminates it and marks it set.
void SetTrayTip(NOTIFYICONDATAW& record, const wchar_t* text);
