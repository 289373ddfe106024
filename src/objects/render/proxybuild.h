// objects/render/proxybuild.h - proxies: a reduced, already placed picture of a source
// image in window pixels, for showing bitmap objects and fills on the
// screen. FrameBuildProxy resamples the source rows of a ComposeParams
// through a placement's corners with nearest-neighbour steps (the
// resampling engine with methods 1), softens the result when the
// placement asks for it and keeps it in image memory.
#pragma once
#include "platform/pvbase.h"
#include "objects/render/objfills.h"
#include "objects/render/resample.h"

struct ProxyBuffer {
    i32 pb_width, pb_height;
    i32 pb_x0, pb_y0, pb_x1, pb_y1;    // window pixels, inclusive
    i32 pb_posX, pb_posY;              // corner bounds' top-left at the build
    i32 pb_bytesPerPixel;              // 4
    i32 pb_stride;                     // bytes
    u8 *pb_pixels;                     // 2 x height rows: the proxy, then a work area
    void *pb_block;                    // the image-memory block
    u32 pb_flags;                      // PROXY_*
};
enum : u32 { PROXY_STORED = 1, PROXY_LAST_STORED = 2, PROXY_PARTIAL = 4 };

// Mask modes of a source row: three families of ids name the same modes.
enum RowMaskModeId : u32 {
    ROW_MASK_NONE_DIALOG  = 28203, ROW_MASK_NONE_QUEUE  = 31202, ROW_MASK_NONE_PASTE  = 31611,
    ROW_MASK_CLEAR_DIALOG = 28204, ROW_MASK_CLEAR_QUEUE = 31203, ROW_MASK_CLEAR_PASTE = 31612,
};
// Sets the last channel of each of count pixels by the mask mode: None
// makes it 255; Clear makes it 0 where the pixel's colour equals the key
// (B, G, R of a 4-byte pixel against the key's; the first four bytes of a
// 5-byte pixel against its Y, M, C, K) and 255 elsewhere; Alpha, Matte and
// any other id leave it unchanged.
void RowApplyMaskMode(u8 *row, i32 count, u32 maskMode, i32 bpp, const ColorRec *key);

// Releases the proxy's pixels.
void ProxyBufferRelease(ProxyBuffer *proxy);

// Builds the proxy of the source of params placed by `placement` (window
// pixels), cut to the view's visible rectangle. 1 when a new proxy was
// built; 0 when there is nothing to show, the placement missed rect, the
// rectangle to draw (the old proxy then only moves with it), or it failed
// (out of memory reported once until a build succeeds; a failed or
// cancelled row read reported every time).
int FrameBuildProxy(VirtualImage *view, const BitmapPlacement *placement, const PvRect *rect,
                    ComposeParams *params, ProxyBuffer *proxy);
