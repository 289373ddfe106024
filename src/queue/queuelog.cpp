// queuelog.cpp - queue log entries of reported messages.
#include "queue/queuelog.h"
#include "queue/queuestate.h"

void QueueLogReport(QueueState *qs, const char *caption, const char *text)
{
    // The log file itself is written by the queue player's log; the entry
    // marks the command failed so that the player applies its error rules.
    (void)caption;
    (void)text;
    if (qs)
        qs->qs_commandFailed = 1;
}
