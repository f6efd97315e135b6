#include "ui/VOZadoraTestDlg.h"

// Link events. Until the connection life cycle takes them over they change nothing.
BOOL CVOZadoraTestDlg::OnConnected(int, int)
{
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnConnectFailed(int, int)
{
    return TRUE;
}

BOOL CVOZadoraTestDlg::OnClosed(int, int)
{
    return TRUE;
}
