// engineos.h - what the raster engines (row merge, softness, resampling,
// compose) need of the platform: the Escape poll of a long row loop. The
// Windows build asks the task code; the native build answers from a
// counter that tests set.
#pragma once
#include "platform/pvbase.h"

// 1 when the user asked to stop (a released Escape), else 0.
int EngineEscPressed(void);

// Native build only: the poll answers 1 once `polls` further polls have
// been made (a negative count: never). Tests use it to cancel a loop.
void EngineEscAfter(i32 polls);
