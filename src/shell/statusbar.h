// statusbar.h - the status bar along the bottom of the frame: the
// progress meter of the active window's task (pane 0) and the status
// message (pane 1). Everything is drawn into a back buffer first, so that
// task threads can write messages and advance the meter at any time.
#pragma once
#include <windows.h>

struct VirtualImage;

#define STATUSBAR_CLASS "STATUSBARCLASS"
enum { STATUSBAR_ID = 2020, STATUS_MESSAGE_MAX = 64, FRAME_LONG_STATUSBAR = 8 };

// One per image record: the meter's state and the last message of the
// image's task.
struct TaskProgress {
    char tp_text[STATUS_MESSAGE_MAX];
    int  tp_remaining;        // meter pixels still unfinished; 0: no meter
    int  tp_countdown;        // step mode: calls left; pixel mode: pixels per step
    int  tp_stepsPerPixel;
    int  tp_stepMode;         // 1: at least as many steps as pixels
    DWORD tp_startTick;       // 0 once drawing has begun
    int  tp_done;
    int  tp_total;
};

struct StatusPane;
typedef void (*StatusPaneDrawFn)(HDC dc, struct StatusBarRecord *bar, int index, VirtualImage *image);

struct StatusPane {
    int sp_flags;             // 4: text owned; 16: indicator bitmap; 0: not drawn
    int sp_state;             // 0 hides the indicator bitmap
    RECT sp_rect;             // bar coordinates
    char *sp_text;            // text or bitmap resource name
    HBITMAP sp_bitmap;
    StatusPaneDrawFn sp_draw;
};

enum { STATUS_PANES_MAX = 12 };

struct StatusBarRecord {
    int sb_height;            // without border
    int sb_width;             // back buffer width: the screen width
    HBITMAP sb_buffer;
    HFONT sb_font;
    char sb_message[STATUS_MESSAGE_MAX];
    int sb_paneCount;
    StatusPane sb_panes[STATUS_PANES_MAX];
};

extern const StatusBarRecord StatusBarTemplate;

int  CreateStatusBar(HWND parent, const StatusBarRecord *templ);
void ShowStatusBar(void);
int  LayoutFrameBars(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void FrameBarsExtent(HWND window, int *width, int *height);
void RefreshStatus(VirtualImage *image);
int  StatusPrintf(HWND window, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 2, 3)))
#endif
    ;
int  StatusPanePrintf(HWND window, int pane, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 3, 4)))
#endif
    ;
void StatusPaneBitmap(HWND window, int pane, int state, int draw);
void ProgressStep(HWND window, int n);
int  ProgressAlloc(VirtualImage *image);
void ProgressFree(VirtualImage *image);
void ProgressPercent(HWND window, int done, int total);
int  StatusBarHitTest(POINT screenPoint, RECT *paneRect);
void StatusRefreshPanes(HWND bar, VirtualImage *image);
void StatusSpillIndicator(HWND bar);
void StatusBlt(HDC dc, HWND bar, StatusBarRecord *record, const RECT *rect);

// The bar of the frame, or 0.
HWND StatusBarWindow(void);
