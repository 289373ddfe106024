// objects/edit/objtextqueue_win.cpp - the queue's "EDIT:TEXT": the one selected text
// object's style becomes the current style (command 2144 of the router).
#include <windows.h>
#include "objects/edit/objrouter.h"
#include "queue/queuehooks.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

enum { QUEUE_HOOK_RUN = 2, CMD_PICK_TEXT_STYLE = 2144 };

int QueueEditText(PvHandle window, QueueState *, int code)
{
    if (code != QUEUE_HOOK_RUN || !window)
        return 0;
    SettingsBlock *sb = ThreadSettings();
    ObjChildProc((HWND)window, WM_COMMAND, CMD_PICK_TEXT_STYLE, sb ? (LPARAM)&sb->sb_textStyle : 0);
    return 0;
}
