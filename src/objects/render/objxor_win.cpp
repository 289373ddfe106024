// objects/render/objxor_win.cpp - XOR feedback lines on an image view.
#include "objects/render/objxor.h"
#include <windows.h>
#include "imagestore/vimage.h"
#include "shell/framehelp.h"

// The device context of the drawing: the world's overlay context while the
// router holds one (already set up), else one of the view set to R2_XORPEN
// with the feedback pen.
struct XorContext {
    HWND view = nullptr;
    HDC dc = nullptr;
    bool own = false;
    HGDIOBJ oldPen = nullptr;
    int oldRop = 0;
    explicit XorContext(VirtualImage *vi)
    {
        if (!vi)
            return;
        if (vi->vi_objWorld && vi->vi_objWorld->ow_overlayDC) {
            dc = (HDC)vi->vi_objWorld->ow_overlayDC;
            return;
        }
        view = (HWND)vi->vi_viewWindow;
        dc = view ? GetDC(view) : nullptr;
        if (!dc)
            return;
        own = true;
        oldRop = SetROP2(dc, R2_XORPEN);
        oldPen = SelectObject(dc, GreyPen ? (HGDIOBJ)GreyPen : GetStockObject(WHITE_PEN));
    }
    ~XorContext()
    {
        if (!own)
            return;
        SelectObject(dc, oldPen);
        SetROP2(dc, oldRop);
        ReleaseDC(view, dc);
    }
};

void XorLine(i32 x0, i32 y0, i32 x1, i32 y1, i32, VirtualImage *vi)
{
    if (XorLineTestHook)
        XorLineTestHook(x0, y0, x1, y1);
    XorContext c(vi);
    if (!c.dc)
        return;
    MoveToEx(c.dc, x0, y0, nullptr);
    LineTo(c.dc, x1, y1);
}

void XorPolyline(const PolyPoint *p, i32 count, VirtualImage *vi)
{
    for (i32 i = 0; XorLineTestHook && i + 1 < count; i++)
        XorLineTestHook(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    XorContext c(vi);
    if (!c.dc || count < 2)
        return;
    // PolyPoint and POINT are both two 32-bit words.
    static_assert(sizeof(PolyPoint) == sizeof(POINT), "point layouts agree");
    Polyline(c.dc, (const POINT *)p, count);
}
