#pragma once
// The folder of the running test executable, with a trailing backslash: the build puts the files a
// test needs (the control, the simulator, fixtures) beside it.
#include <windows.h>

#include <string>

inline std::wstring TestExecutableFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}
