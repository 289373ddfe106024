// tasks.h - background tasks: task descriptors, task threads, the Escape
// poll and the end-of-task signal.
//
// Launching a task:
//  1. TaskDescNew() gives a zeroed descriptor that the task code knows;
//     fill worker, view, image, command, owned data, parameters,
//     completion and flags.
//  2. TaskCreateThread(view's parent, 0, 0, TaskThreadMain, task, 0, &id).
//     From here on the descriptor belongs to the task code: the launcher
//     does not touch it again, whatever the result (a thread that cannot
//     be started is reported and its descriptor freed).
//  3. The worker runs on its own thread with its own settings copy and
//     row buffers, holding the image's busy mutex; it polls EscPressed
//     between rows and returns PV_ERR_CANCELLED when it answers 1.
//  4. The completion runs on the user-interface thread (UM_TASKDONE); it
//     calls SignalAlert first and ends with TaskDescFree.
//
// Suspending happens only where the task polls EscPressed, so a task is
// never stopped while it holds the heap, the image-memory lock or any
// other lock.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;
struct TaskDesc;

typedef i32 (*TaskWorkerFn)(TaskDesc *task);
typedef void (*TaskCompletionFn)(TaskDesc *task);

enum TaskFlags : u32 {
    TASK_REFRESH_AFTER  = 0x1,   // refresh the bars after the completion post, not before
    TASK_NO_REFRESH     = 0x2,   // no UM_REFRESHUI at all
    TASK_QUEUE_DIRECT   = 0x4,   // inline in a playing queue: call the completion directly
};

struct TaskDesc {
    TaskWorkerFn tk_worker;          // runs on the task thread
    HWND tk_view;                    // the image view the task works for
    VirtualImage *tk_image;          // whose busy mutex the task holds; or none
    u32 tk_command;                  // the command id that started the task
    void *tk_owned;                  // MemAlloc'ed data freed with the descriptor
    uintptr_t tk_params[3];          // worker-specific
    i32 tk_result;                   // the worker's result
    TaskCompletionFn tk_completion;  // on the user-interface thread; or none
    u32 tk_flags;                    // TaskFlags
    // Kept by the task code.
    u32 tk_state;                    // TaskState (tasks_win.cpp)
    HANDLE tk_thread;                // the task's own thread handle
    DWORD tk_threadId;
    volatile LONG tk_suspend;        // 0 running, 1 asked to stop, 2 stopped
    volatile LONG tk_cancel;         // a cancel that could not be posted yet
    HANDLE tk_resume;                // wakes a stopped task
    HWND tk_listedWindow;            // the window listed in the Task Manager
    VirtualImage *tk_listedRecord;   // its record, whose thread fields name the task
};

// A zeroed descriptor registered with the task code, or null when memory
// runs out.
TaskDesc *TaskDescNew(void);
// Frees the descriptor and its owned data (MemFree). Completions call it.
void TaskDescFree(TaskDesc *task);
// Number of descriptors alive (tests, shut-down checks).
int TaskDescLiveCount(void);

// Starts the routine with the descriptor on a thread of its own (window:
// the image's MDI child frame or 0; stackSize 0: default; flags: thread
// creation flags). Returns the thread handle (owned by the task code, valid
// until the task ends), or 0 when the routine ran inline (Win32s, playing
// queue) or the thread could not be started (reported; descriptor freed).
HANDLE TaskCreateThread(HWND window, u32 unused, u32 stackSize, LPTHREAD_START_ROUTINE routine,
                        TaskDesc *task, DWORD flags, DWORD *threadIdOut);
// The thread routine of every task; returns the worker's result.
DWORD WINAPI TaskThreadMain(LPVOID task);

// 1 when the oldest pending key message of the calling thread is a release
// of Escape (removed in any case); also the point where a task stops while
// it is suspended. window: always 0.
int EscPressed(HWND window);
// 1 when another thread holds the mutex, else 0.
int IsMutexBusy(HANDLE mutex);
// The end-of-task signal, when WarningFlags bit 0x01 is on.
void SignalAlert(void);

// The frame's UM_TASKDONE: runs the completion of a finished task whose
// descriptor this program created and has not freed, when lParam is that
// task's completion; any other message is ignored.
void TaskDoneMessage(WPARAM wParam, LPARAM lParam);

// Task Manager services, by task thread id; 1 when the task was found.
// Suspend asks the task to stop at its next Escape poll and marks its
// image suspended; resume wakes it.
int TaskSuspend(DWORD threadId, int suspend);
// 0 running, 1 asked to stop, 2 stopped at its Escape poll; -1 no such task.
int TaskSuspendState(DWORD threadId);
// Posts a release of Escape to the task thread (resuming it first).
int TaskCancel(DWORD threadId);

// Warning and signal settings (PREFERENCES:WARN).
enum WarningFlag : u32 {
    WARN_TASK_END      = 0x01,   // sound the end-of-task signal
    WARN_APPLY_FULL    = 0x02,
    WARN_SAVE          = 0x04,
    WARN_CLOSE         = 0x08,
    WARN_CLEAR_CLIP    = 0x10,
    WARN_UNRENDER_OBJS = 0x20,
    WARN_UNSAVED_OBJS  = 0x40,
    WARN_NEW_CUSTOM    = 0x80,
};
extern u32 WarningFlags;               // 0xD6
extern i32 SignalKind;                 // 0 beep, 1 wave file
extern i32 SignalFrequency;            // hertz, 100
extern i32 SignalDuration;             // milliseconds, 100
extern char SignalWaveFile[PV_MAX_PATH];

// Sound seams (Beep and a synchronous PlaySound by default).
typedef void (*SignalBeepFn)(u32 frequency, u32 milliseconds);
typedef void (*SignalWaveFn)(const char *fileName);
extern SignalBeepFn SignalBeepSeam;
extern SignalWaveFn SignalWaveSeam;

// Thread creation seam (CreateThread by default): tests make it fail.
typedef HANDLE (*TaskThreadStartFn)(SECURITY_ATTRIBUTES *security, u32 stackSize,
                                    LPTHREAD_START_ROUTINE routine, void *argument,
                                    DWORD flags, DWORD *threadId);
extern TaskThreadStartFn TaskThreadStartSeam;
