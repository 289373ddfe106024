// viewbuf_win.cpp - drawing a 32-bit pixel buffer into an image view.
#include "rastertools/viewbuf.h"
#include "imagestore/display.h"
#include "imagestore/disprows.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/winpalette.h"
#include <windows.h>
#include <cstring>

int DrawBufferToWindow(PvHandle viewHandle, u8 *pixels, i32 width, i32 height, i32 sx, i32 sy,
                       const i32 target[4], u32 flags)
{
    HWND view = (HWND)viewHandle;
    VirtualImage *vi = VIRecordFromWindow(view);
    if (!pixels || width <= 0 || height <= 0 || !target)
        return 0;
    i32 tw = target[2] - target[0], th = target[3] - target[1];
    if (tw <= 0 || th <= 0)
        return 0;
    bool own = !vi || !vi->vi_viewDC;
    HDC dc = own ? GetDC(view) : (HDC)vi->vi_viewDC;
    if (!dc)
        return 0;
    struct { BITMAPINFOHEADER h; RGBQUAD c[256]; } bmi = {};
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    bmi.h.biWidth = width;
    bmi.h.biHeight = height;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 32;
    const void *bits = pixels;
    void *dithered = nullptr;
    if (DisplayIsPalette()) {
        size_t rowBytes = ((size_t)width + 3) & ~(size_t)3;
        u8 *dst = pixels;
        if (!(flags & DRAWBUF_SCRATCH)) {
            dst = (u8 *)AllocVIMemory(rowBytes * (size_t)height, &dithered, VIMEM_HEAP);
            if (!dst) {
                if (own)
                    ReleaseDC(view, dc);
                return 0;
            }
        }
        // Row by row: in place the index row never overtakes its source.
        for (i32 r = 0; r < height; ++r)
            DitherRowToCube(pixels + (size_t)r * width * 4, dst + (size_t)r * rowBytes, 4, 0, width, 1, r);
        bits = dst;
        bmi.h.biBitCount = 8;
        bmi.h.biClrUsed = 255;
        std::memcpy(bmi.c, CubeColorTable, sizeof bmi.c);
    }
    i32 x = target[0], y = target[1], w = tw, h = th;
    // A negative extent starts at the target's last row or column, which
    // is drawn: the rows or columns run back from it.
    if (flags & DRAWBUF_UPSIDEDOWN) {
        y = target[3] - 1;
        h = -th;
    }
    if (flags & DRAWBUF_MIRRORED) {
        x = target[2] - 1;
        w = -tw;
    }
    // The source rectangle has the target's size at the given origin,
    // limited to the buffer.
    i32 sw = tw, sh = th;
    if (sx < 0 || sy < 0 || sx >= width || sy >= height)
        sw = sh = 0;
    if (sx + sw > width) sw = width - sx;
    if (sy + sh > height) sh = height - sy;
    int result = 0;
    if (sw > 0 && sh > 0) {
        // The remembered palette selection is program-wide: select, draw
        // and restore without another thread's draw in between.
        VILockGuard lock;
        bool pal = vi && vi->vi_palette && SelectWindowPalette(vi, dc, 0) >= 0;
        result = ZStretchDIBits(dc, x, y, w < 0 ? -sw : sw, h < 0 ? -sh : sh, sx, sy, sw, sh, bits,
                                (BITMAPINFO *)&bmi, DIB_RGB_COLORS, SRCCOPY, 0);
        if (pal)
            SelectWindowPalette(vi, dc, 1);
    }
    if (dithered)
        FreeVIMemory(dithered);
    if (own)
        ReleaseDC(view, dc);
    return result;
}
