// queuelist.cpp - the running-queue list and what the user interface asks
// of it.
#include "queue/queuelist.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "queue/queuestatus.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include <cstring>

// Keeps the queues that are playing or suspended in a growing array of pointers, in the order they
// were added. QueueListAddRemove does the changes and calls QueueListGrow for room; the other
// functions search the array or read its count. The list does not own its queues: removal or
// emptying frees no QueueState.
QueueList RunningQueues = { nullptr, sizeof(QueueState *), 0, 0 };

int QueueListGrow(QueueList *list, int grow)
{
    if (!grow) {
        MemFree(list->ql_items);
        list->ql_items = nullptr;
        list->ql_count = list->ql_capacity = 0;
        return 1;
    }
    if (list->ql_count < list->ql_capacity)
        return 1;
    // Grows by 32 slots: the first item takes the capacity from 0 to 32, the 33rd to 64.
    i32 capacity = list->ql_capacity + QUEUE_LIST_GROW;
    QueueState **items = (QueueState **)MemCalloc((size_t)capacity, sizeof *items);
    // The old array is still in place here, so a failed growth loses no item.
    if (!items)
        return 0;
    if (list->ql_count)
        std::memcpy(items, list->ql_items, sizeof *items * (size_t)list->ql_count);
    MemFree(list->ql_items);
    list->ql_items = items;
    list->ql_capacity = capacity;
    return 1;
}

int QueueListAddRemove(QueueList *list, QueueState *qs, int operation)
{
    if (operation == 1) {
        if (!QueueListGrow(list, 1))
            return 0;
        list->ql_items[list->ql_count++] = qs;
        return 1;
    }
    if (operation == 0)
        return QueueListGrow(list, 0);
    if (!list->ql_count)
        return 0;
    for (i32 i = 0; i < list->ql_count; ++i) {
        if (list->ql_items[i] != qs)
            continue;
        for (i32 j = i + 1; j < list->ql_count; ++j)
            list->ql_items[j - 1] = list->ql_items[j];
        // Clears the slot left over after the move, so no stale pointer stays behind the count.
        list->ql_items[--list->ql_count] = nullptr;
        break;
    }
    return 1;
}

QueueState *QueueLatestWithFlags(const QueueList *list, u32 flags)
{
    // Searching from the end finds the latest queue first.
    for (i32 i = list->ql_count - 1; i >= 0; --i) {
        QueueState *qs = list->ql_items[i];
        if (qs && (!flags || (qs->qs_flags & flags)))
            return qs;
    }
    return nullptr;
}

int QueueListHas(const QueueList *list, const QueueState *qs)
{
    for (i32 i = 0; i < list->ql_count; ++i)
        if (list->ql_items[i] == qs)
            return 1;
    return 0;
}

int QueueAnySuspended(void)
{
    return QueueLatestWithFlags(&RunningQueues, QF_SUSPENDED) != nullptr;
}

int QueueAnyRunning(void)
{
    return RunningQueues.ql_count > 0;
}

int QueueStateIsLive(const QueueState *qs)
{
    // Compares addresses only, so qs may point to a queue that is already gone.
    return qs && (qs == MasterQueueState || QueueListHas(&RunningQueues, qs));
}
