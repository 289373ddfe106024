// queuelog.h - the queue log: one text line per logged queue line or
// reported message, appended to the queue's log file.
//
// A line reads (index) "texts", where index is the queue's current line
// (from 0) and the texts are joined by blanks; with the time stamp flag
// the local time stands between the index and the texts ("... : ").
// Every line break becomes a blank, so one entry is one line of the file.
// The line also becomes the queue's error context (what [ONERROR] passes
// on and what messages quote).
#pragma once
#include <cstdarg>
#include "platform/pvbase.h"

struct QueueState;

// Writes one log line from `count` texts (const char *; a null text is
// left out). Returns 0, or 5 when the file could not be opened or written:
// the log file name is then emptied and logging turned off.
int QueueLog(QueueState *qs, int count, ...);
int QueueLogV(QueueState *qs, int count, va_list texts);

// The time text of a stamped line (ctime's 24 characters and a line break
// by default): tests fix it.
typedef const char *(*QueueLogClockFn)(void);
extern QueueLogClockFn QueueLogClockSeam;
