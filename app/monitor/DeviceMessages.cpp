#include "ui/VOZadoraTestDlg.h"

// The device messages are registered from the start; until the model follows them they are ignored.
void CVOZadoraTestDlg::OnHostParam(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnCheckAlive(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnCtrlParam(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnCtrlStatus(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnDoorParam(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnDoorStatus(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnDoorWorkMode(LPCWSTR, int) {}
void CVOZadoraTestDlg::OnRemoveMonitor(LPCWSTR, int) {}
