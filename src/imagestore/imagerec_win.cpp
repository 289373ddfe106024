// imagerec_win.cpp - the fields of an image record that the shell's task
// and Task Manager code reach through accessors.
#include "imagestore/imagerec.h"
#include "imagestore/vimage.h"

// Gives shell code access, tolerant of null, to the task, flag, progress and queue fields of a
// record found from its window. Flags are read and changed with interlocked operations, while the
// thread handle and its id are two plain stores. Callers pass IWF bits straight into a field also
// tested with VIWIN bits, hence this compile-time check of two of them.
static_assert((u32)IWF_PHANTOM == (u32)VIWIN_PHANTOM && (u32)IWF_TASK_SUSPENDED == (u32)VIWIN_SUSPENDED,
              "window flags are one set");

VirtualImage *ImageRecordOfWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId())
        return nullptr;
    return VIRecordFromWindow(window);
}

HWND ImageViewWindow(VirtualImage *r) { return r ? (HWND)r->vi_viewWindow : nullptr; }
HANDLE ImageBusyMutex(VirtualImage *r) { return r ? (HANDLE)r->vi_busyMutex : nullptr; }
HANDLE ImageTaskThread(VirtualImage *r) { return r ? (HANDLE)r->vi_taskThread : nullptr; }
DWORD ImageTaskThreadId(VirtualImage *r) { return r ? r->vi_taskThreadId : 0; }

void ImageSetTaskThread(VirtualImage *r, HANDLE thread, DWORD id)
{
    if (r) {
        r->vi_taskThread = thread;
        r->vi_taskThreadId = id;
    }
}

u32 ImageWindowFlags(VirtualImage *r)
{
    // Swapping 0 for 0 never changes the value, which makes this an atomic read.
    return r ? (u32)InterlockedCompareExchange((volatile LONG *)&r->vi_windowFlags, 0, 0) : 0;
}

void ImageChangeWindowFlags(VirtualImage *r, u32 set, u32 clear)
{
    if (!r)
        return;
    if (set)
        InterlockedOr((volatile LONG *)&r->vi_windowFlags, (LONG)set);
    // Runs after the set step, so a bit present in both masks ends cleared.
    if (clear)
        InterlockedAnd((volatile LONG *)&r->vi_windowFlags, (LONG)~clear);
}

TaskProgress *ImageProgress(VirtualImage *r) { return r ? r->vi_progress : nullptr; }
QueueState *ImageQueue(VirtualImage *r) { return r ? r->vi_queue : nullptr; }
