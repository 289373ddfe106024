// queuestatus.h - whether queues run or wait suspended (command
// availability asks).
#pragma once

int QueueAnySuspended(void);
int QueueAnyRunning(void);
