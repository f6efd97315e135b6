#pragma once
// The resources this process holds: private bytes (under Wine the pagefile usage, which is its
// anonymous resident memory; Wine reports PrivateUsage as 0), kernel handles, GDI and USER objects.
// Wine answers GetProcessHandleCount and GetGuiResources with 0: handles are then counted in the
// system's handle list and GDI objects in Wine's GDI handle table; USER objects stay unknown there.
#include <windows.h>

#include <optional>
#include <string>

struct ProcessFigures
{
    SIZE_T privateBytes = 0;
    std::optional<DWORD> handles;
    std::optional<DWORD> gdiObjects;
    std::optional<DWORD> userObjects;

    static ProcessFigures Now();
    std::string Describe() const;
    // Each known count at most `slack` above the baseline's, and private bytes at most `byteSlack`.
    bool Within(const ProcessFigures& baseline, SIZE_T byteSlack, DWORD handleSlack, DWORD guiSlack) const;
    // The changes from the baseline, with the bounds.
    std::string Compare(const ProcessFigures& baseline, SIZE_T byteSlack, DWORD handleSlack,
                        DWORD guiSlack) const;
};
