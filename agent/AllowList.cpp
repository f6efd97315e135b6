#include "AllowList.h"
#include "AdministratorsOnlySecurity.h"
#include "framework/Handles.h"

namespace agent
{
const wchar_t kParametersKey[] = L"SYSTEM\\CurrentControlSet\\Services\\OrvStartupAgent\\Parameters";
const wchar_t kAllowedProgramValue[] = L"AllowedProgram";

namespace
{
// Calls `fill(buffer, size)`, which returns the characters written or the size it needs, as both
// path functions do; empty on failure.
template <class Fill> std::wstring PathFrom(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries)
    {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
        {
            buffer.resize(length);
            return buffer;
        }
        buffer.assign(length, L'\0');
    }
    return {};
}
} // namespace

std::wstring CanonicalPath(const std::wstring& path)
{
    if (path.empty())
        return {};
    const std::wstring full = PathFrom([&](wchar_t* buffer, DWORD size)
                                       { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    if (full.empty())
        return {};
    // Short names are looked up on local drives only: the path may come from the INI file, and looking
    // up a share's path would make the service connect to any server an account names there.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\')
        return full;
    const std::wstring expanded =
        PathFrom([&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(full.c_str(), buffer, size); });
    // A missing file has no long name to find; its full path is all there is.
    return expanded.empty() ? full : expanded;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    const std::wstring first = CanonicalPath(a);
    const std::wstring second = CanonicalPath(b);
    return !first.empty() && !second.empty() &&
           ::CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                  static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

std::wstring AllowedProgram()
{
    wchar_t value[1024]{};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kParametersKey, kAllowedProgramValue, RRF_RT_REG_SZ, nullptr,
                       value, &size) != ERROR_SUCCESS)
        return {};
    return CanonicalPath(value);
}

bool SetAllowedProgram(const std::wstring& program)
{
    const std::wstring full =
        PathFrom([&](wchar_t* buffer, DWORD size)
                 { return ::GetFullPathNameW(program.c_str(), size, buffer, nullptr); });
    AdministratorsOnlySecurity security(KEY_ALL_ACCESS, KEY_READ);
    if (full.empty() || !security.valid())
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.descriptor(), FALSE};
    HKEY rawKey = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_SET_VALUE | WRITE_DAC,
                          &attributes, &rawKey, nullptr) != ERROR_SUCCESS)
        return false;
    RegKey key(rawKey);
    // An existing key keeps the access list it was created with, so it is set again.
    if (::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            security.descriptor()) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), kAllowedProgramValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(full.c_str()),
                            static_cast<DWORD>((full.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
} // namespace agent
