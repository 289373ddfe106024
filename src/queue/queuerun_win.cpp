// queuerun_win.cpp - playing queues on Windows: the start of a play, the
// player task and its host, retargeting, suspension, resume and cancel,
// the suspended-queue dialog and the cancel of everything at exit.
//
// The player thread holds the target image's busy mutex for the whole
// play, except while it is suspended. It keeps its own duplicate of the
// mutex handle, so a target window destroyed while the queue plays (a
// FILE:CLOSE line) never leaves the player holding a freed record.
#include <windows.h>
#include "queue/queuerun.h"
#include "queue/queuelist.h"
#include "queue/queueparse.h"
#include "queue/queueplayer.h"
#include "queue/queuestate.h"
#include "queue/queuestore.h"
#include "queue/queuetable.h"
#include "imagestore/imagerec.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "rastertools/filltool.h"
#include "rastertools/rtstartup.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>

namespace {

enum {
    IDD_QUEUE_SUSPENDED = 7400, IDC_QS_MESSAGE = 7401, IDC_QS_HIDE = 7402, IDC_QS_CAPTION = 7403,
    CMD_TOOL_BRUSH_ID = 2104, CMD_TOOL_FILL_ID = 2105,
};

// The busy mutex the calling player thread holds (a duplicate handle), or
// none.
thread_local HANDLE HeldMutex;

bool IsTest(const QueueState *qs) { return (qs->qs_flags & QF_TEST_MODE) != 0; }

// Halted until resumed or cancelled (a timed [SUSPEND] only sleeps, and
// its queue holds its image meanwhile).
bool IsHalted(const QueueState *qs)
{
    return (qs->qs_flags & QF_SUSPENDED) && qs->qs_suspendTime == 0;
}

VirtualImage *TargetRecord(const QueueState *qs)
{
    HWND target = (HWND)qs->qs_targetWindow;
    return target && IsWindow(target) ? VIRecordFromWindow(target) : nullptr;
}

void ReleaseHeld(void)
{
    if (!HeldMutex)
        return;
    ReleaseMutex(HeldMutex);
    CloseHandle(HeldMutex);
    HeldMutex = nullptr;
}

// Waits without limit for the busy mutex of the view's image and keeps it.
void TakeMutexOf(HWND view)
{
    VirtualImage *vi = view && IsWindow(view) ? VIRecordFromWindow(view) : nullptr;
    HANDLE mutex = vi ? (HANDLE)vi->vi_busyMutex : nullptr;
    HANDLE copy = nullptr;
    if (!mutex || !DuplicateHandle(GetCurrentProcess(), mutex, GetCurrentProcess(), &copy, 0, FALSE,
                                   DUPLICATE_SAME_ACCESS))
        return;
    DWORD w = WaitForSingleObject(copy, INFINITE);
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED)
        HeldMutex = copy;
    else
        CloseHandle(copy);
}

// The view of the active image window, or none.
HWND ActiveImageView(void)
{
    HWND child = GetActiveImageWindow();
    return child ? ImageViewOfChild(child) : nullptr;
}

// ---- the player's host --------------------------------------------------------

int HostEscape(QueueState *)
{
    return EscPressed(nullptr);
}

// A playing queue runs its lines on its own thread while the view goes on
// painting, and both would walk and rebuild the same objects. The player
// holds the queue's line lock from the start of a line to its end; a paint
// only tries it, so the user-interface thread never waits for a player
// (which may be waiting for it). A paint that finds the lock held leaves
// the objects out and names its view; the line repaints it when it ends.
PSRWLOCK LineLock(QueueState *qs)
{
    static_assert(sizeof qs->qs_lineLock >= sizeof(SRWLOCK), "the lock word holds an SRW lock");
    return (PSRWLOCK)&qs->qs_lineLock;
}

void LineBegin(QueueState *qs)
{
    if (qs->qs_lineHeld)
        return;
    AcquireSRWLockExclusive(LineLock(qs));
    qs->qs_lineHeld = 1;
}

void LineEnd(QueueState *qs)
{
    if (!qs->qs_lineHeld)
        return;
    qs->qs_lineHeld = 0;
    ReleaseSRWLockExclusive(LineLock(qs));
    HWND owed = (HWND)InterlockedExchangePointer((PVOID volatile *)&qs->qs_paintOwed, nullptr);
    if (owed && IsWindow(owed))
        InvalidateRect(owed, nullptr, FALSE);
}

