// queuehooks_placeholder.cpp - PLACEHOLDER bodies of the queue hooks that
// belong to other modules (shell, image store, vector objects, image files,
// raster tools). Each answers 0 ("go on") to every code, so the command
// table is complete and lines with these commands parse and run. The
// owning module replaces a body by defining the hook itself and removing
// it here.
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
