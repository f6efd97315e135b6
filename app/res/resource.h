#pragma once
// Resource ids of the executable.

#define IDR_MAINFRAME 128

#define IDI_TRAY_CONNECTED 151
#define IDI_TRAY_CONNECTING 152
#define IDI_TRAY_DISCONNECTED 153

// The main dialog and its controls.
#define IDD_VOZADORATEST_DIALOG 102
#define IDC_LOCK_DOWN 1011
#define IDC_FORCE_UNLOCK 1012
#define IDC_ADD_HOST 1013
#define IDC_FILTER 1014
#define IDC_DOOR_TREE 1016
#define IDC_LOCK_DOWN_CAPTION 1019
#define IDC_FORCE_UNLOCK_CAPTION 1020
#define IDC_FILTER_CAPTION 1021
#define IDC_ADD_HOST_CAPTION 1022
#define IDC_PROGRESS 1024

// The hidden control host and its client control.
#define IDD_VOZADORA_DIALOG 103
#define IDC_VOZADORA 1000
