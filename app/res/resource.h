#pragma once
// Resource ids of the executable.

#define IDR_MAINFRAME 128

#define IDI_TRAY_CONNECTED 151
#define IDI_TRAY_CONNECTING 152
#define IDI_TRAY_DISCONNECTED 153
