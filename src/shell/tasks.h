// tasks.h - background tasks: task descriptors, task threads, the Escape
// poll and the end-of-task signal.
#pragma once
#include <windows.h>

struct TaskDesc;

// Runs the completion of a finished task on the user-interface thread
// (UM_TASKDONE). Only a descriptor that this program created and has not
// freed is run; any other message is ignored.
void TaskDoneMessage(WPARAM wParam, LPARAM lParam);
