// objects/render/objxor_posix.cpp - native stand-ins of the XOR feedback lines: there is
// no view to draw into; a test may watch the lines through XorLineTestHook.
#include "objects/render/objxor.h"

void XorLine(i32 x0, i32 y0, i32 x1, i32 y1, i32, VirtualImage *)
{
    if (XorLineTestHook)
        XorLineTestHook(x0, y0, x1, y1);
}

void XorPolyline(const PolyPoint *p, i32 count, VirtualImage *)
{
    for (i32 i = 0; XorLineTestHook && i + 1 < count; i++)
        XorLineTestHook(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
}
