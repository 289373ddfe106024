// objselect_placeholder_win.cpp - PLACEHOLDER for the object selection until
// the Draw-mode selection lands: nothing can be selected, so there is
// nothing to clear.
#include "objects/objselect.h"

void ObjDeselectAll(HWND) {}
