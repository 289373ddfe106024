// queuerun.cpp - the running-queue list.
#include "queue/queuerun.h"
#include "shell/settings.h"

void QueueCancelAll(void) {}

int QueueStateIsLive(const QueueState *qs)
{
    return qs && qs == MasterQueueState;
}
