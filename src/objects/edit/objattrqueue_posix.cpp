// objects/edit/objattrqueue_posix.cpp - the native build has no object router:
// "APPLY:EDGES" and "APPLY:SHADOW" start from the settings as they are.
#include "queue/queuehooks.h"

int EdgeStyleQueueHook(PvHandle, QueueState *, int) { return 0; }
int QueueApplyShadow(PvHandle, QueueState *, int) { return 0; }
