// queuerun.h - running queues: the running-queue list.
#pragma once

struct QueueState;

// Cancels every suspended queue and empties the list of running queues.
void QueueCancelAll(void);
// 1 when `qs` is a queue state of this program that is alive (the
// master, or one on the running-queue list).
int  QueueStateIsLive(const QueueState *qs);

// Makes the view the thread's queue target and returns the previous one;
// while that queue plays, moves the busy mutex over to the new target.
void *QueueRetarget(void *view);
// Records a command line (operation 3) when the state records.
int  QueueRecord(void *window, QueueState *qs, void *message, int commandId, int operation);
