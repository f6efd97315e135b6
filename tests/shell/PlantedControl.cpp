/*
 * Loading this DLL leaves the marker file in the DLL's own folder, created on process attach,
 * while its registration export does nothing and reports success.
 */
#include "PlantedControl.h"

#include <windows.h>
#include <string>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH]{};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring marker(path, length);
    // Cutting after the last backslash keeps the folder, so the marker lands beside the module.
    marker = marker.substr(0, marker.find_last_of(L'\\') + 1) + kPlantedMarker;
    HANDLE file = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
{
    return S_OK;
}
