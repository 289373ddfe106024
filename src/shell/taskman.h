// taskman.h - the Task Manager: the floating list of running tasks, on a
// thread of its own.
//
// The window and its children belong to the Task Manager thread; other
// threads add and remove entries by sending it TM_ADDTASK / TM_REMOVETASK,
// so the list is only ever changed on that thread.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

enum TaskManagerMessage : UINT {
    TM_ADDTASK    = 1124,   // lParam: image window (MDI child or phantom)
    TM_REMOVETASK = 1125,   // lParam: image window
};

// Control ids inside the Task Manager window.
enum TaskManagerId {
    TMB_KILL = 7000, TMB_SUSPEND = 7001, TMB_RESUME = 7002, TMB_HIDE = 7003,
    TMB_INCRPRIO = 7004, TMB_DECRPRIO = 7005, TMB_INFO = 7006,
    TM_CAPTION_ID = 7007, TM_TOOLBAR_ID = 7008, TM_LIST_ID = 7009,
    TM_TOOLBOX_ID = 6513,   // menu item and kept position of the window
    TM_ROLL_COMMAND = 2950, // caption-bar menu: roll up / roll down
};

#define TM_CLASS         "TM Class"
#define TM_TOOLBAR_CLASS "TM Toolbar Class"

extern HWND TaskManagerWindow;      // or 0
// Priority of a new task (PREFERENCES:VMM THREAD=): below normal.
extern int TaskDefaultPriority;

// Starts the Task Manager thread with its window shown or hidden by
// TaskManagerVisible; later calls show the window.
void TaskManagerShow(void);
// Hides the window, unchecks menu item 6513, clears TaskManagerVisible.
void TaskManagerHide(void);
// Posts the quit message to the Task Manager thread.
void TaskManagerQuit(void);
// Tells the Task Manager thread to end and waits for it.
void TaskManagerEnd(void);
// Lists / unlists an image window; returns the window's answer (0 when
// there is no Task Manager).
LRESULT TaskManagerAddTask(HWND imageWindow);
LRESULT TaskManagerRemoveTask(HWND imageWindow);
// step 1 one level up, -1 one level down, 0 the task default; 1 on
// success, 0 when there is no thread or its priority cannot be read.
int TaskStepPriority(HANDLE thread, int step);
// Enables and greys the toolbar buttons for the selected entry (from any
// thread: other threads leave it to the Task Manager thread).
void TaskManagerUpdateButtons(void);
// The line an entry shows: 1 with the text in out; 0 when it shows nothing
// (no window, no status text yet); -1 when the window lost its record or
// progress record (the entry removes itself). suspended: drawn in red.
int TaskManagerEntryText(HWND imageWindow, char *out, size_t outSize, bool *suspended);
