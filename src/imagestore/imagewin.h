// imagewin.h - image edit windows: the active one and their layout.
#pragma once
#include <windows.h>

// The active image edit window (MDI child with a record), or 0.
HWND GetActiveImageWindow(void);
// Restores an edit window fitted to its image after the full-screen view.
void FitRestoreImageWindow(HWND child, int activate);
// Rebuilds the zoom menu of a window for a menu bar.
void ZoomBuildMenu(HWND child, HMENU menu);
