// queuestate.cpp - the QueueState template.
#include "queue/queuestate.h"
#include <cstring>

// Prepares a zeroed queue state with its non-zero defaults and keeps its error text, which one
// call replaces and the other extends, cut to the array's size.
void QueueStateInitTemplate(QueueState *qs)
{
    std::memset(qs, 0, sizeof *qs);
    qs->qs_loopIncrement = 1;
    qs->qs_numberChar[0] = '#';
    qs->qs_fillChar[0] = '0';
    qs->qs_listChar[0] = '@';
    std::strcpy(qs->qs_logFileName, "QUEUE.LOG");
    qs->qs_loopDepth = -1;
    qs->qs_suspendPos[0] = 6;
    qs->qs_suspendPos[1] = 6;
    qs->qs_suspendPos[2] = 160;
    qs->qs_suspendPos[3] = 54;
}

void QueueSetError(QueueState *qs, const char *text)
{
    qs->qs_errorText[0] = 0;
    QueueAppendError(qs, text);
}

void QueueAppendError(QueueState *qs, const char *text)
{
    if (!text)
        return;
    size_t used = std::strlen(qs->qs_errorText);
    // One byte stays reserved for the terminator, so a full text of 1023 characters leaves room 0
    // and appends nothing more.
    size_t room = sizeof qs->qs_errorText - 1 - used;
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(qs->qs_errorText + used, text, n);
    qs->qs_errorText[used + n] = 0;
}
