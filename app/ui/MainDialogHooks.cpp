#include "ui/VOZadoraTestDlg.h"

// Where the main dialog hands on to host management, the host list file and the about box. They are
// not wired to the dialog yet, so each of these does nothing for now: adding a host (button 1013), the
// tree's context menu, reading the host list at initialisation, writing it at destruction, and the
// system menu's about item.

void CVOZadoraTestDlg::OnAddHost() {}

BOOL CVOZadoraTestDlg::OnDoorTreeRClick(int32_t, int32_t, int, int)
{
    return TRUE;
}

void CVOZadoraTestDlg::LoadHostList() {}

void CVOZadoraTestDlg::SaveHostList() {}

void CVOZadoraTestDlg::OnAppAbout() {}
