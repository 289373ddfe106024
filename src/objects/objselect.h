// objselect.h - the selection of a window's objects.
#pragma once
#include <windows.h>

// Clears the selection of the window's objects (before a command, a render
// or an export) and redraws what it framed.
void ObjDeselectAll(HWND window);
