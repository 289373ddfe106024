// objects/render/objstrips.h - how a render into the image splits the image into
// horizontal strips that fit its share of image memory.
//
// Usage:
//   1. ObjRenderShare gives the bytes a strip may take: half the
//      image-memory budget, a third while the image keeps undo row stores
//      and paint undo is on (each strip's undo rows need their room too).
//   2. ObjStripPlan divides the image's rows by what fits in the strip
//      size (the share, or the strip buffer granted for bitmap fills).
// Sizes are 64-bit, like the budget they come from.
#pragma once
#include "platform/pvbase.h"

i64 ObjRenderShare(i64 budget, bool undoRows);

struct ObjStripLayout {
    i32 sl_rowsPerStrip;    // 0: not one row fits
    i32 sl_strips;
};
// Rows per strip = strip bytes / row bytes, at most all rows; strips =
// rows / rows per strip rounded up.
ObjStripLayout ObjStripPlan(i32 rows, i64 rowBytes, i64 stripBytes);
