// alphamask_win.cpp - the alpha-mask commands on the user-interface
// thread (dialogs, name and type checks, task start), their task workers
// and completion, and the fill tool's message handler.
#include "rastertools/alphamask.h"
#include "rastertools/filltool.h"
#include "rastertools/rtcmds.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/filedlg.h"
#include "imagestore/dispcache.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/edit/objrouter.h"
#include "queue/queuestate.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include <cstdio>
#include <cstring>

// Runs the mask commands on the user-interface thread and hands saving and loading to task
// threads. A command takes name and type from a dialog or from the playing queue's settings,
// checks them, and packs them into a MaskJob attached to a task descriptor. The worker reads that
// job, and AlphaMaskTaskDone afterwards refreshes the drawing tools and frees the descriptor.
// Dialogs and the object router are called through replaceable function pointers, and the last
// filter and compression are kept for the next command.
int (*AlphaMaskOptionsSeam)(HWND owner, SaveOptions *options) = MaskSaveOptionsDialog;
AlphaMaskFileDialogFn AlphaMaskFileDialogSeam = ImageFileDialog;

static void ShowStatus(PvHandle window, const char *text)
{
    StatusPrintf((HWND)window, "%s", text);
}
static struct StatusInstall {
    // The constructor runs during static initialization, so the status hook is in place before any
    // command. While the pointer is null, AlphaMaskSaveRun shows no status text.
    StatusInstall() { AlphaMaskStatusSeam = ShowStatus; }
} statusInstall;

// Remembered by the user-interface thread between mask commands.
static int MaskFilterIndex = MASK_FILTER_MSK;
static u32 MaskCompression;

static bool PlayingWithoutDialog(void)
{
    QueueState *q = ThreadQueue();
    // A queue command that asks for its dialog counts as interactive, so its name comes from the
    // file dialog.
    return QueueIsPlaying(q) && !(q->qs_flags & QF_DIALOG);
}

static SettingsBlock *Sb(void)
{
    SettingsBlock *s = ThreadSettings();
    // Either block can be missing, so callers test the result before using it.
    return s ? s : MasterSettings;
}

// Asks for the mask file name (or takes the queue's); the type through
// *type. 1 when a name was chosen.
static int AskMaskName(HWND view, int mode, const char *title, char *path, int *type, bool fromQueue)
{
    SettingsBlock *s = Sb();
    if (fromQueue) {
        // Writes up to PV_MAX_PATH bytes, so path must be that large. *type is left alone here, as
        // the caller has already read it from the settings.
        std::snprintf(path, PV_MAX_PATH, "%s", s ? s->sb_maskFile : "");
        return path[0] != 0;
    }
    path[0] = 0;
    char dir[PV_MAX_PATH] = "";
    int filter = MaskFilterIndex;
    // Any result but 1 counts as no choice and leaves the remembered filter and the settings
    // unchanged.
    if (AlphaMaskFileDialogSeam(view, path, view ? VIRecordFromWindow(view) : nullptr, dir, mode, title, &filter,
                        nullptr, FMT_MASK_ALPHA_MASK) != 1)
        return 0;
    MaskFilterIndex = filter;
    *type = AlphaMaskFilterType(filter);
    if (s)
        std::snprintf(s->sb_maskFile, sizeof s->sb_maskFile, "%s", path);
    return 1;
}

// What a mask task owns: the file name, and the save options (save) or
// the format type (load). It is the descriptor's owned block, so that it
// goes with the descriptor also when the task thread cannot be started.
struct MaskJob {
    char mj_name[PV_MAX_PATH];
    SaveOptions mj_options;
    int mj_type;
};

static MaskJob *JobOf(TaskDesc *task)
{
    // Null for a task made without a path, so the workers test it before use.
    return (MaskJob *)task->tk_owned;
}

i32 AlphaMaskSaveTask(TaskDesc *task)
{
    MaskJob *job = JobOf(task);
    return job ? AlphaMaskSaveRun(task->tk_view, job->mj_name, &job->mj_options) : 1;
}

