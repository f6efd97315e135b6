/*
 * Writes and removes the registry entries for the control's class and ProgID under
 * HKEY_CLASSES_ROOT, and registers the type library embedded in the module file. RegisterServer
 * writes the class keys first and then the type library. Any failure runs UnregisterServer, so no
 * partial registration stays behind, and the result says which stage failed. Unregistration
 * deletes whole key trees and treats keys that are already gone as success.
 */
#include "control/Registration.h"

#include "control/Identity.h"
#include "control/Module.h"
#include "framework/Com.h"
#include "framework/Handles.h"

#include <olectl.h>
#include <string>

namespace vozadora
{
namespace
{

std::wstring GuidText(REFGUID guid)
{
    // A braced GUID takes 38 characters plus the terminator, so 40 is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

bool SetValue(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& value)
{
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return false;
    RegKey key(raw);
    // The byte count includes the terminating null: L"1.0" is 4 characters, 8 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            bytes) == ERROR_SUCCESS;
}

bool DeleteTree(const std::wstring& subKey)
{
    // With a subkey named, the key itself goes too.
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, subKey.c_str());
    // A key that is already absent counts as removed, so unregistering twice succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RegisterClassKeys(const std::wstring& path)
{
    const std::wstring clsidKey = L"CLSID\\" + GuidText(kClsid);
    // The && chain stops at the first failed write. The empty Control value marks the class as a
    // control.
    return SetValue(HKEY_CLASSES_ROOT, clsidKey, nullptr, kClassName) &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", nullptr, path) &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\ProgID", nullptr, kProgId) &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\TypeLib", nullptr, GuidText(kLibid)) &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\Version", nullptr, L"1.0") &&
           SetValue(HKEY_CLASSES_ROOT, clsidKey + L"\\Control", nullptr, L"") &&
           SetValue(HKEY_CLASSES_ROOT, kProgId, nullptr, kClassName) &&
           SetValue(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\CLSID", nullptr, GuidText(kClsid));
}

bool RegisterTypeLibrary(const std::wstring& path)
{
    ComPtr<ITypeLib> library;
    // REGKIND_NONE only loads the library; the call below registers it under the module path.
    if (FAILED(::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put())))
        return false;
    // RegisterTypeLib needs a writable path buffer on some versions.
    std::wstring pathCopy = path;
    return SUCCEEDED(::RegisterTypeLib(library.get(), pathCopy.data(), nullptr));
}

} // namespace

HRESULT RegisterServer()
{
    const std::wstring path = ModulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    if (!RegisterClassKeys(path))
    {
        UnregisterServer();
        return SELFREG_E_CLASS;
    }
    if (!RegisterTypeLibrary(path))
    {
        UnregisterServer();
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

HRESULT UnregisterServer()
{
    // An unregistered type library is not an error: unregistration must be repeatable.
    ::UnRegisterTypeLib(kLibid, kLibVersionMajor, kLibVersionMinor, LANG_NEUTRAL, SYS_WIN32);
    const bool classGone = DeleteTree(L"CLSID\\" + GuidText(kClsid));
    const bool progIdGone = DeleteTree(kProgId);
    return classGone && progIdGone ? S_OK : SELFREG_E_CLASS;
}

} // namespace vozadora
