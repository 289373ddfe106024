// queuelog.h - the queue log as the error reporters use it.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

// Appends a reported message with its caption to the queue's log and
// marks the queue's current command as failed.
void QueueLogReport(QueueState *qs, const char *caption, const char *text);
