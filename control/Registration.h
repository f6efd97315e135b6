#pragma once
// Self-registration: the class (with its in-process server and threading model), the ProgID and
// the embedded type library.
#include <windows.h>

namespace vozadora
{

HRESULT RegisterServer();
// Removes whatever registration exists; keys already gone are not an error.
HRESULT UnregisterServer();

} // namespace vozadora
