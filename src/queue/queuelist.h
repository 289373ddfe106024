// queuelist.h - the running-queue list: every queue that plays or waits
// suspended, from its start until its completion removes it. Used on the
// user-interface thread only (players are listed before their thread
// starts and removed by their completion).
#pragma once
#include "platform/pvbase.h"

struct QueueState;

struct QueueList {
    QueueState **ql_items;   // none while the list is empty
    u32 ql_elementSize;      // sizeof(QueueState *)
    i32 ql_count;
    i32 ql_capacity;
};

enum { QUEUE_LIST_GROW = 32 };

// The process-wide list.
extern QueueList RunningQueues;

// Operation 1 appends the queue; 0 empties the list and frees its array;
// any other value removes the queue (later items move down; a queue not
// listed changes nothing). Returns 1, or 0 when the array cannot grow or
// the list is empty.
int  QueueListAddRemove(QueueList *list, QueueState *qs, int operation);
// Makes room for one more item (grow != 0), or frees the array (grow 0).
// 0 when no memory is left.
int  QueueListGrow(QueueList *list, int grow);
// The last listed queue with any of the flags (flags 0: the last one).
QueueState *QueueLatestWithFlags(const QueueList *list, u32 flags);
// 1 when the queue is on the list.
int  QueueListHas(const QueueList *list, const QueueState *qs);
