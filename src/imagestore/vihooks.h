// vihooks.h - calls the image store makes into parts of the program that
// are built elsewhere: the trace window, the status bar (text, progress
// meter, spill-activity indicator) and the image view's row push. Each is
// a function pointer that stays null (nothing happens) until its owner
// installs it at start-up; tests may install their own.
#pragma once
#include "platform/pvbase.h"

// One trace line, already formatted.
typedef void (*VITraceFn)(const char *line);
extern VITraceFn VITraceHook;

// Status bar text of a window ("" clears it).
typedef void (*VIStatusTextFn)(PvHandle window, const char *text);
extern VIStatusTextFn VIStatusTextHook;

// Progress meter of a window: op 0 starts one of `steps` steps, 1 advances
// it by one, 2 ends it.
enum { VIPROGRESS_START = 0, VIPROGRESS_STEP = 1, VIPROGRESS_END = 2 };
typedef void (*VIProgressFn)(PvHandle window, int op, int steps);
extern VIProgressFn VIProgressHook;
// Calls the progress hook when one is installed.
inline void VIProgress(PvHandle window, int op, int steps)
{
    if (VIProgressHook)
        VIProgressHook(window, op, steps);
}

// Spill-file activity: 2 before a block read, 1 before a block write, 0
// after the transfer.
typedef void (*VISpillActivityFn)(int code);
extern VISpillActivityFn VISpillActivityHook;

// Pushes a stored span of row y to the screen of an image window.
typedef void (*VIDisplayPushRowFn)(PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
extern VIDisplayPushRowFn VIDisplayPushRowHook;

// Formats and sends a trace line through VITraceHook (nothing when unset).
void VITrace(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
