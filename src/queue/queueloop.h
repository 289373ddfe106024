// queueloop.h - the loop stack of a playing queue.
//
// The end value is repetitions x increment + start and the counter steps
// by the increment; both are 64-bit, so no loop wraps around 32 bits: a
// counter beyond the 32-bit range reaches a parameter as an out-of-range
// value instead of a wrapped number.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

i64 QueueLoopEnd(i32 start, i32 repetitions, i32 increment);
// Opens a loop from the state's loop values with its body starting at
// firstLine and lasting to lastLine. Returns false at the depth limit.
bool QueueLoopOpen(QueueState *qs, i32 firstLine, i32 lastLine);
// Steps the innermost loop; returns true when it is done (it is closed
// then), false when the body runs again. No loop open: true.
bool QueueLoopStep(QueueState *qs);
// The counter of the loop `outward` levels out from the innermost one
// (0 innermost; beyond the outermost, the outermost); 0 when none is open.
i64 QueueLoopCounter(const QueueState *qs, i64 outward);
