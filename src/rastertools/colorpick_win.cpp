// colorpick_win.cpp - colour picking and swatches.
#include "rastertools/colorpick.h"


int PickColor(HWND, ColorRec *, int)
{
    // The colour dialogs are not built yet: nothing is taken.
    return 2;
}

void FillColorBox(HWND control, const ColorRec *color, int flags)
{
    if (!control || !color)
        return;
    HDC dc = GetDC(control);
    if (!dc)
        return;
    RECT r;
    GetClientRect(control, &r);
    BYTE a = color->cr_alpha;
    COLORREF c = (flags & 2) ? RGB(a, a, a) : RGB(color->cr_red, color->cr_green, color->cr_blue);
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    if (flags & 1) {
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    ReleaseDC(control, dc);
}
