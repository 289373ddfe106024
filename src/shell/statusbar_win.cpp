// statusbar_win.cpp - stand-in of the status bar until it is built: keeps
// the per-image task message and step counts, draws nothing.
#include "shell/statusbar.h"
#include "imagestore/imagerec.h"
#include <cstdarg>
#include <cstdio>

int StatusPrintf(HWND window, const char *format, ...)
{
    if (!format)
        return 0;
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TaskProgress *p = ImageProgress(ImageRecordOfWindow(window));
    if (p)
        std::snprintf(p->tp_text, sizeof p->tp_text, "%s", text);
    return n < 0 ? 0 : n;
}

void ProgressStep(HWND window, int n)
{
    TaskProgress *p = ImageProgress(ImageRecordOfWindow(window));
    if (!p)
        return;
    if (n > 0) {
        p->tp_total = n;
        p->tp_done = 0;
    } else if (n < 0) {
        p->tp_done += -n;
        if (p->tp_done > p->tp_total)
            p->tp_done = p->tp_total;
    } else {
        p->tp_done = p->tp_total = 0;
    }
}

void FrameBarsExtent(HWND window, int *width, int *height)
{
    RECT rc = {};
    if (window)
        GetClientRect(window, &rc);
    if (height)
        *height = 19;
    if (width)
        *width = rc.right;
}

void ShowStatusBar(void) {}
void RefreshStatus(VirtualImage *) {}
