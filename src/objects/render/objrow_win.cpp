// objects/render/objrow_win.cpp - the display rows of an image view: filled from what the
// window shows, shown back into it.
#include "objects/render/objrow.h"
#include <windows.h>
#include <algorithm>
#include "imagestore/display.h"
#include "imagestore/gridguides.h"
#include "imagestore/vimage.h"
#include "rastertools/viewbuf.h"

// The rows as a pixel-buffer header over the clip rectangle.
static PixBuf RowsBuffer(const DisplayRows &d)
{
    PixBuf b{};
    b.pb_width = d.dr_clip.right - d.dr_clip.left + 1;
    b.pb_height = d.dr_clip.bottom - d.dr_clip.top + 1;
    b.pb_x0 = d.dr_clip.left;
    b.pb_y0 = d.dr_clip.top;
    b.pb_x1 = d.dr_clip.right;
    b.pb_y1 = d.dr_clip.bottom;
    b.pb_bytesPerPixel = 4;
    b.pb_rowBytes = d.dr_stride;
    b.pb_base = d.dr_pixels;
    return b;
}

int ObjRowBufferBegin(PvHandle window, const PolyRect *clip)
{
    if (!ObjDisplayRowsAlloc(clip)) return 0;
    const DisplayRows &d = ObjRowStateGet()->ors_display;
    VirtualImage *vi = VIRecordFromWindow(window);
    const i32 height = clip->bottom - clip->top + 1;
    const bool below = GridGuidesBelowObjects(window) != 0;
    // With grid lines or guides below the objects the rows are read bottom
    // row first for the grid drawing, then turned to top-first order. A
    // row that cannot be read back stays zero.
    for (i32 i = 0; i < height; i++) {
        i32 clientRow = clip->top + i;
        u8 *row = d.dr_pixels + (size_t)(below ? height - 1 - i : i) * (size_t)d.dr_stride;
        if (vi) DisplayReadBackRow(vi, (u32 *)row, clip->left, clip->right, clientRow);
    }
    if (below) {
        PixBuf b = RowsBuffer(d);
        GridGuidesDrawRows(&b, window);
        FlipBufferRows(&b);
    }
    return 1;
}

void ObjRowBufferShow(PvHandle window, const PolyRect *rect)
{
    const DisplayRows &d = ObjRowStateGet()->ors_display;
    if (!d.dr_pixels) return;
    PolyRect r = rect ? *rect : d.dr_clip;
    r.left = std::max(r.left, d.dr_clip.left);
    r.top = std::max(r.top, d.dr_clip.top);
    r.right = std::min(r.right, d.dr_clip.right);
    r.bottom = std::min(r.bottom, d.dr_clip.bottom);
    if (r.left > r.right || r.top > r.bottom) return;
    const i32 width = d.dr_clip.right - d.dr_clip.left + 1, height = d.dr_clip.bottom - d.dr_clip.top + 1;
    const i32 target[4] = { r.left, r.top, r.right + 1, r.bottom + 1 };
    // The rows run top first: drawn upside down, buffer row 0 lands on the
    // clip's top row.
    DrawBufferToWindow(window, d.dr_pixels, width, height, r.left - d.dr_clip.left, r.top - d.dr_clip.top,
                       target, DRAWBUF_UPSIDEDOWN);
}

void ObjRowBufferEnd(PvHandle window)
{
    const DisplayRows &d = ObjRowStateGet()->ors_display;
    if (!d.dr_pixels) return;
    const i32 rect[4] = { d.dr_clip.left, d.dr_clip.top, d.dr_clip.right + 1, d.dr_clip.bottom + 1 };
    ObjDisplayRowsFree();
    GridGuidesDrawScreen(window, rect);
}

void ObjRowShowInWindow(void *window, const PolyRect *dirty)
{
    ObjRowBufferShow((PvHandle)window, dirty);
}
