#include "shell/VOZadoraTestApp.h"
#include "text/StringTable.h"

#include <windows.h>

// Built before start-up, in this order, and destroyed in the opposite one: the argument text (which
// is constant-initialised, so it precedes everything here), the application object, and the string
// table, which reads its file now so that every text and the layout direction are fixed before
// start-up begins.
CVOZadoraTestApp theApp;
CStringTable theStringTable;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return RunApplication();
}
