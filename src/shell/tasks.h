// tasks.h - background tasks: task descriptors, task threads, the Escape
// poll and the end-of-task signal.
#pragma once
#include <windows.h>

struct TaskDesc;

// Warning options; 0x40: ask to save changed objects on close.
extern unsigned WarningFlags;

// Runs the completion of a finished task on the user-interface thread
// (UM_TASKDONE). Only a descriptor that this program created and has not
// freed is run; any other message is ignored.
void TaskDoneMessage(WPARAM wParam, LPARAM lParam);

// 1 when another thread holds the mutex (a wait of 0 ms).
int IsMutexBusy(HANDLE mutex);
