// lassobox.h - the lasso edit toolbox and the node-edit box.
#pragma once
#include <windows.h>

extern HWND LassoBoxWindow;     // or 0
extern HWND NodeEditWindow;     // or 0

// Shows or hides the lasso box by LassoBoxVisible.
void ShowLassoBox(void);
