// dither216.h - reduction of true-colour rows to the 216-colour cube and
// to even levels per channel.
//
// The cube has 6 levels per channel (0, 51, ... 255); the index of levels
// red r, green g, blue b is 36 b + 6 g + r. Three ways to reduce a row:
//   1. ordered dither to cube indices: BuildDitherTables once, then
//      DitherRowOrdered per row;
//   2. error diffusion to N even levels per channel: CubeLevelTable once
//      (it also allocates the error row), then DitherRowDiffuse per row,
//      and MemFree of the error row at the end;
//   3. CubeMapRowNearest: cube indices of pixels already on the 6 levels
//      (after diffusion to 6 levels).
// The tables belong to one reduction: each reduction keeps its own
// DitherTables, so that reductions on different threads never share them.
#pragma once
#include "platform/pvbase.h"

enum {
    CUBE_LEVELS      = 6,
    CUBE_COLORS      = 216,
    CUBE_STEP        = 51,
    DITHER_MATRIX    = 16,       // threshold matrix is 16 x 16
    DITHER_MAX_LEVELS = 256,
};

// One entry of the error-diffusion value table.
struct DitherValue {
    u16 dv_level;    // the level a value is quantised to
    i16 dv_error;    // value - level
};

struct DitherTables {
    u8 dt_levelIndex[256];                      // index of the level band of v
    u8 dt_remainder[256];                       // v mod 51 (ordered dither)
    u8 dt_threshold[DITHER_MATRIX][DITHER_MATRIX]; // [x][y], values 0..50
    DitherValue dt_values[256];                 // error diffusion
};

// Fills 216 entries of 4 bytes: blue, green, red, 0.
void BuildCubePalette(u8 *palette);
// Level index (v / 51), remainder (v mod 51) and threshold tables.
void BuildDitherTables(DitherTables *tables);
// Replaces the first count 4-byte pixels (blue, green, red, alpha) of the
// row by one cube index byte each, in place. (x, y) is the position of the
// first pixel; x advances by one per pixel.
void DitherRowOrdered(const DitherTables *tables, u8 *row, i32 count, i32 x, i32 y);
// Allocates a zeroed error row of width x 3 16-bit values into *errorRow
// and fills the value and level index tables for `levels` even levels
// (2..256). Returns 0, -3 when the error row cannot be allocated, -5 for a
// level count outside 2..256 or a negative width.
int  CubeLevelTable(DitherTables *tables, i16 **errorRow, i32 width, int levels);
// Quantises the first count pixels of the row (bpp 1..4; the fourth byte is
// left as it is) in place by error diffusion: 3/8 of each error to the next
// pixel, 3/8 below and 2/8 below and to the right. The error row must hold
// 3 values per pixel of the widest row.
void DitherRowDiffuse(const DitherTables *tables, u8 *row, i16 *errorRow, i32 count, int bpp);
// Replaces the first count 4-byte pixels of the row by cube indices from
// the level index table.
void CubeMapRowNearest(const DitherTables *tables, u8 *row, i32 count);
