// densitometer.h - the densitometer toolbox.
#pragma once
#include <windows.h>

extern HWND DensitometerWindow;   // or 0

// Shows, creates or hides the densitometer by DensitometerVisible.
void ShowDensitometer(void);
