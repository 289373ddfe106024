// layers_placeholder_win.cpp - stand-in of the Layers toolbox until it is
// built.
#include "objedit/layers.h"

HWND LayersToolboxWindow;

void LayersListSync(void) {}
