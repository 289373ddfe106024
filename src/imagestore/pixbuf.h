// pixbuf.h - drawing primitives over a plain in-memory pixel buffer.
//
// The caller builds a PixBuf on its stack over memory it owns. Rows follow
// one another without gaps: pixel (x, y) lies at base + (y x width + x) x
// bytes per pixel. The primitives never allocate and never check bounds:
// callers keep every coordinate inside the buffer and pass values of at
// least bytes-per-pixel bytes (in memory order; 0x00RRGGBB stored
// little-endian is blue, green, red, 0).
#pragma once
#include "platform/pvbase.h"

struct PixBuf {
    i32 pb_width;                  // pixels per row
    i32 pb_height;                 // rows
    i32 pb_x0, pb_y0, pb_x1, pb_y1;   // the rectangle the buffer covers, inclusive
    i32 pb_reserved[2];            // always 0
    i32 pb_bytesPerPixel;          // 1 to 4
    i32 pb_rowBytes;               // width x bytes per pixel
    u8 *pb_base;                   // pixel (0, 0)
};

// Raster operations of PixPut and PixLine; any other value copies.
enum PixOp { PIX_COPY = 0, PIX_AND = 1, PIX_OR = 2, PIX_XOR = 3 };

void PixAddr(const PixBuf *b, i32 x, i32 y, u8 **out);
void PixFillRect(const PixBuf *b, const void *value, i32 x0, i32 y0, i32 x1, i32 y1);
void PixPut(const PixBuf *b, const void *value, i32 x, i32 y, int op);
void PixGet(const PixBuf *b, void *out, i32 x, i32 y);
// A straight line including both end points.
void PixLine(const PixBuf *b, const void *value, i32 x0, i32 y0, i32 x1, i32 y1, int op);
// Copies x1 - x0 + 1 pixels from src into row y from column x0.
void PixPutSpan(const PixBuf *b, const void *src, i32 x0, i32 x1, i32 y);
// Draws a ten-by-ten reference grid of raised double lines into memory of
// width x height pixels.
void PixDrawGrid(u8 *base, i32 width, i32 height, i32 bytesPerPixel);
