// objects/render/engineos.h - what the raster engines (row merge, softness, resampling,
// compose) need of the platform: the Escape poll of a long row loop. The
// Windows build asks the task code; the native build has no keyboard.
// Tests may set a countdown in both.
#pragma once
#include "platform/pvbase.h"

// 1 when the user asked to stop (a released Escape), else 0.
int EngineEscPressed(void);

// Tests: the poll answers 1 once `polls` further polls have been made; a
// negative count ends the countdown (the native build then never stops,
// the Windows build asks the task code again).
void EngineEscAfter(i32 polls);
