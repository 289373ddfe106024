// queuestatus_placeholder.cpp - PLACEHOLDER until the queue player lands:
// no queue runs or waits.
#include "queue/queuestatus.h"

int QueueAnySuspended(void) { return 0; }
int QueueAnyRunning(void) { return 0; }
