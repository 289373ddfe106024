// engineos_win.cpp - the Escape poll of the raster engines on Windows.
#include "objects/engineos.h"
#include <windows.h>
#include "shell/tasks.h"

int EngineEscPressed(void) { return EscPressed(nullptr); }

void EngineEscAfter(i32) {}
