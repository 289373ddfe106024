// viewbuf.h - 32-bit pixel buffers (B, G, R, alpha) moved to an image view.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/pixbuf.h"

enum DrawBufferFlags : u32 {
    DRAWBUF_UPSIDEDOWN = 0x1,   // drawn from the target's bottom row up
    DRAWBUF_MIRRORED   = 0x2,   // drawn from the target's right column leftward
    DRAWBUF_SCRATCH    = 0x4,   // the buffer may be overwritten by the dither
};

// Draws the buffer (width x height pixels, bottom-up) into the view: the
// buffer pixel at `source` lands on the target rectangle's first corner.
// Returns the result of ZStretchDIBits, 0 when nothing could be drawn.
// Target: left, top, right, bottom (right and bottom exclusive).
int  DrawBufferToWindow(PvHandle view, u8 *pixels, i32 width, i32 height, i32 sourceX, i32 sourceY,
                        const i32 target[4], u32 flags);
// Turns the buffer upside down in place; left as it is when the one-row
// temporary cannot be had.
void FlipBufferRows(const PixBuf *buffer);
