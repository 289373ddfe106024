// bars_win.cpp - bars and toolboxes.
#include "shell/bars.h"

// Returns at once from every bar and toolbox call: the toolbar takes no height and the handles are
// null.
void ShowToolbar(HMENU) {}
int  ToolbarLayout(int) { return 0; }
void ShowPaletteBar(void) {}
void RedrawPaletteBar(void) {}
HWND ToolboxShow(void) { return nullptr; }
void ToolboxDestroy(void) {}
void UpdateToolbarButtons(VirtualImage *) {}
HCURSOR SetToolCursor(int) { return nullptr; }
