// statusbar.h - the status bar: the message pane and the progress meter,
// and the per-image TaskProgress record that keeps a task's last message
// and meter state.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;

enum { TASK_PROGRESS_TEXT = 64 };

// One per image record, allocated zeroed.
struct TaskProgress {
    char tp_text[TASK_PROGRESS_TEXT];  // last status message, at most 63 characters
    i32 tp_remaining;     // meter pixels still unfinished; 0: no meter
    i32 tp_countdown;
    i32 tp_stepsPerPixel;
    i32 tp_stepMode;
    u32 tp_startTick;
    i32 tp_done;          // steps reported so far
    i32 tp_total;         // steps announced at the start
};

// printf-style message into the message pane and, with a window whose
// image record has a TaskProgress, into its text; returns the length.
int StatusPrintf(HWND window, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 2, 3)))
#endif
    ;
// n > 0 starts a meter of n steps, n < 0 reports -n more steps, 0 ends it.
void ProgressStep(HWND window, int n);
// Height of the status and colour bars at the bottom of a window.
void FrameBarsExtent(HWND window, int *width, int *height);
// Shows, creates or destroys the bar according to StatusWindowVisible.
void ShowStatusBar(void);
// Redraws the panes for an image.
void RefreshStatus(VirtualImage *record);
