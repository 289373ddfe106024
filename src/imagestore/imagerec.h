// imagerec.h - the image record as the shell's task code, Task Manager and
// frame helpers see it: its window, busy mutex, task thread, window flags,
// progress record and queue.
//
// The record is the context of both windows of an image (window long 0 of
// the edit window and of its view). The shell reaches its fields only
// through these accessors.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;
struct TaskProgress;
struct QueueState;

// Window flags of an image record.
enum ImageWindowFlag : u32 {
    IWF_DRAW           = 0x01,     // Draw window
    IWF_ACTIVE         = 0x02,
    IWF_MINIMIZED      = 0x04,
    IWF_TASK_SUSPENDED = 0x08,     // its task is suspended (Task Manager)
    IWF_WAS_MINIMIZED  = 0x100,    // before the full-screen view
    IWF_WAS_MAXIMIZED  = 0x200,    // before the full-screen view
    IWF_FIT_ON_RESTORE = 0x400,    // fit to the image when the full-screen view ends
    IWF_FULLSCREEN_MAX = 0x800,    // maximized by the full-screen view
    IWF_PHANTOM        = 0x1000,   // hidden phantom window
};

// The record of an edit window, its view or a phantom window; null when
// the window has none (or is not a window of this program).
VirtualImage *ImageRecordOfWindow(HWND window);
HWND   ImageViewWindow(VirtualImage *record);
// The busy mutex (one task at a time per image); null on Win32s.
HANDLE ImageBusyMutex(VirtualImage *record);
HANDLE ImageTaskThread(VirtualImage *record);
DWORD  ImageTaskThreadId(VirtualImage *record);
void   ImageSetTaskThread(VirtualImage *record, HANDLE thread, DWORD threadId);
u32    ImageWindowFlags(VirtualImage *record);
// Sets then clears bits of the window flags, atomically (the Task Manager
// thread changes them too).
void   ImageChangeWindowFlags(VirtualImage *record, u32 set, u32 clear);
TaskProgress *ImageProgress(VirtualImage *record);
QueueState *ImageQueue(VirtualImage *record);

// The image information box of a record.

// A hidden, disabled child of owner carrying a fresh record with a
// progress record and a busy mutex; destroying it frees the record.
