// windownext_win.cpp - the queue hook of "WINDOW:NEXT" and
// "WINDOW:PREVIOUS": the playing queue moves on to the next (or previous)
// edit window and works on that image from then on.
#include <windows.h>
#include "imagestore/imgwin.h"
#include "queue/queuehooks.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "shell/cmdids.h"
#include "shell/frame.h"
#include "shell/threaddata.h"

int WindowNextQueueHook(PvHandle, QueueState *qs, int code)
{
    if (code != QH_PARSED || !qs || !qs->qs_targetWindow || !MdiClientWindow)
        return 0;
    HWND *windows = nullptr;
    if (ListImageWindows(&windows, nullptr, 1) < 2)
        return 0;
    const bool previous = qs->qs_command && qs->qs_command->qc_id == CMD_WINDOW_PREVIOUS;
    // The target's image is given up before another window is activated.
    const bool own = qs == ThreadQueue();
    if (own)
        QueueReleaseTarget();
    HWND active = (HWND)SendMessageA(MdiClientWindow, WM_MDIGETACTIVE, 0, 0);
    SendMessageA(MdiClientWindow, WM_MDINEXT, (WPARAM)active, previous ? 1 : 0);
    HWND child = GetActiveImageWindow();
    HWND view = child ? ImageViewOfChild(child) : nullptr;
    if (own)
        QueueRetarget(view);
    else
        qs->qs_targetWindow = view;
    return QP_SKIP;
}
