#include "shell/VOZadoraTestApp.h"
#include "framework/WinApp.h"

#include <windows.h>

// The one application object; RunApplication drives it.
CVOZadoraTestApp theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return RunApplication();
}
