// densitometer_placeholder_win.cpp - stand-in of the densitometer until it
// is built.
#include "rastertools/densitometer.h"

HWND DensitometerWindow;

void ShowDensitometer(void) {}
