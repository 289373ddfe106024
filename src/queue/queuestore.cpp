// queuestore.cpp - the empty queue store and the seam in front of it.
#include "queue/queuestore.h"

// Passes load, store and free requests to whichever operations table QueueStoreSeam points at; the
// default table answers the first two with a non-zero result, meaning failure, and leaves the
// state untouched.
static int  EmptyLoad(QueueState *, const char *, int) { return -1; }
static int  EmptyStore(QueueState *, const char *, int, int) { return 1; }
static void EmptyFree(QueueState *) {}

const QueueStoreOps QueueEmptyStore = { EmptyLoad, EmptyStore, EmptyFree };
const QueueStoreOps *QueueStoreSeam = &QueueEmptyStore;

int QueueLoadFile(QueueState *qs, const char *path, int flags)
{
    return QueueStoreSeam->so_load(qs, path, flags);
}

int QueueStoreLine(QueueState *qs, const char *line, int index, int length)
{
    return QueueStoreSeam->so_store(qs, line, index, length);
}

void QueueFreeLines(QueueState *qs)
{
    QueueStoreSeam->so_free(qs);
}
