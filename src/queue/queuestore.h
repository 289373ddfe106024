// queuestore.h - the queue store: where a queue's lines live.
//
// This program has no queue editor and loads no queue files: its store is
// empty (a load fails, a line is never kept, nothing is freed), so no
// queue ever holds lines to play and Play stays disabled. The three
// operations go through one seam so that tests can put a store that reads
// queue files and keeps recorded lines.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

struct QueueStoreOps {
    // 0 when the file's lines were loaded into the state.
    int  (*so_load)(QueueState *qs, const char *path, int flags);
    // 0 when the line was stored as line `index` of the state.
    int  (*so_store)(QueueState *qs, const char *line, int index, int length);
    // Frees the state's lines and clears its line fields.
    void (*so_free)(QueueState *qs);
};

// The store in use (the empty store by default).
extern const QueueStoreOps *QueueStoreSeam;
extern const QueueStoreOps QueueEmptyStore;

int  QueueLoadFile(QueueState *qs, const char *path, int flags);
int  QueueStoreLine(QueueState *qs, const char *line, int index, int length);
void QueueFreeLines(QueueState *qs);
