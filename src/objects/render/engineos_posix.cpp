// objects/render/engineos_posix.cpp - the native stand-in of the engines' Escape poll:
// no keyboard, so only a test's countdown ends a loop.
#include "objects/render/engineos.h"

namespace {
thread_local i32 tlsPollsLeft = -1;
}

int EngineEscPressed(void)
{
    if (tlsPollsLeft < 0) return 0;
    if (tlsPollsLeft == 0) return 1;
    tlsPollsLeft--;
    return 0;
}

void EngineEscAfter(i32 polls) { tlsPollsLeft = polls; }
