// tasks_win.cpp - background tasks.
#include "shell/tasks.h"

void TaskDoneMessage(WPARAM, LPARAM)
{
    // No task descriptor exists before the task threads are built.
}
