#pragma once
// Resource ids of the executable.

#define IDR_MAINFRAME 128

#define IDI_TRAY_CONNECTED 151
#define IDI_TRAY_CONNECTING 152
#define IDI_TRAY_DISCONNECTED 153

// The door tree's images, listed here in the order of its image list.
#define IDI_HOST_CONNECTED 139
#define IDI_HOST_DISCONNECTED 140
#define IDI_CONTROLLER_ONLINE 134
#define IDI_CONTROLLER_OFFLINE 135
#define IDI_DOOR_OPEN 161
#define IDI_DOOR_CLOSED 162
#define IDI_DOOR_FORCE_UNLOCKED 164
#define IDI_DOOR_LOCKED_DOWN 163

// The main dialog's artwork: the two emergency buttons in their four looks, the add-host and
// filter buttons, and the filter menu's item bitmaps.
#define IDB_LOCK_DOWN 143
#define IDB_LOCK_DOWN_FOCUSED 144
#define IDB_LOCK_DOWN_DISABLED 145
#define IDB_LOCK_DOWN_PRESSED 146
#define IDB_FORCE_UNLOCK 147
#define IDB_FORCE_UNLOCK_FOCUSED 148
#define IDB_FORCE_UNLOCK_DISABLED 149
#define IDB_FORCE_UNLOCK_PRESSED 150
#define IDI_ADD_HOST 138
#define IDI_FILTER 141
#define IDB_MENU_UNLOCK 165
#define IDB_MENU_LOCK 166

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

// The filter menu's commands.
#define ID_FILTER_UNLOCK 30000
#define ID_FILTER_LOCK 30001
#define ID_FILTER_REFRESH 30002

// The about box.
#define IDD_ABOUTBOX 100
#define IDC_ABOUT_NAME 1017
#define IDC_ABOUT_VERSION 1018

// The host dialog.
#define IDD_HOST_DIALOG 104
#define IDC_HOST_NAME_LABEL 1001
#define IDC_HOST_NAME 1002
#define IDC_HOST_ADDRESS_LABEL 1003
#define IDC_HOST_ADDRESS 1004
#define IDC_HOST_PORT_LABEL 1005
#define IDC_HOST_PORT 1006
#define IDC_HOST_USER_LABEL 1007
#define IDC_HOST_USER 1008
#define IDC_HOST_PASSWORD_LABEL 1009
#define IDC_HOST_PASSWORD 1010

// The hidden control host and its client control.
#define IDD_VOZADORA_DIALOG 103
#define IDC_VOZADORA 1000
