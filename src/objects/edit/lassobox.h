// objects/edit/lassobox.h - the Lasso edit toolbox, the node popup of the nodes tool,
// and the control-grid layout both kinds of toolbox use.
//
// The Lasso edit toolbox has no dialog layout in this program: creating it
// fails, showing it shows nothing and the operations on it find no window.
// The node popup (dialog 28300) is created hidden at start-up and shown
// centred on the pointer; while shown, the frame and the toolboxes are
// disabled and a button press hides it and forwards node commands to the
// frame.
#pragma once
#include <windows.h>

extern HWND LassoBoxWindow;     // or 0
extern HWND NodeEditWindow;     // the node popup, or 0

// Shows or hides the lasso box by LassoBoxVisible.
void ShowLassoBox(void);
HWND LassoBoxCreate(void);
void LassoBoxHide(void);
void LassoBoxUpdateButtons(HWND window);


int  NodeBoxShow(void);
void NodeBoxHide(void);
void NodeBoxUpdateButtons(HWND dialog);
