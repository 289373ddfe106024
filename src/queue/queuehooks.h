// queuehooks.h - the queue hooks of the command rows (hook protocol in
// queuestate.h). Each hook belongs to the module of its command; the
// queue table only names them here.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

// ---- keywords (queuekeywords.cpp) -------------------------------------------
int QueueHookMessage(PvHandle window, QueueState *qs, int code);  // [PAUSE] [REM] [ECHO]
int QueueHookFlow(PvHandle window, QueueState *qs, int code);     // [LOOP] [LOOPEND] [QUIT] ...
int QueueHookLog(PvHandle window, QueueState *qs, int code);      // [LOG] [ONERROR] [ERROR]

// ---- shell: preferences and the empty hooks ---------------------------------
int QueuePrefsHook(PvHandle window, QueueState *qs, int code);
int QueuePrintHook(PvHandle window, QueueState *qs, int code);        // FILE:PAGE-SETUP, FILE:PRINT
int QueuePasteHook(PvHandle window, QueueState *qs, int code);        // EDIT:PASTE
int QueueImageControlHook(PvHandle window, QueueState *qs, int code); // EFX:IMAGE-CONTROL
int QueueCustomFilterHook(PvHandle window, QueueState *qs, int code); // FILTER:CUSTOM
int QueueAlphaMaskHook(PvHandle window, QueueState *qs, int code);    // IMAGE:ALPHA-MASK
int QueueColorPlaneHook(PvHandle window, QueueState *qs, int code);   // IMAGE:COLOR-PLANE
int QueueWarpHook(PvHandle window, QueueState *qs, int code);         // IMAGE:WARP
int QueueWindowLinkHook(PvHandle window, QueueState *qs, int code);   // WINDOW:LINK
int QueueBrushHook(PvHandle window, QueueState *qs, int code);        // BRUSH:OPTIONS, BRUSH:CUSTOM
int QueueLassoFileHook(PvHandle window, QueueState *qs, int code);    // LASSO:LOAD, LASSO:MERGE

// ---- image store and views ------------------------------------------------------
int QueueFileNewHook(PvHandle window, QueueState *qs, int code);
int ClipLoadQueueHook(PvHandle window, QueueState *qs, int code);
int ClipSaveQueueHook(PvHandle window, QueueState *qs, int code);
int GridSettingsCommand(PvHandle window, QueueState *qs, int code);
int RulersQueueHandler(PvHandle window, QueueState *qs, int code);
int WindowSelectQueueHook(PvHandle window, QueueState *qs, int code);
int WindowNextQueueHook(PvHandle window, QueueState *qs, int code);   // WINDOW:NEXT, WINDOW:PREVIOUS

// ---- vector objects ---------------------------------------------------------------
int BitmapFillQueueHook(PvHandle window, QueueState *qs, int code);   // APPLY:BITMAP
int EdgeStyleQueueHook(PvHandle window, QueueState *qs, int code);    // APPLY:EDGES
int QueueApplyShadow(PvHandle window, QueueState *qs, int code);      // APPLY:SHADOW
int QueueEditText(PvHandle window, QueueState *qs, int code);         // EDIT:TEXT

// ---- image files ------------------------------------------------------------------
int QueueFileOpenHook(PvHandle window, QueueState *qs, int code);
int QueueFileSaveHook(PvHandle window, QueueState *qs, int code);     // FILE:SAVE, FILE:SAVE-AS
int QueueObjectsFileHook(PvHandle window, QueueState *qs, int code);
int QueueExecPluginHook(PvHandle window, QueueState *qs, int code);

// ---- raster tools and colour ------------------------------------------------------
int CalibQueueHook(PvHandle window, QueueState *qs, int code);        // PREFERENCES:CALIB
int CmykCalibQueueHook(PvHandle window, QueueState *qs, int code);    // PREFERENCES:CMYK
int MaskSaveQueueHook(PvHandle window, QueueState *qs, int code);     // FILE:ALPHA-SAVE
int MaskLoadQueueHook(PvHandle window, QueueState *qs, int code);     // FILE:ALPHA-LOAD ...
int ResizeQueueHook(PvHandle window, QueueState *qs, int code);       // IMAGE:RESIZE/ROTATE
int ApplyRampsQueueHook(PvHandle window, QueueState *qs, int code);   // APPLY:RAMPS
