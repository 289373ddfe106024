// queuehooks_empty.cpp - the queue hooks that do nothing: those of the
// commands whose features the program keeps inert (preferences, print and
// page set-up, paste, image control, custom filter, alpha-mask apply, colour
// plane, warp, window link, brushes), the lasso file commands (their file
// reader reports a name it cannot open) and window select. Each answers 0
// ("go on") to every code, so the lines parse and run.
#include "queue/queuehooks.h"

int QueuePrefsHook(PvHandle, QueueState *, int) { return 0; }
int QueuePrintHook(PvHandle, QueueState *, int) { return 0; }
int QueuePasteHook(PvHandle, QueueState *, int) { return 0; }
int QueueImageControlHook(PvHandle, QueueState *, int) { return 0; }
int QueueCustomFilterHook(PvHandle, QueueState *, int) { return 0; }
int QueueAlphaMaskHook(PvHandle, QueueState *, int) { return 0; }
int QueueColorPlaneHook(PvHandle, QueueState *, int) { return 0; }
int QueueWarpHook(PvHandle, QueueState *, int) { return 0; }
int QueueWindowLinkHook(PvHandle, QueueState *, int) { return 0; }
int QueueBrushHook(PvHandle, QueueState *, int) { return 0; }
int QueueLassoFileHook(PvHandle, QueueState *, int) { return 0; }
int WindowSelectQueueHook(PvHandle, QueueState *, int) { return 0; }
