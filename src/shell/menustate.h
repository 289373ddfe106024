// menustate.h - command availability and the state of menu items.
#pragma once
#include <windows.h>

struct VirtualImage;

// 1 when the command may run now for the image (or none).
int CommandEnabled(VirtualImage *record, int commandId);
// Draw-mode pass over an opening popup: 1 when it handled every item.
int MenuInitDrawMode(HMENU popup);
// Image-mode pass: enabled, checked and text state of the items it knows.
void MenuInitImageMode(HMENU popup);