QueueState *PlayingOn(PvHandle view)
{
    for (i32 i = 0; view && i < RunningQueues.ql_count; ++i) {
        QueueState *qs = RunningQueues.ql_items[i];
        if (qs && qs->qs_targetWindow == view)
            return qs;
    }
    return nullptr;
}

}  // namespace

QueueState *QueuePaintObjectsBegin(PvHandle view)
{
    QueueState *qs = PlayingOn(view);
    if (!qs)
        return nullptr;
    if (TryAcquireSRWLockExclusive(LineLock(qs)))
        return qs;
    InterlockedExchangePointer((PVOID volatile *)&qs->qs_paintOwed, view);
    return nullptr;
}

void QueuePaintObjectsEnd(QueueState *held)
{
    // The queue named by Begin: the player may have been given another
    // target meanwhile, while it waited for this paint.
    if (held)
        ReleaseSRWLockExclusive(LineLock(held));
}

namespace {

void HostBindTarget(QueueState *qs, int bind)
{
    if (bind)
        LineBegin(qs);
    else
        LineEnd(qs);
    HWND target = (HWND)qs->qs_targetWindow;
    if (target && !IsWindow(target)) {
        qs->qs_targetWindow = nullptr;
        return;
    }
    VirtualImage *vi = target ? VIRecordFromWindow(target) : nullptr;
    if (!vi)
        return;
    if (!bind)
        vi->vi_queue = nullptr;
    else if (!IsTest(qs))
        vi->vi_queue = qs;
}

void HostRunCommand(QueueState *qs, u32 id, int uiThread)
{
    if (uiThread)
        SendMessageA(FrameWindow, UM_QUEUECOMMAND, id, (LPARAM)qs);
    else
        FrameCommand((HWND)qs->qs_targetWindow, WM_COMMAND, id, 0);
}

void HostStatus(QueueState *qs, const char *text)
{
    HWND target = (HWND)qs->qs_targetWindow;
    if (target && IsWindow(target))
        StatusPrintf(target, "%s", text);
}

void HostSuspend(QueueState *qs)
{
    if (qs->qs_flags & QF_UPDATE)
        SettingsCommitToMaster(ThreadSettings());
    if (VirtualImage *vi = TargetRecord(qs))
        vi->vi_queue = nullptr;
    ReleaseHeld();
    // The suspended line touches nothing until it goes on: the views paint
    // their objects meanwhile.
    LineEnd(qs);
    // The user-interface thread marks the queue suspended inside the sent
    // message; the player then waits here for the resume or the cancel.
    // It waits on an event rather than being halted from outside, so it is
    // never stopped halfway through a system call holding a lock that the
    // user-interface thread needs.
    HANDLE resume = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    qs->qs_resumeEvent = resume;
    SendMessageA(FrameWindow, UM_QUEUECOMMAND, CMD_QUEUE_SUSPEND, (LPARAM)qs);
    if (resume) {
        // The flag is looked at too: a resume that came before the wait
        // began has cleared it already.
        while (InterlockedCompareExchange((volatile LONG *)&qs->qs_flags, 0, 0) & QF_SUSPENDED)
            WaitForSingleObject(resume, 100);
        qs->qs_resumeEvent = nullptr;
        CloseHandle(resume);
    }
    if (qs->qs_flags & QF_DIALOG) {
        // Cancelled: the player ends without taking any image again (at
        // exit the user-interface thread waits for it).
        qs->qs_targetWindow = nullptr;
        return;
    }
    HWND view = ActiveImageView();
    qs->qs_targetWindow = view;
    LineBegin(qs);
    if (view)
        TakeMutexOf(view);
    if (qs->qs_flags & QF_UPDATE)
        SettingsRefreshFromMaster(ThreadSettings());
    RefreshWindowUI(TargetRecord(qs));
}

void HostCommit(QueueState *)
{
    SettingsCommitToMaster(ThreadSettings());
}

void HostSleep(u32 milliseconds)
{
    Sleep(milliseconds);
}

// ---- the suspended-queue dialog --------------------------------------------------

QueueState *QueueByDialog(HWND dialog)
{
    for (i32 i = RunningQueues.ql_count - 1; i >= 0; --i) {
        QueueState *qs = RunningQueues.ql_items[i];
        if (qs && (qs->qs_flags & QF_SUSPENDED) && (HWND)qs->qs_suspendDialog == dialog)
            return qs;
    }
    return nullptr;
}

int Height(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

int Width(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r.right - r.left;
}

} // namespace

const QueuePlayerHost QueuePlayerDefaultHost = {
    HostEscape, HostBindTarget, HostRunCommand, HostStatus, HostSuspend, HostCommit, HostSleep,
};

// Lays the dialog out from the four "POSN=" values (dialog units).
void QueueSuspendDlgLayout(PvHandle window, const i32 *position)
{
    HWND dialog = (HWND)window;
    LONG units = GetDialogBaseUnits();
    int bx = LOWORD(units), by = HIWORD(units);
    int left = bx * position[0] / 4, top = by * position[1] / 8;
    int width = bx * position[2] / 4, height = by * position[3] / 8;
    HWND bar = GetDlgItem(dialog, IDC_QS_CAPTION);
    HWND message = GetDlgItem(dialog, IDC_QS_MESSAGE);
    HWND hide = GetDlgItem(dialog, IDC_QS_HIDE);
    int buttonW = Width(hide), buttonH = Height(hide), barH = Height(bar);
    int minWidth = 3 * buttonW + 2 * (GetSystemMetrics(SM_CXBORDER) + bx * 2 / 4 * 2);
    if (width < minWidth)
        width = minWidth;
    height -= GetSystemMetrics(SM_CYCAPTION);
    int minHeight = 4 * (by / 4) + barH + buttonH;
    if (height < minHeight)
        height = minHeight;
    MoveWindow(bar, 0, 0, width, barH, FALSE);
    int mx = bx * 6 / 4, my = barH + by / 4;
    int mw = width - ((bx * 3) & ~1);
    int mh = height - 3 * (by / 4) - buttonH - my;
    if (mw < 0)
        mw = 0;
    if (mh < 0)
        mh = 0;
    MoveWindow(message, mx, my, mw, mh, FALSE);
    int row = my + mh + by / 4;
    int gap = (width - 3 * buttonW) / 4;
    if (gap < 0)
        gap = 0;
    MoveWindow(GetDlgItem(dialog, IDOK), gap, row, buttonW, buttonH, FALSE);
    MoveWindow(GetDlgItem(dialog, IDCANCEL), 2 * gap + buttonW, row, buttonW, buttonH, FALSE);
    MoveWindow(hide, 3 * gap + 2 * buttonW, row, buttonW, buttonH, FALSE);
    RECT r = { left, top, left + width, top + height };
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left >= screenW || top >= screenH)
        PlaceWindow(dialog, &r);
    else
        MoveWindow(dialog, left, top, width, height, TRUE);
}

