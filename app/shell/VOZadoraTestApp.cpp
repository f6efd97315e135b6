#include "shell/VOZadoraTestApp.h"

BOOL CVOZadoraTestApp::InitInstance()
{
    // Nothing to run yet: the frame window arrives with start-up.
    return FALSE;
}
