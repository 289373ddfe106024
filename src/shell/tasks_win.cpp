// tasks_win.cpp - background tasks: descriptors, task threads, the Escape
// poll, suspension at the Escape poll and the end-of-task signal.
#include "shell/tasks.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/taskman.h"
#include "shell/threaddata.h"
#include "imagestore/imagerec.h"
#include "queue/queuestate.h"
#include "imagefiles/fmtfile.h"
#include <mmsystem.h>
#include <algorithm>
#include <mutex>
#include <vector>


static void SystemBeep(u32 frequency, u32 milliseconds)
{
    Beep(frequency, milliseconds);
}

static void SystemWave(const char *fileName)
{
    PlaySoundA(fileName, nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
}

static HANDLE SystemThreadStart(SECURITY_ATTRIBUTES *security, u32 stackSize,
                                LPTHREAD_START_ROUTINE routine, void *argument, DWORD flags,
                                DWORD *threadId)
{
    return CreateThread(security, stackSize, routine, argument, flags, threadId);
}

SignalBeepFn SignalBeepSeam = SystemBeep;
SignalWaveFn SignalWaveSeam = SystemWave;
TaskThreadStartFn TaskThreadStartSeam = SystemThreadStart;

// ============================================================================
// { Descriptor registry
//
// Every descriptor made by TaskDescNew is listed here until TaskDescFree.
// UM_TASKDONE carries a descriptor pointer in a window message, which any
// program can post; only a listed descriptor whose completion has been
// posted by its own task is run.
// ============================================================================

enum TaskState : u32 {
    TASK_NEW        = 0,   // made by its launcher
    TASK_RUNNING    = 1,   // its thread (or inline run) has begun
    TASK_DONE       = 2,   // worker finished, completion posted to the frame
    TASK_COMPLETING = 3,   // completion running
};

static std::mutex RegistryLock;
static std::vector<TaskDesc *> &Registry()
{
    static std::vector<TaskDesc *> live;
    return live;
}

static TaskDesc *FindByThread(DWORD threadId)
{
    for (TaskDesc *t : Registry())
        if (t->tk_threadId == threadId && threadId && t->tk_state == TASK_RUNNING)
            return t;
    return nullptr;
}

TaskDesc *TaskDescNew(void)
{
    TaskDesc *task = (TaskDesc *)MemCalloc(1, sizeof(TaskDesc));
    if (!task)
        return nullptr;
    task->tk_resume = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!task->tk_resume) {
        MemFree(task);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> hold(RegistryLock);
        Registry().push_back(task);
    } catch (...) {
        CloseHandle(task->tk_resume);
        MemFree(task);
        return nullptr;
    }
    return task;
}

void TaskDescFree(TaskDesc *task)
{
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> hold(RegistryLock);
        auto &live = Registry();
        live.erase(std::remove(live.begin(), live.end(), task), live.end());
    }
    if (task->tk_resume)
        CloseHandle(task->tk_resume);
    MemFree(task->tk_owned);
    MemFree(task);
}

int TaskDescLiveCount(void)
{
    std::lock_guard<std::mutex> hold(RegistryLock);
    return (int)Registry().size();
}

void TaskDoneMessage(WPARAM wParam, LPARAM lParam)
{
    TaskDesc *task = (TaskDesc *)wParam;
    TaskCompletionFn completion = nullptr;
    {
        std::lock_guard<std::mutex> hold(RegistryLock);
        auto &live = Registry();
        if (std::find(live.begin(), live.end(), task) == live.end())
            return;
        if (task->tk_state != TASK_DONE || !task->tk_completion ||
            (LPARAM)task->tk_completion != lParam)
            return;
        task->tk_state = TASK_COMPLETING;
        completion = task->tk_completion;
    }
    completion(task);
}

// The image's thread fields name the task that runs on it. When that task
// ends, they pass to another started task of the same image (one that waits
// for the busy mutex), so the image stays busy until the last one is done.
static void ImageHandOver(TaskDesc *ending, VirtualImage *image)
{
    std::lock_guard<std::mutex> hold(RegistryLock);
    if (ImageTaskThreadId(image) != GetCurrentThreadId())
        return;
    for (TaskDesc *t : Registry()) {
        if (t != ending && (t->tk_image == image || t->tk_listedRecord == image) && t->tk_thread &&
            (t->tk_state == TASK_NEW || t->tk_state == TASK_RUNNING)) {
            ImageSetTaskThread(image, t->tk_thread, t->tk_threadId);
            return;
        }
    }
    ImageSetTaskThread(image, nullptr, 0);
}

// } Descriptor registry

