// queuestate.cpp - the QueueState template.
#include "queue/queuestate.h"
#include <cstring>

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
