// queuerun.cpp - the running-queue list.
#include "queue/queuerun.h"
#include "shell/settings.h"

void QueueCancelAll(void) {}

int QueueStateIsLive(const QueueState *qs)
{
    // Only the master counts here; the null test keeps a null master from matching null.
    return qs && qs == MasterQueueState;
}

void *QueueRetarget(void *) { return nullptr; }
int  QueueRecord(void *, QueueState *, void *, int, int) { return 0; }
