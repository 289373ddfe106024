// bars.h - the bars and toolboxes of the frame: toolbar, status bar,
// colour bar and the Tools toolbox.
#pragma once
#include <windows.h>

// Toolbar: shows or hides it by ToolbarVisible for the menu; lays it out
// for the frame's width and answers its height.
void ShowToolbar(HMENU menu);
int  ToolbarLayout(int frameWidth);
// Colour bar: by PaletteWindowVisible.
void ShowPaletteBar(void);
void RedrawPaletteBar(void);
struct VirtualImage;
// Refreshes the enabled state of the toolbar's buttons for the image.
void UpdateToolbarButtons(VirtualImage *vi);
// Sets and returns the cursor of a tool for the held modifier keys, or 0.
HCURSOR SetToolCursor(int toolId);
// Tools toolbox.
HWND ToolboxShow(void);
void ToolboxDestroy(void);
