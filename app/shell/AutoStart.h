#pragma once
#include <windows.h>

// The autostart value "Kestrane" under HKLM's Run key, in the 64-bit view: written as
// "<executable path>" /minimize (REG_SZ, byte count without the terminating NUL) when enabled,
// deleted when not. Failures leave the value as it was.
void SetAutoStart(BOOL enable);

extern const wchar_t kRunKey[];
extern const wchar_t kAutoStartValue[];
