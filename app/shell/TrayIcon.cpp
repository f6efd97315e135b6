#include "shell/TrayIcon.h"
#include "framework/Sized.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

// The shell reads the record's fields by its size; 956 bytes is the full 32-bit form.
static_assert(sizeof(NOTIFYICONDATAW) == 956, "the tray record must be the full form");

NOTIFYICONDATAW MakeTrayRecord(HWND window, UINT iconId, UINT callbackMessage)
{
    auto record = Sized<NOTIFYICONDATAW>();
    record.hWnd = window;
    record.uID = iconId;
    record.uFlags = NIF_MESSAGE;
    record.uCallbackMessage = callbackMessage;
    return record;
}

void SetTrayTip(NOTIFYICONDATAW& record, const wchar_t* text)
{
    const size_t length = std::min(std::wcslen(text), std::size(record.szTip) - 1);
    std::wmemcpy(record.szTip, text, length);
    record.szTip[length] = L'\0';
    record.uFlags |= NIF_TIP;
}
