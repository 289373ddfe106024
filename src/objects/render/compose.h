// objects/render/compose.h - the compose task: pastes a source (the internal clipboard,
// an image file, a region of another window) onto four destination
// corners of a target image through the resampling engine. Its core
// renders nothing yet: the task checks its source and target, prepares
// the engine and calls ComposeCore, which answers 0, so the target is
// not changed.
//
// Usage: the frame tool fills a ComposeParams and calls ComposeStart; the
// worker (ComposeTask) runs on a task thread and its completion
// (ComposeTaskDone) on the user-interface thread. ComposeWork holds the
// portable steps of the worker.
#pragma once
#include "platform/pvbase.h"
#include "objects/render/resample.h"

// The blend flags of a paste: none for the key-colour and alpha masks, the
// as-is bit for padded margins, straight otherwise; then the merge mode's.
u32 ComposeBlendFlags(u32 maskMode, u32 mergeMode);

// Exact right-angle placement: along an axis at 100 % the corners cover
// exactly the source's pixel count (w x h source).
void ComposePlaceRightAngle(ComposeParams *params, i32 w, i32 h);

// The worker's steps after the source is held: angle, blend and engine
// flags, kernel table, placement, the target check (the "Compose Error"
// box when the paste misses the target), ComposeCore, reporting. The
// kernel table it builds is freed before it returns. 0, or -4 after a
// reported failure.
int ComposeWork(ComposeParams *params, PvHandle targetWindow);

#ifdef _WIN32
#include <windows.h>
struct TaskDesc;
// 0 when the task was started, -4 on failure.
int  ComposeStart(HWND view, const ComposeParams *params, u32 command);
i32  ComposeTask(TaskDesc *task);
void ComposeTaskDone(TaskDesc *task);
#endif
