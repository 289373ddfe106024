// colorbar_placeholder_win.cpp - stand-in of the colour bar until it is built.
#include "shell/colorbar.h"

void ShowPaletteBar(void) {}
void RedrawPaletteBar(void) {}