static INT_PTR CALLBACK QueueSuspendDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ACTIVATE:
        ModelessDialog = LOWORD(wp) != WA_INACTIVE ? dialog : nullptr;
        return FALSE;
    case WM_INITDIALOG: {
        QueueState *qs = (QueueState *)lp;
        qs->qs_suspendDialog = dialog;
        const char *title = qs->qs_suspendCaption[0] ? qs->qs_suspendCaption
                            : qs->qs_fileName[0]     ? qs->qs_fileName
                                                     : Msg(MSG_QUEUE_UNTITLED);
        SendDlgItemMessageA(dialog, IDC_QS_CAPTION, ZCB_SETTEXT, 0, (LPARAM)title);
        char *text = qs->qs_suspendMessage[0] ? UnescapeText(qs->qs_suspendMessage) : nullptr;
        SetDlgItemTextA(dialog, IDC_QS_MESSAGE, text ? text : Msg(MSG_QUEUE_SUSPENDED_TEXT));
        MemFree(text);
        QueueSuspendDlgLayout(dialog, qs->qs_suspendPos);
        HWND target = (HWND)qs->qs_targetWindow;
        if (target && IsWindow(target) && MdiClientWindow)
            SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)GetParent(target), 0);
        return TRUE;
    }
    case WM_COMMAND: {
        QueueState *qs = QueueByDialog(dialog);
        switch (LOWORD(wp)) {
        case IDOK:
            if (qs)
                QueueSuspendResume(qs, CMD_QUEUE_RESUME);
            return TRUE;
        case IDCANCEL:
            if (qs)
                QueueSuspendResume(qs, CMD_QUEUE_CANCEL);
            return TRUE;
        case IDC_QS_HIDE:
            ShowWindow(dialog, SW_HIDE);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        if (ModelessDialog == dialog)
            ModelessDialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

void QueueSuspendDlgCreate(QueueState *qs)
{
    HWND dialog = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_QUEUE_SUSPENDED), FrameWindow,
                                     QueueSuspendDlgProc, (LPARAM)qs);
    if (dialog)
        ShowWindow(dialog, SW_SHOW);
}

