// menustate_win.cpp - command availability and menu state.
#include "shell/menustate.h"

int CommandEnabled(VirtualImage *, int) { return 1; }
int MenuInitDrawMode(HMENU) { return 0; }
void MenuInitImageMode(HMENU) {}
