// windownext_posix.cpp - without windows there is no other window to move
// to: the hook lets the line run as it is.
#include "queue/queuehooks.h"

int WindowNextQueueHook(PvHandle, QueueState *, int) { return 0; }