// ============================================================================
// { Task threads
// ============================================================================

// The task whose thread this is (0 on the user-interface thread): the one
// that stops at the Escape poll while it is suspended.
static thread_local TaskDesc *ThreadTask;

static bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    return FrameWindow && PostMessageA(FrameWindow, message, wParam, lParam);
}

HANDLE TaskCreateThread(HWND window, u32, u32 stackSize, LPTHREAD_START_ROUTINE routine,
                        TaskDesc *task, DWORD flags, DWORD *threadIdOut)
{
    if (threadIdOut)
        *threadIdOut = 0;
    if (!routine || !task)
        return nullptr;
    VirtualImage *record = ImageRecordOfWindow(window);
    QueueState *qs = ThreadQueue();
    if (IsWin32s() || QueueIsPlaying(qs)) {
        // Inline: the window counts as busy with the player's thread.
        if (QueueIsPlaying(qs) && record) {
            VirtualImage *player = ImageRecordOfWindow((HWND)qs->qs_taskWindow);
            if (player)
                ImageSetTaskThread(record, ImageTaskThread(player), ImageTaskThreadId(player));
        }
        routine(task);
        return nullptr;
    }

    // The thread starts suspended so that the image, the Task Manager and
    // the priority are set before it can run (and end).
    SECURITY_ATTRIBUTES security = { sizeof security, nullptr, TRUE };
    DWORD id = 0;
    HANDLE thread = TaskThreadStartSeam(&security, stackSize, routine, task,
                                        flags | CREATE_SUSPENDED, &id);
    if (!thread) {
        SaveLastError(0);
        ReportError(PV_ERR_SYSTEM, Msg(MSG_TASK_START_FAILED));
        TaskDescFree(task);
        return nullptr;
    }
    task->tk_thread = thread;
    task->tk_threadId = id;
    if (threadIdOut)
        *threadIdOut = id;
    if (record) {
        {
            std::lock_guard<std::mutex> hold(RegistryLock);
            if (!ImageTaskThread(record))
                ImageSetTaskThread(record, thread, id);
            task->tk_listedRecord = record;
        }
        if (TaskManagerWindow) {
            task->tk_listedWindow = window;
            TaskManagerAddTask(window);
        }
        TaskStepPriority(thread, 0);
    }
    if (!(flags & CREATE_SUSPENDED))
        ResumeThread(thread);
    return thread;
}

// The task leaves the Task Manager (unless it runs inside a playing queue)
// and the image records that name it.
static void TaskLeaveImages(TaskDesc *task)
{
    if (IsWin32s())
        return;
    if (task->tk_listedWindow && !QueueIsPlaying(ThreadQueue()))
        TaskManagerRemoveTask(task->tk_listedWindow);
    task->tk_listedWindow = nullptr;
    VirtualImage *image = task->tk_image;
    if (image) {
        ImageChangeWindowFlags(image, 0, IWF_TASK_SUSPENDED);
        ImageHandOver(task, image);
    }
    if (task->tk_listedRecord && task->tk_listedRecord != image)
        ImageHandOver(task, task->tk_listedRecord);
}

// A thread that could not be prepared: the task does not run; its image is
// given back and the descriptor freed.
static DWORD TaskAbandon(TaskDesc *task)
{
    TaskLeaveImages(task);
    HANDLE own = task->tk_thread;
    TaskDescFree(task);
    if (own)
        CloseHandle(own);
    ReportError(PV_ERR_NOMEM, nullptr);
    return 0;
}

