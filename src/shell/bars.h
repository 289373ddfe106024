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
// Tools toolbox.
HWND ToolboxShow(void);
void ToolboxDestroy(void);
