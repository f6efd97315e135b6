#pragma once
// The identity text of a host: a GUID written without braces, its third group in lower case.
#include <cstdint>
#include <string>

struct HostGuid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

std::wstring FormatIdentityText(const HostGuid& guid);

// A fresh GUID from the platform, as text. The one place where the model calls the platform.
std::wstring NewIdentityText();
