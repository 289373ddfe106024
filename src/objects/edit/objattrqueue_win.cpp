// objects/edit/objattrqueue_win.cpp - the queue's "APPLY:EDGES" and "APPLY:SHADOW": before
// a line's parameters are read, a Draw window's current object gives its
// edge (2143) or shadow (2150) to the settings, so that what the line
// leaves out keeps that object's values.
#include <windows.h>
#include "imagestore/vimage.h"
#include "objects/edit/objrouter.h"
#include "queue/queuehooks.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

enum { QUEUE_HOOK_RUN = 2, CMD_PICK_EDGE = 2143, CMD_PICK_SHADOW = 2150 };

static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

static void PickUp(PvHandle window, int code, int command, void *record)
{
    if (code != QUEUE_HOOK_RUN || !window)
        return;
    VirtualImage *vi = VIRecordFromWindow((HWND)window);
    if (!vi || !(vi->vi_windowFlags & VIWIN_DRAW) || !vi->vi_viewWindow)
        return;
    ObjChildProc((HWND)vi->vi_viewWindow, WM_COMMAND, (WPARAM)command, (LPARAM)record);
}

int EdgeStyleQueueHook(PvHandle window, QueueState *, int code)
{
    if (SettingsBlock *s = Settings())
        PickUp(window, code, CMD_PICK_EDGE, &s->sb_edgeStyle);
    return 0;
}

int QueueApplyShadow(PvHandle window, QueueState *, int code)
{
    if (SettingsBlock *s = Settings())
        PickUp(window, code, CMD_PICK_SHADOW, &s->sb_shadowStyle);
    return 0;
}