i32 AlphaMaskLoadTask(TaskDesc *task)
{
    MaskJob *job = JobOf(task);
    const char *name = job ? job->mj_name : nullptr;
    int type = job ? job->mj_type : FMT_TYPE_UNKNOWN;
    int r = 1;
    VirtualImage *m = name ? (VirtualImage *)MemCalloc(1, sizeof(VirtualImage)) : nullptr;
    if (!m) {
        if (name)
            ReportError(PV_ERR_NOMEM, Msg(MSG_VI_NO_STRUCT));
    } else {
        // File handle, type and path must be set before FmtOpenRead, which works on this record.
        m->vi_file = PV_INVALID_FILE;
        m->vi_formatType = type;
        std::snprintf(m->vi_path, sizeof m->vi_path, "%s", name);
        // Splits at the last backslash: "C:\m\a.msk" shows as "a.msk", and a name without one is
        // shown whole.
        const char *base = std::strrchr(name, '\\');
        std::snprintf(m->vi_name, sizeof m->vi_name, "%s", base ? base + 1 : name);
        int e = FmtOpenRead(type, m->vi_path, m, 1, FMT_OPEN_BUFFERS);
        if (e) {
            ReportError(e, m->vi_path);
        } else {
            static const char *const verbs[] = { "Loading...", "Merging...", "Subtracting...", "Intersecting..." };
            // Maps the command to its verb: 6053 gives index 2, "Subtracting...". An id outside
            // 6051 to 6054 falls back to index 0, so the table is never overrun.
            u32 k = task->tk_command >= 6051 && task->tk_command <= 6054 ? task->tk_command - 6051 : 0;
            char kind[96];
            ImageTypeTextOf(m->vi_width, m->vi_height, m->vi_bitsPerPixel, m->vi_typeFlags, kind, sizeof kind);
            StatusPrintf(task->tk_view, "%s '%s' %s", verbs[k], m->vi_name, kind);
            // Applying the mask to the image is not part of this program:
            // the file is opened, checked and closed.
            StatusPrintf(task->tk_view, "%s", "");
            FmtCloseRead(type, m);
            r = 0;
        }
        // Freed before the record that holds the pointer, and after a failed open as well as a
        // good one.
        MemFree(m->vi_formatState);
        MemFree(m);
    }
    return r;
}

LRESULT (*AlphaMaskRouterSeam)(HWND view, UINT message, WPARAM wParam, LPARAM lParam) = ObjChildProc;

static bool IsObjectTool(u32 tool)
{
    return tool == 2106 || tool == 2108 || tool == 2109 || tool == 2120 || tool == 2121 || tool == 2122;
}

// Refreshes the drawing tools of the window after a mask change.
static void RefreshTools(HWND view)
{
    SettingsBlock *s = Sb();
    if (!s || !view)
        return;
    // Outside edit state 2200 the tool decides. Within it, the active window must show the same
    // image; records are compared rather than windows, so a second window on that image also
    // counts.
    if (s->sb_editState != 2200 && IsObjectTool(s->sb_tool))
        AlphaMaskRouterSeam(view, WM_COMMAND, 6180, 0);
    else if (s->sb_editState == 2200 && GetActiveImageWindow()
             && VIRecordFromWindow(GetActiveImageWindow()) == VIRecordFromWindow(view))
        AlphaMaskRouterSeam(view, WM_COMMAND, 6180, 0);
}

void AlphaMaskTaskDone(TaskDesc *task)
{
    if (!task)
        return;
    SignalAlert();
    // A save (6050) leaves the image as it was, so the tools need no refresh.
    if (task->tk_command != 6050)
        RefreshTools(task->tk_view);
    // This also ends the MaskJob, so nothing may use the task or its job afterwards.
    TaskDescFree(task);
}

static TaskDesc *NewTask(HWND view, TaskWorkerFn worker, u32 command, const char *path = nullptr)
{
    // Stays null without a path, as for the edit commands, whose worker needs no job.
    MaskJob *job = nullptr;
    if (path) {
        job = (MaskJob *)MemCalloc(1, sizeof(MaskJob));
        if (!job)
            return nullptr;
        std::snprintf(job->mj_name, sizeof job->mj_name, "%s", path);
    }
    TaskDesc *t = TaskDescNew();
    if (!t) {
        // The descriptor does not own the job until tk_owned is set, so this exit must free it
        // itself.
        MemFree(job);
        return nullptr;
    }
    t->tk_owned = job;
    t->tk_worker = worker;
    t->tk_view = view;
    t->tk_image = VIRecordFromWindow(view);
    t->tk_command = command;
    t->tk_completion = AlphaMaskTaskDone;
    return t;
}

