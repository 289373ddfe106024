// toolbar.h - the toolbar under the menu bar.
#pragma once
#include <windows.h>

struct VirtualImage;

// Shows or hides the toolbar by ToolbarVisible for a menu bar.
void ShowToolbar(HMENU menu);
// Enables and latches the toolbar buttons for an image.
void UpdateToolbarButtons(VirtualImage *record);
// Lays the toolbar out for the frame's width and answers its height.
int  ToolbarLayout(int frameWidth);
