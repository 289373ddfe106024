// rowlayout.h - the pixel-row layouts that rows travel in between files,
// the image store, the clipboards and the screen, and the in-place
// routines that move a row from one layout to another.
//
// A layout is named by its bytes per pixel (ROW_LAYOUT_*); multi-byte
// values are little-endian:
//   0  packed 1 bit per pixel, first pixel in the most significant bit,
//      1 white, 0 black
//   1  8-bit grey, 0 black to 255 white
//   2  16-bit word: blue bits 0-4, green 5-9, red 10-14, bit 15 opaque
//   3  blue, green, red
//   4  blue, green, red, alpha (255 opaque), or the four inks of CMYK
//   5  the four CMYK inks, then alpha
#pragma once
#include <cstddef>
#include "platform/pvbase.h"

enum RowLayout {
    ROW_LAYOUT_BITS  = 0,
    ROW_LAYOUT_GREY  = 1,
    ROW_LAYOUT_15BIT = 2,
    ROW_LAYOUT_24BIT = 3,
    ROW_LAYOUT_32BIT = 4,
    ROW_LAYOUT_40BIT = 5,
};

enum { ROW_15BIT_OPAQUE = 0x8000 };

// Bytes that `count` pixels take in a layout (1-bit rows round up).
size_t RowLayoutBytes(i32 count, int layout);

// Converts the first `count` pixels of the row in place from one layout
// to another and returns the byte count of the converted row. The buffer
// must hold the larger of the two sizes. Unsupported pairs leave the row
// as it is.
size_t ConvertRowDepth(u8 *row, i32 count, int fromLayout, int toLayout);

// Replaces the first `count` 8-bit indices of the row by their entries of
// `map` (256 entries of bpp bytes), in place; bpp is 1, 2 or 4, other
// values change nothing.
void ExpandIndexedRow(u8 *row, const u8 *map, i32 count, int bpp);

// Writes the `count` items of `itemSize` bytes of src in reverse order to
// dst. With src == dst the row is reversed in place; otherwise the two must
// not overlap.
void MirrorRow(const u8 *src, u8 *dst, i32 count, int itemSize);
