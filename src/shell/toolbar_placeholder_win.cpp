// toolbar_placeholder_win.cpp - stand-in of the toolbar until it is built.
#include "shell/toolbar.h"

void ShowToolbar(HMENU) {}
void UpdateToolbarButtons(VirtualImage *) {}
int  ToolbarLayout(int) { return 0; }
