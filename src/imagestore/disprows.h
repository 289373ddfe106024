// disprows.h - row work of the screen display that needs no window: rows
// converted to a device's depth, rows dithered to the 6 x 6 x 6 colour
// cube of palette displays, the mask and fill overlays, and the rectangle
// helpers of the display cache.
#pragma once
#include "platform/pvbase.h"
#include "rastertools/colorrec.h"
#include "imagestore/vimage.h"

// Converts one row of `width` pixels between depths given in bytes per
// pixel (source 0 = 1 bit per pixel, most significant bit first; 1 grey;
// 2 5-5-5 with blue in the low bits; 3 B, G, R; 4 B, G, R, A; 5 four
// bytes and one more). Pairs without a conversion leave the destination
// as it is. Returns width x destination bytes.
i32 ConvertRowToDevice(const u8 *src, u8 *dst, i32 width, i32 srcBytes, i32 dstBytes);

// Rows per band when rows are converted to the device's depth: at most
// `rowBatch` (at least 1) and, unless the device bands by itself, no more
// than fit 65,520 bytes at (width x device bytes + 4) bytes a row.
i32 DisplayBandHeight(i32 rows, i32 rowBatch, i32 width, i32 deviceBytes, bool deviceBands);

// The 256 entries of the cube palette as red, green, blue, flags: entry i
// is red (i mod 6) x 51, green ((i / 6) mod 6) x 51, blue ((i / 36) mod 6)
// x 51; entries 216..255 repeat entries 0..39.
void CubePaletteEntries(u8 entries[256][4]);

// Writes cube indexes for `rows` rows of `width` pixels: the source pixels
// (B, G, R at `srcBytes` apart, calibrated for the monitor on the way) are
// dithered with the ordered 16 x 16 matrix at phase (firstColumn + i,
// firstRow + row). Destination rows are padded to a multiple of 4 bytes (the padding is skipped, not written);
// each source row follows the previous one (width x srcBytes).
void DitherRowToCube(const u8 *src, u8 *dst, i32 srcBytes, i32 firstColumn, i32 width,
                     i32 rows, i32 firstRow);

// Bytes that pad a row of `width` index bytes to a multiple of 4.
inline i32 CubeRowPadding(i32 width) { return (4 - (width & 3)) & 3; }

// Overlay colours of the view (queue parameters change them).
extern ColorRec MaskColor;     // default blue 255, green 0, red 255
// The queue writes the two opacities as 32-bit words (MASKTRANS=,
// FILLTRANS=): one declaration for both sides; values 0..255.
extern i32 MaskOpacity;        // default 192
extern ColorRec FillColor;     // default white
extern i32 FillOpacity;        // default 128

// Blends MaskColor into each 4-byte pixel by its fourth byte.
void MaskOverlayRow(u8 *row, i32 count);
// Blends FillColor at FillOpacity into each pixel whose fourth byte is set.
void SelectionOverlayRow(u8 *row, i32 count);

// All-zero or null rectangles count as empty.
bool RectIsEmptyAll(const PvRect *r);
// Union of two rectangles; both empty gives an empty out and 0, one empty
// gives the other.
int  RectUnionNonEmpty(PvRect *out, const PvRect *a, const PvRect *b);

// Display cache policies: none, the active window only, every window.
enum { CACHE_POLICY_NONE = 1, CACHE_POLICY_TOP = 2, CACHE_POLICY_ALL = 4 };
extern i32 DisplayCachePolicy;
extern i32 DisplayCacheLimit;
