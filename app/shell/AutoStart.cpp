#include "shell/AutoStart.h"
#include "framework/Handles.h"
#include "shell/Seams.h"

#include <string>

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kAutoStartValue[] = L"Kestrane";

void SetAutoStart(BOOL enable)
{
    const std::wstring path = ExecutablePath();
    HKEY rawKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &rawKey) !=
        ERROR_SUCCESS)
        return;
    RegKey key(rawKey);
    if (!enable)
    {
        ::RegDeleteValueW(key.get(), kAutoStartValue);
        return;
    }
    // A path that could not be read would start nothing at log-on; the old value is better than that.
    if (path.empty())
        return;
    const std::wstring data = L"\"" + path + L"\" /minimize";
    ::RegSetValueExW(key.get(), kAutoStartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}
