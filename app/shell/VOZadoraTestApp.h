#pragma once
#include "framework/WinApp.h"

// The application object: its start-up decides whether this process becomes the running instance.
class CVOZadoraTestApp : public CWinApp
{
public:
    BOOL InitInstance() override;
};
