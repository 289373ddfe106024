// lassobox_placeholder_win.cpp - stand-in of the lasso and node-edit boxes
// until they are built.
#include "objedit/lassobox.h"

HWND LassoBoxWindow;
HWND NodeEditWindow;

void ShowLassoBox(void) {}
