#include "shell/MainWindow.h"

const wchar_t kMainFrameTitle[] = L"KestraneMainFrame";

CMainWindow::CMainWindow()
{
    Create(kMainFrameTitle, WS_OVERLAPPEDWINDOW);
}
