// queuerecord.h - the queue recorder: each command the user runs becomes a
// queue line of its word and its parameters with the values the settings
// hold after it ran, so that playing the line repeats the command with
// the same settings and without its dialog.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

enum QueueRecordOp { QR_START = 1, QR_STOP = 2, QR_COMMAND = 3, QR_TOGGLE = 4 };

// Builds the line of the state's current command row in its line buffer
// (the cursor ends behind it). 6 without a row, else the result of the
// last hook call with code 5 (0 when none was made).
int QueueBuildLine(PvHandle window, QueueState *qs);
