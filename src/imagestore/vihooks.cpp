// vihooks.cpp - the image store's outward hooks (all unset at start).
#include "imagestore/vihooks.h"
#include <cstdarg>
#include <cstdio>

VITraceFn VITraceHook;
VIStatusTextFn VIStatusTextHook;
VIProgressFn VIProgressHook;
VISpillActivityFn VISpillActivityHook;
VIDisplayPushRowFn VIDisplayPushRowHook;

void VITrace(const char *format, ...)
{
    VITraceFn hook = VITraceHook;
    if (!hook)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    hook(line);
}
