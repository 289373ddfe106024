// taskman.h - the Task Manager: the floating list of running tasks, on a
// thread of its own.
#pragma once
#include <windows.h>

// Starts the Task Manager thread with its window shown or hidden by
// TaskManagerVisible; again: shows or hides the window.
void TaskManagerShow(void);
// Tells the Task Manager thread to end and waits for it.
void TaskManagerEnd(void);
