// taskman_win.cpp - the Task Manager.
#include "shell/taskman.h"

void TaskManagerShow(void) {}
void TaskManagerEnd(void) {}