// ---- retargeting ----------------------------------------------------------------

void QueueReleaseTarget(void)
{
    ReleaseHeld();
}

void *QueueRetarget(void *view)
{
    QueueState *qs = ThreadQueue();
    if (!qs)
        return nullptr;
    void *previous = qs->qs_targetWindow;
    qs->qs_targetWindow = view;
    if (QueueIsPlaying(qs) && !IsTest(qs)) {
        ReleaseHeld();
        TakeMutexOf((HWND)view);
    }
    return previous;
}

// ---- starting and ending a play --------------------------------------------------

static void PlayAbandon(QueueState *copy, HWND taskWindow)
{
    QueueListAddRemove(&RunningQueues, copy, 2);
    QueueFreeLines(copy);
    MemFree(copy);
    DestroyWindow(taskWindow);
}

int QueuePlay(PvHandle window, QueueState *qs)
{
    static bool rangesReady;
    if (!rangesReady) {
        QueueInitRanges();
        rangesReady = true;
    }
    // A queue plays no queue: its thread would run the play inline.
    if (!qs || QueueIsPlaying(ThreadQueue()))
        return PV_ERR_REPORTED;
    TaskDesc *task = TaskDescNew();
    if (!task) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    if (qs->qs_flags & QF_TEST_MODE) {
        // The lines are parsed at once on this thread, with a settings
        // copy of its own.
        ThreadData *td = ThreadDataGet();
        SettingsBlock *saved = td->td_settings;
        if (ThreadSettingsCreate(1)) {
            qs->qs_targetWindow = window;
            task->tk_params[0] = (uintptr_t)qs;
            QueuePlayerMain(task);
            ThreadSettingsCreate(0);
        }
        td->td_settings = saved;
        TaskDescFree(task);
        return 0;
    }
    qs->qs_flags &= ~(u32)QF_RECORDING;
    HWND taskWindow = CreatePhantomWindow(FrameWindow);
    if (!taskWindow) {
        TaskDescFree(task);
        return PV_ERR_REPORTED;
    }
    QueueState *copy = (QueueState *)MemAlloc(sizeof *copy);
    if (!copy) {
        DestroyWindow(taskWindow);
        TaskDescFree(task);
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    std::memcpy(copy, qs, sizeof *copy);
    // The copy owns nothing of the original: not its lines, nor its open
    // search or list file (each would be closed twice).
    copy->qs_lines = nullptr;
    copy->qs_lineCount = 0;
    copy->qs_lineStore3 = 0;
    copy->qs_findHandle = nullptr;
    copy->qs_listFile = nullptr;
    copy->qs_cursor = copy->qs_lineEnd = copy->qs_lineBuffer;
    copy->qs_suspendDialog = nullptr;
    copy->qs_lineLock = nullptr;
    copy->qs_lineHeld = 0;
    copy->qs_paintOwed = nullptr;
    bool stored = true;
    for (i32 i = 0; i < qs->qs_lineCount && stored; ++i) {
        const char *line = qs->qs_lines && qs->qs_lines[i] ? qs->qs_lines[i] : "";
        stored = QueueStoreLine(copy, line, i, (int)std::strlen(line)) == 0;
        if (stored)
            copy->qs_lineCount += 1;
    }
    if (!stored || !QueueListAddRemove(&RunningQueues, copy, 1)) {
        PlayAbandon(copy, taskWindow);
        TaskDescFree(task);
        ReportError(PV_ERR_NOMEM, nullptr);
        return PV_ERR_REPORTED;
    }
    copy->qs_targetWindow = window;
    copy->qs_taskWindow = taskWindow;
    copy->qs_flags &= ~(u32)(QF_RECORDING | QF_PLAYING);
    if (VirtualImage *tv = VIRecordFromWindow(taskWindow))
        tv->vi_queue = copy;
    task->tk_worker = QueuePlayerMain;
    task->tk_view = taskWindow;
    task->tk_command = CMD_QUEUE_PLAY;
    task->tk_params[0] = (uintptr_t)copy;
    task->tk_completion = QueuePlayDone;
    task->tk_flags = TASK_NO_REFRESH;
    if (!TaskCreateThread(taskWindow, 0, 0, TaskThreadMain, task, 0, nullptr)) {
        // Not started: reported, and the descriptor freed.
        PlayAbandon(copy, taskWindow);
        return PV_ERR_REPORTED;
    }
    return 0;
}

int QueuePlayNamed(PvHandle window, const char *name)
{
    char path[PV_MAX_PATH];
    char folder[PV_MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
    if (!n || n >= sizeof folder)
        return 0;
    char *slash = std::strrchr(folder, '\\');
    if (slash)
        slash[1] = 0;
    int n2 = std::snprintf(path, sizeof path, "%sQUEUES\\%s", folder, name ? name : "");
    if (n2 < 0 || (size_t)n2 >= sizeof path)
        return 0;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    QueueState *qs = (QueueState *)MemCalloc(1, sizeof *qs);
    if (!qs) {
        ReportError(PV_ERR_NOMEM, Msg(MSG_QUEUE_PAUSE_CAPTION));
        return 1;
    }
    if (QueueLoadFile(qs, path, 0) == 0)
        QueuePlay(window, qs);
    QueueFreeLines(qs);
    MemFree(qs);
    return 1;
}

int QueuePlayerMain(TaskDesc *task)
{
    if (!task)
        return 1;
    QueueState *qs = (QueueState *)task->tk_params[0];
    ThreadData *td = ThreadDataGet();
    QueueState *previous = td->td_queue;
    td->td_queue = qs;
    if (qs->qs_targetWindow && !IsWindow((HWND)qs->qs_targetWindow))
        qs->qs_targetWindow = nullptr;
    if (!IsTest(qs))
        TakeMutexOf((HWND)qs->qs_targetWindow);
    QueuePlayerReset(qs);
    QueuePlayerRun(qs->qs_targetWindow, qs);
    LineEnd(qs);
    if (!IsTest(qs))
        ReleaseHeld();
    QueuePlayerFinish(qs);
    // The task thread ends with this; its pointer never names the queue
    // that the completion frees.
    td->td_queue = previous;
    return 0;
}

void QueuePlayDone(TaskDesc *task)
{
    QueueState *qs = (QueueState *)task->tk_params[0];
    QueueListAddRemove(&RunningQueues, qs, 2);
    QueueToolRefresh(TargetRecord(qs));
    SignalAlert();
    HWND taskWindow = (HWND)qs->qs_taskWindow;
    QueueFreeLines(qs);
    MemFree(qs);
    DestroyWindow(taskWindow);
    TaskDescFree(task);
}

void QueueToolRefresh(VirtualImage *vi)
{
    HWND activeView = ActiveImageView();
    VirtualImage *active = activeView ? VIRecordFromWindow(activeView) : nullptr;
    if (vi && vi == active) {
        SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
        if (s && s->sb_tool == CMD_TOOL_BRUSH_ID)
            BrushToolOp(activeView, 1);
        else if (s && s->sb_tool == CMD_TOOL_FILL_ID)
            FillToolOp(activeView, FILL_OP_SETUP);
        RefreshWindowUI(vi);
        return;
    }
    RefreshWindowUI(active && !ImageIsBusy(active) ? active : vi);
}

// ---- suspend, resume, cancel --------------------------------------------------------

int QueueSuspendResume(QueueState *qs, int command)
{
    if (!qs)
        qs = QueueLatestWithFlags(&RunningQueues, QF_SUSPENDED);
    if (!qs || !QueueListHas(&RunningQueues, qs) || !qs->qs_taskWindow)
        return 0;
    VirtualImage *task = VIRecordFromWindow((HWND)qs->qs_taskWindow);
    HANDLE thread = task ? ImageTaskThread(task) : nullptr;
    switch (command) {
    case CMD_QUEUE_SUSPEND:
        // The player marks itself suspended before its request arrives: a
        // resume or cancel that came in between has cleared the mark, and
        // the player goes on (or ends) without halting.
        if (qs->qs_resumeEvent && !(qs->qs_flags & QF_SUSPENDED))
            return 1;
        qs->qs_suspendDialog = nullptr;
        qs->qs_flags |= QF_SUSPENDED;
        if (qs->qs_flags & QF_SUSPEND_BOX)
            QueueSuspendDlgCreate(qs);
        QueueToolRefresh(TargetRecord(qs));
        // Without its event (none could be made) the player is halted.
        if (!qs->qs_resumeEvent && thread)
            SuspendThread(thread);
        return 1;
    case CMD_QUEUE_RESUME:
    case CMD_QUEUE_CANCEL:
        if (!(qs->qs_flags & QF_SUSPENDED))
            return 0;
        if (qs->qs_suspendDialog) {
            HWND dialog = (HWND)qs->qs_suspendDialog;
            qs->qs_suspendDialog = nullptr;
            DestroyWindow(dialog);
        }
        qs->qs_flags &= ~(u32)QF_SUSPENDED;
        if (command == CMD_QUEUE_CANCEL)
            qs->qs_flags |= QF_DIALOG;
        if (qs->qs_resumeEvent)
            SetEvent((HANDLE)qs->qs_resumeEvent);
        else if (thread)
            ResumeThread(thread);
        return 1;
    default:
        return 1;
    }
}

int CancelWindowTask(VirtualImage *vi)
{
    if (!vi) {
        QueueState *last = QueueLatestWithFlags(&RunningQueues, 0);
        vi = last && last->qs_taskWindow ? VIRecordFromWindow((HWND)last->qs_taskWindow) : nullptr;
        if (!vi)
            return 0;
    }
    VirtualImage *target = nullptr;
    if (ImageTaskThread(vi) && ImageIsBusy(vi)) {
        target = vi;
    } else {
        // The queue that drives the image: its record's pointer (checked
        // against the running queues), or the playing queue aimed at it.
        QueueState *qs = QueueStateIsLive(vi->vi_queue) ? vi->vi_queue : nullptr;
        for (i32 i = RunningQueues.ql_count - 1; !qs && i >= 0; --i) {
            QueueState *q = RunningQueues.ql_items[i];
            if (q && q->qs_targetWindow && q->qs_targetWindow == vi->vi_viewWindow)
                qs = q;
        }
        if (qs && qs != MasterQueueState && qs->qs_taskWindow)
            target = VIRecordFromWindow((HWND)qs->qs_taskWindow);
    }
    DWORD id = target ? ImageTaskThreadId(target) : 0;
    if (!id)
        return 0;
    if (TaskCancel(id))
        return 1;
    return PostThreadMessageA(id, WM_KEYUP, VK_ESCAPE, 0) ? 1 : 0;
}

void QueuePlayingThreads(void (*add)(void *thread, void *context), void *context)
{
    for (i32 i = 0; i < RunningQueues.ql_count; ++i) {
        QueueState *qs = RunningQueues.ql_items[i];
        if (!qs || IsHalted(qs) || !qs->qs_taskWindow)
            continue;
        VirtualImage *task = VIRecordFromWindow((HWND)qs->qs_taskWindow);
        if (HANDLE thread = task ? ImageTaskThread(task) : nullptr)
            add(thread, context);
    }
}

int QueueIsPlayingTarget(PvHandle view)
{
    if (!view)
        return 0;
    for (i32 i = 0; i < RunningQueues.ql_count; ++i) {
        QueueState *qs = RunningQueues.ql_items[i];
        if (qs && !IsHalted(qs) && qs->qs_targetWindow == view)
            return 1;
    }
    return 0;
}

void QueueCancelAll(void)
{
    // Each cancelled player is waited for: it must be gone before the
    // teardown frees the locks and records it would touch.
    HANDLE threads[MAXIMUM_WAIT_OBJECTS];
    DWORD count = 0;
    while (QueueState *qs = QueueLatestWithFlags(&RunningQueues, QF_SUSPENDED)) {
        VirtualImage *task = qs->qs_taskWindow ? VIRecordFromWindow((HWND)qs->qs_taskWindow) : nullptr;
        HANDLE thread = task ? ImageTaskThread(task) : nullptr;
        HANDLE copy = nullptr;
        if (thread && count < MAXIMUM_WAIT_OBJECTS &&
            DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
            threads[count++] = copy;
        if (!QueueSuspendResume(qs, CMD_QUEUE_CANCEL))
            qs->qs_flags &= ~(u32)QF_SUSPENDED;
    }
    while (count) {
        // Messages sent by the ending players are answered while waiting.
        DWORD r = MsgWaitForMultipleObjects(count, threads, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r < WAIT_OBJECT_0 + count) {
            DWORD i = r - WAIT_OBJECT_0;
            CloseHandle(threads[i]);
            threads[i] = threads[--count];
        } else if (r == WAIT_OBJECT_0 + count) {
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else {
            break;
        }
    }
    for (DWORD i = 0; i < count; ++i)
        CloseHandle(threads[i]);
    QueueListAddRemove(&RunningQueues, nullptr, 0);
}