int AlphaMaskSaveCmd(HWND view)
{
    // In the save and load commands, 2 means that no task was started and 1 that one was handed
    // over.
    if (!view || !VIRecordFromWindow(view))
        return 2;
    SaveOptions opts, *options = &opts;
    bool fromQueue = PlayingWithoutDialog();
    SettingsBlock *s = Sb();
    int type = FMT_TYPE_UNKNOWN;
    if (fromQueue && s) {
        type = (int)s->sb_saveOptions.so_words[1];
        // This overwrites the remembered value, so the next interactive save starts from the
        // queue's compression.
        MaskCompression = s->sb_saveOptions.so_words[4];
    }
    char path[PV_MAX_PATH];
    // The order matters: the BAK check reads path, which holds a usable name only when AskMaskName
    // returns 1.
    if (!AskMaskName(view, 1, Msg(MSG_MASK_SAVE_TITLE), path, &type, fromQueue) || AlphaMaskRefuseName(path))
        return 2;
    type = AlphaMaskCheckType(path, type);
    if (type == FMT_TYPE_UNKNOWN)
        return 2;
    // Filled before the dialog, so that it opens with the last compression used. The user's choice
    // is remembered only when the dialog returns 1.
    AlphaMaskSaveOptions(options, type, MaskCompression);
    if (!fromQueue) {
        if (AlphaMaskOptionsSeam(view, options) != 1)
            return 2;
        MaskCompression = options->so_words[4];
    }
    TaskDesc *t = NewTask(view, AlphaMaskSaveTask, 6050, path);
    if (!t) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return 2;
    }
    // The options are copied into the job because opts lives on this stack, and the worker may run
    // after the command has returned.
    JobOf(t)->mj_options = *options;
    DWORD id = 0;
    // From here the task has t, and its completion may free it at any moment, so it must not be
    // touched again.
    TaskCreateThread(GetParent(view), 0, 0, TaskThreadMain, t, 0, &id);
    return 1;
}

int AlphaMaskLoadCmd(HWND view, int command)
{
    if (!view || !VIRecordFromWindow(view) || command < 6051 || command > 6054)
        return 2;
    bool fromQueue = PlayingWithoutDialog();
    SettingsBlock *s = Sb();
    // An interactive load starts with an unknown type, which AskMaskName replaces according to the
    // filter entry.
    int type = fromQueue && s ? (int)s->sb_fileType : FMT_TYPE_UNKNOWN;
    char path[PV_MAX_PATH];
    if (!AskMaskName(view, 0, Msg(MSG_MASK_LOAD_TITLE), path, &type, fromQueue))
        return 2;
    type = AlphaMaskCheckType(path, type);
    if (type == FMT_TYPE_UNKNOWN)
        return 2;
    TaskDesc *t = NewTask(view, AlphaMaskLoadTask, (u32)command, path);
    if (!t) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return 2;
    }
    // The job was cleared when made, so its type must be set before the thread starts.
    JobOf(t)->mj_type = type;
    DWORD id = 0;
    TaskCreateThread(GetParent(view), 0, 0, TaskThreadMain, t, 0, &id);
    return 1;
}

static i32 NoEdit(TaskDesc *) { return 0; }

int AlphaMaskEditCmd(HWND view, int command)
{
    if (!view || !VIRecordFromWindow(view))
        return 0;
    if (command >= 30906 && command <= 30908) {
        // No path means no job. NoEdit returns at once, and the completion then gives the alert
        // and the tool refresh.
        TaskDesc *t = NewTask(view, NoEdit, (u32)command);
        if (!t)
            return ReportError(PV_ERR_NOMEM, nullptr);
        DWORD id = 0;
        TaskCreateThread(GetParent(view), 0, 0, TaskThreadMain, t, 0, &id);
        return 0;
    }
    if (command == 30911) {
        VirtualImage *vi = VIRecordFromWindow(view);
        // The cache is marked before the window is invalidated, so a repaint does not find the old
        // pixels still marked as valid.
        if (vi->vi_displayCache)
            vi->vi_displayCache->dc_state |= DCS_INVALID;
        InvalidateRect(view, nullptr, TRUE);
        // The completion, at once.
        SignalAlert();
        RefreshTools(view);
    }
    return 0;
}

LRESULT FillToolProc(HWND, UINT, WPARAM, LPARAM)
{
    return 1;
}
