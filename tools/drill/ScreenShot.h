#pragma once
// A part of the screen (the virtual desktop under Wine) saved as a PNG file.
#include <windows.h>

#include <string>

// False when the screen could not be read or the file not written.
bool SaveScreenPng(const RECT& area, const std::wstring& path);