DWORD WINAPI TaskThreadMain(LPVOID argument)
{
    TaskDesc *task = (TaskDesc *)argument;
    if (!task)
        return 0;
    const bool threaded = !IsWin32s() && !QueueIsPlaying(ThreadQueue());
    if (threaded) {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);   // a queue for the Escape release
        if (!ThreadSettingsCreate(1))
            return TaskAbandon(task);
        if (!ThreadRowBuffersAlloc()) {
            ThreadSettingsCreate(0);
            return TaskAbandon(task);
        }
        ThreadTask = task;
    }
    {
        std::lock_guard<std::mutex> hold(RegistryLock);
        task->tk_state = TASK_RUNNING;
    }

    bool held = false;
    HANDLE mutex = task->tk_image ? ImageBusyMutex(task->tk_image) : nullptr;
    if (mutex) {
        DWORD w = WaitForSingleObject(mutex, INFINITE);
        held = (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED);
    }
    const u32 flags = task->tk_flags;
    if (!(flags & TASK_NO_REFRESH))
        PostToFrame(UM_REFRESHUI, 0, (LPARAM)task->tk_image);
    if (IsWin32s())
        SetCursor(LoadCursor(nullptr, IDC_WAIT));

    i32 result = task->tk_worker ? task->tk_worker(task) : 0;
    task->tk_result = result;

    VirtualImage *image = task->tk_image;
    TaskLeaveImages(task);
    if (held)
        ReleaseMutex(mutex);
    if (!(flags & (TASK_NO_REFRESH | TASK_REFRESH_AFTER)))
        PostToFrame(UM_REFRESHUI, 0, (LPARAM)image);

    // From the post on, the descriptor belongs to the user-interface thread.
    HANDLE own = threaded ? task->tk_thread : nullptr;
    if (task->tk_completion) {
        bool direct = IsWin32s() || (QueueIsPlaying(ThreadQueue()) && (flags & TASK_QUEUE_DIRECT));
        TaskCompletionFn completion = task->tk_completion;
        {
            std::lock_guard<std::mutex> hold(RegistryLock);
            task->tk_state = direct ? TASK_COMPLETING : TASK_DONE;
        }
        if (!direct && !PostToFrame(UM_TASKDONE, (WPARAM)task, (LPARAM)completion)) {
            // No frame to run it: run it here rather than lose the descriptor.
            std::lock_guard<std::mutex> hold(RegistryLock);
            task->tk_state = TASK_COMPLETING;
            direct = true;
        }
        if (direct)
            completion(task);
    } else {
        TaskDescFree(task);
    }
    if (!(flags & TASK_NO_REFRESH) && (flags & TASK_REFRESH_AFTER))
        PostToFrame(UM_REFRESHUI, 0, (LPARAM)image);

    if (threaded) {
        ThreadTask = nullptr;
        if (own)
            CloseHandle(own);
        ImageFilesThreadEnd();
        ThreadRowBuffersFree();
        ThreadSettingsCreate(0);
    }
    return (DWORD)result;
}

// } Task threads

// ============================================================================
// { Escape poll, suspension and cancelling
// ============================================================================

int EscPressed(HWND)
{
    TaskDesc *task = ThreadTask;
    if (task) {
        // The safe point: a suspended task waits here, holding no lock.
        if (InterlockedCompareExchange(&task->tk_suspend, 2, 1) == 1)
            WaitForSingleObject(task->tk_resume, INFINITE);
        if (InterlockedExchange(&task->tk_cancel, 0))
            return 1;
    }
    MSG m;
    if (!PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        return 0;
    return m.message == WM_KEYUP && m.wParam == VK_ESCAPE ? 1 : 0;
}

int TaskSuspend(DWORD threadId, int suspend)
{
    std::lock_guard<std::mutex> hold(RegistryLock);
    TaskDesc *task = FindByThread(threadId);
    if (!task)
        return 0;
    if (suspend) {
        InterlockedCompareExchange(&task->tk_suspend, 1, 0);
        ImageChangeWindowFlags(task->tk_image, IWF_TASK_SUSPENDED, 0);
    } else {
        ImageChangeWindowFlags(task->tk_image, 0, IWF_TASK_SUSPENDED);
        if (InterlockedExchange(&task->tk_suspend, 0) == 2)
            SetEvent(task->tk_resume);
    }
    return 1;
}

int TaskSuspendState(DWORD threadId)
{
    std::lock_guard<std::mutex> hold(RegistryLock);
    TaskDesc *task = FindByThread(threadId);
    return task ? (int)task->tk_suspend : -1;
}

int TaskCancel(DWORD threadId)
{
    if (!threadId)
        return 0;
    int found = TaskSuspend(threadId, 0);
    if (PostThreadMessageA(threadId, WM_KEYUP, VK_ESCAPE, 0))
        return 1;
    // The thread has no message queue yet: its next poll sees the cancel.
    std::lock_guard<std::mutex> hold(RegistryLock);
    if (TaskDesc *task = FindByThread(threadId)) {
        task->tk_cancel = 1;
        return 1;
    }
    return found;
}

int IsMutexBusy(HANDLE mutex)
{
    if (!mutex)
        return 0;
    switch (WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        ReleaseMutex(mutex);
        return 0;
    case WAIT_TIMEOUT:
        return 1;
    default:
        return 0;
    }
}

void SignalAlert(void)
{
    if (!(WarningFlags & WARN_TASK_END))
        return;
    if (SignalKind == 0)
        SignalBeepSeam((u32)SignalFrequency, (u32)SignalDuration);
    else if (SignalKind == 1 && SignalWaveFile[0])
        SignalWaveSeam(SignalWaveFile);
}

// } Escape poll
