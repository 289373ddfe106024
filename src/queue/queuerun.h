// queuerun.h - running queues: the running-queue list.
#pragma once

struct QueueState;

// Cancels every suspended queue and empties the list of running queues.
void QueueCancelAll(void);
// 1 when `qs` is a queue state of this program that is alive (the
// master, or one on the running-queue list).
int  QueueStateIsLive(const QueueState *qs);
