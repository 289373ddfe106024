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

// Releases the proxy's pixels.
void ProxyBufferRelease(ProxyBuffer *proxy);

// Builds the proxy of the source of params placed by `placement` inside
// rect (window pixels). 1 when a new proxy was built; 0 when there is
// nothing to show, the placement missed rect (the old proxy then only
// moves with it) or it failed (reported once until a build succeeds).
int FrameBuildProxy(VirtualImage *view, const BitmapPlacement *placement, const PvRect *rect,
                    ComposeParams *params, ProxyBuffer *proxy);
