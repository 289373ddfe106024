// clipsettings.cpp - the clipboard setting that the queue's COPYOVER=
// writes: 1 lays clipboard rows over their target without their alpha.
#include "queue/queuetargets.h"

i32 CopyOver;

// ---- the queue hooks of FILE:CLIPBOARD-LOAD and -SAVE ----------------------
// Code 2 (before a line's parameters, which the parser writes into the
// staging settings): the remembered file name is forgotten and the format
// found from the name (-1).
#include "queue/queuehooks.h"
#include "shell/settings.h"

int ClipLoadQueueHook(PvHandle, QueueState *, int code)
{
    if (code == 2) {
        StagingSettings.sb_clipboardFile[0] = 0;
        StagingSettings.sb_fileType = (u32)-1;
    }
    return 0;
}

int ClipSaveQueueHook(PvHandle, QueueState *, int code)
{
    if (code == 2) {
        StagingSettings.sb_clipboardFile[0] = 0;
        StagingSettings.sb_saveOptions.so_words[1] = (u32)-1;
    }
    return 0;
}
