// tasks_win.cpp - background tasks.
#include "shell/tasks.h"

unsigned WarningFlags = 0x40;

void TaskDoneMessage(WPARAM, LPARAM)
{
    // No task descriptor exists before the task threads are built.
}

int IsMutexBusy(HANDLE mutex)
{
    if (!mutex)
        return 0;
    DWORD r = WaitForSingleObject(mutex, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
        ReleaseMutex(mutex);
        return 0;
    }
    return r == WAIT_TIMEOUT ? 1 : 0;
}
