// objects/render/compose_win.cpp - the compose task's thread side: starting it, holding
// the source window's busy mutex, the completion.
#include "objects/render/compose.h"
#include <cstring>
#include "imagefiles/fmtprocs.h"
#include "imagestore/imgwin.h"
#include "objects/render/importimage.h"
#include "imagestore/vimage.h"
#include "queue/queuestate.h"
#include "shell/command.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"

// Runs a paste on a thread of its own: ComposeStart packs the parameters into a task, ComposeTask
// makes the source ready and calls ComposeWork, and ComposeTaskDone cleans up and sends the
// drawing tool's command again. The parameters are copied because the worker can still run after
// ComposeStart has returned, so the caller's block need not outlive the call. The copy travels in
// tk_owned, which both later stages read.
int ComposeStart(HWND view, const ComposeParams *params, u32 command)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi || !params) return PV_ERR_REPORTED;
    TaskDesc *task = TaskDescNew();
    ComposeParams *copy = (ComposeParams *)MemAlloc(sizeof(ComposeParams));
    if (!task || !copy) {
        if (task) TaskDescFree(task);
        if (copy) MemFree(copy);
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    std::memcpy(copy, params, sizeof *copy);
    task->tk_worker = ComposeTask;
    task->tk_view = view;
    task->tk_image = vi;
    task->tk_command = command;
    task->tk_owned = copy;
    task->tk_completion = ComposeTaskDone;
    DWORD id = 0;
    TaskCreateThread(GetParent(view), 0, 0, TaskThreadMain, task, 0, &id);
    return PV_OK;
}

i32 ComposeTask(TaskDesc *task)
{
    if (!task || !task->tk_view || !task->tk_owned) return 1;
    ComposeParams *p = (ComposeParams *)task->tk_owned;
    VirtualImage *target = VIRecordFromWindow(task->tk_view);
    // The image is looked up again from the window, so a view that no longer has one ends the task
    // before a mutex or reader is taken.
    if (!target) return 1;
    p->cp_target = target;
    p->cp_bytesPerPixel = (i32)target->vi_bytesPerPixel;
    HANDLE held = nullptr;
    VirtualImage *opened = nullptr;
    switch (p->cp_sourceKind) {
    case COMPOSE_SOURCE_CLIPBOARD:
    case COMPOSE_SOURCE_WINDOW: {
        VirtualImage *src = VIRecordFromWindow(p->cp_sourceWindow);
        if (!src) return 1;
        // A source busy at this moment ends the task instead of making it wait; otherwise its
        // mutex is held until ComposeWork is done. When source and target are the same image, no
        // mutex is taken here.
        if (src->vi_busyMutex && src != target) {
            if (IsMutexBusy((HANDLE)src->vi_busyMutex)) return 1;
            WaitForSingleObject((HANDLE)src->vi_busyMutex, INFINITE);
            held = (HANDLE)src->vi_busyMutex;
        }
        break;
    }
    case COMPOSE_SOURCE_FILE: {
        // The file of an import record: the library measures it, the
        // program's own formats open it for reading.
        VirtualImage *src = p->cp_sourceRecord;
        if (!src) return 1;
        if (src->vi_typeFlags & IMPORT_TYPE_LIBRARY) {
            i32 size[2] = { 0, 0 };
            u32 bits = 0;
            // The size and depth are discarded: the call only tests that the library can still
            // read this page.
            if (!ImportPlatformOps.ip_librarySize(src->vi_path, size, &bits, ImportImagePage(src))) return 1;
        } else {
            const int e = FmtOpenRead(src->vi_formatType, src->vi_path, src, (u32)p->cp_bytesPerPixel,
                                      FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY);
            if (e) {
                ReportError(e, src->vi_name);
                return 1;
            }
            // Only a reader opened here is remembered, so the library branch has nothing to close
            // afterwards.
            opened = src;
        }
        break;
    }
    default:
        break;
    }
    int r = ComposeWork(p, task->tk_view);
    // Both releases follow ComposeWork whether it succeeded or failed. A mutex must be released by
    // the thread that waited for it, so this cannot move to the completion.
    if (held) ReleaseMutex(held);
    if (opened) ImportImageCloseReader(opened);
    return r;
}

void ComposeTaskDone(TaskDesc *task)
{
    if (!task) return;
    const ComposeParams *p = (const ComposeParams *)task->tk_owned;
    // The record of a file source is freed here, after the worker has finished with it, and while
    // the task's parameters can still be read.
    if (p && p->cp_sourceKind == COMPOSE_SOURCE_FILE && p->cp_sourceRecord && p->cp_sourceRecord->vi_importHandle)
        ImportImageFree((i32)p->cp_sourceRecord->vi_importHandle);
    const bool playing = ThreadQueue() && QueueIsPlaying(ThreadQueue());
    HWND active = GetActiveImageWindow();
    if (!playing && active && task->tk_view && VIRecordFromWindow(active) == VIRecordFromWindow(task->tk_view)) {
        SettingsBlock *s = ThreadSettings();
        const u32 tool = s && s->sb_drawTool ? s->sb_drawTool : 2120;
        FrameCommand(active, WM_COMMAND, tool, 0);
    }
    SignalAlert();
    TaskDescFree(task);
}
