// queuerun.h - playing queues: starting a play, the player task, retargeting,
// suspending, resuming and cancelling, and the recorder's entry point.
//
// A play runs on a copy of the queue (QueuePlay), listed in RunningQueues
// from its start until its completion (QueuePlayDone) on the user-interface
// thread. The player task holds the target image's busy mutex for the
// whole play, except while the queue is suspended.
#pragma once
#include "platform/pvbase.h"

struct QueueState;
struct TaskDesc;
struct VirtualImage;

// Starts playing a copy of the queue for the image window. 0 when the play
// started, -4 when it failed (reported). In test mode (flag 0x40) the lines
// are only parsed, at once, on the calling thread.
int  QueuePlay(PvHandle window, QueueState *qs);
// Plays the file "QUEUES\" + name: 0 when there is no such file, else
// non-zero.
int  QueuePlayNamed(PvHandle window, const char *name);
// The player task's worker: 1 without a descriptor, else 0.
int  QueuePlayerMain(TaskDesc *task);
// The player task's completion (user-interface thread).
void QueuePlayDone(TaskDesc *task);
// Refreshes the current tool and the bars after a queue or a suspension.
void QueueToolRefresh(VirtualImage *vi);

// A playing queue's thread gives up the busy mutex of its target image
// (QueueRetarget takes the next one).
void QueueReleaseTarget(void);

// 1 when `qs` is a queue state of this program that is alive (the
// master, or one on the running-queue list).
int  QueueStateIsLive(const QueueState *qs);

// Makes the view the thread's queue target and returns the previous one;
// while that queue plays, moves the busy mutex over to the new target.
void *QueueRetarget(void *view);

// Commands 6134 suspend, 6135 resume and 6136 cancel; without a queue the
// last suspended one is taken. 1 when handled, 0 with nothing to do.
int  QueueSuspendResume(QueueState *qs, int command);
// Posts a release of Escape to the thread working on the image (none: the
// last running queue's). 1 when one was posted.
int  CancelWindowTask(VirtualImage *vi);
// At exit: cancels every suspended queue, waits for those players, and
// empties the list of running queues.
void QueueCancelAll(void);
// The task threads of the queues that play and are not halted by a
// suspension (close hands them to the waiter): calls add(thread, context)
// for each.
void QueuePlayingThreads(void (*add)(void *thread, void *context), void *context);
// 1 when the view is the target of a queue that plays and is not halted.
int  QueueIsPlayingTarget(PvHandle view);
// The objects of a view whose image is busy: the queue playing on the view
// when it is between lines, whose next line then waits until
// QueuePaintObjectsEnd(that queue). Null when another task has the image,
// or when a line is running: that line then repaints the view when it ends.
QueueState *QueuePaintObjectsBegin(PvHandle view);
void QueuePaintObjectsEnd(QueueState *held);

// The suspended-queue dialog (7400) of a queue, and its layout from the
// four "POSN=" values (dialog units).
void QueueSuspendDlgCreate(QueueState *qs);
void QueueSuspendDlgLayout(PvHandle dialog, const i32 *position);

// The recorder: operation 1 starts, 2 ends, 4 toggles recording; 3 records
// the command given by id (or, with id 0, by the name in `name`). Returns
// 0 or the hook's veto.
int  QueueRecord(void *window, QueueState *qs, void *name, int commandId, int operation);
