// objects/render/engineos_win.cpp - the Escape poll of the raster engines on Windows: the
// task code's poll, or a test's countdown while one is set.
#include "objects/render/engineos.h"
#include <windows.h>
#include "shell/tasks.h"

namespace {
thread_local i32 tlsPollsLeft = -1;
}

int EngineEscPressed(void)
{
    if (tlsPollsLeft < 0) return EscPressed(nullptr);
    if (tlsPollsLeft == 0) return 1;
    tlsPollsLeft--;
    return 0;
}

void EngineEscAfter(i32 polls) { tlsPollsLeft = polls; }
