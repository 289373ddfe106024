// queueloop.cpp - loop stack arithmetic of a playing queue, in 64 bits.
#include "queue/queueloop.h"
#include "queue/queuestate.h"

// Keeps the nested loops of a queue as a stack in its state, with qs_loopDepth as the index of the
// innermost loop and a negative depth for none. Opening copies the loop values, stepping moves the
// counter and closes a finished loop.
i64 QueueLoopEnd(i32 start, i32 repetitions, i32 increment)
{
    // |repetitions x increment| < 2^62: no 64-bit overflow either.
    return (i64)repetitions * (i64)increment + (i64)start;
}

bool QueueLoopOpen(QueueState *qs, i32 firstLine, i32 lastLine)
{
    if (qs->qs_loopDepth + 1 >= QUEUE_LOOP_DEPTH)
        return false;
    QueueLoop &l = qs->qs_loops[++qs->qs_loopDepth];
    l.ql_start = qs->qs_loopStart;
    l.ql_repetitions = qs->qs_loopRepetitions;
    l.ql_increment = qs->qs_loopIncrement;
    l.ql_end = QueueLoopEnd(l.ql_start, l.ql_repetitions, l.ql_increment);
    l.ql_counter = l.ql_start;
    l.ql_firstLine = firstLine;
    l.ql_endLine = lastLine;
    return true;
}

bool QueueLoopStep(QueueState *qs)
{
    if (qs->qs_loopDepth < 0)
        return true;
    QueueLoop &l = qs->qs_loops[qs->qs_loopDepth];
    l.ql_counter += l.ql_increment;
    // Start 0, 3 repetitions, increment 1: end 3, so counters 1 and 2 run the body again and 3
    // closes. Increment 0 closes after one pass.
    bool done = l.ql_increment < 0 ? l.ql_end >= l.ql_counter : l.ql_end <= l.ql_counter;
    if (done)
        --qs->qs_loopDepth;
    return done;
}

i64 QueueLoopCounter(const QueueState *qs, i64 outward)
{
    if (qs->qs_loopDepth < 0)
        return 0;
    i64 level = qs->qs_loopDepth - outward;
    if (level < 0)
        level = 0;
    if (level >= QUEUE_LOOP_DEPTH)
        level = QUEUE_LOOP_DEPTH - 1;
    return qs->qs_loops[level].ql_counter;
}
