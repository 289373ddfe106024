// objects/render/resamplekern.h - the row kernels of the resampling engine: linear and
// cubic enlargement, box reduction, row mixing and the normalising of
// two-dimensional sums, in byte and in accumulating (u32 per channel
// byte) forms; the nearest-neighbour stretchers of proxy rows; and the
// bicubic weight table.
//
// Pixels are `pixelSize` bytes (1 to 8), channels independent. Fractions
// are in 1/256. The kernels allocate nothing and keep no state.
//
// Cubic weight table: four rows of 256 phases, W0 at entry 0, W1 at 256,
// W2 at 512, W3 at 768; for every phase W1 + W2 - W0 - W3 = 256. W3 weighs
// the pixel before the pair, W2 the pair's first, W1 its second, W0 the
// pixel after it; the kernels take a pointer to row W3 and reach the
// others 256, 512 and 768 entries before it.
#pragma once
#include "platform/pvbase.h"

enum { BICUBIC_PHASES = 256, BICUBIC_TABLE_SIZE = 4 * BICUBIC_PHASES, RESAMPLE_MAX_PIXEL = 8 };

// Fills the table for sharpness s (0.75 by default), scale n and phase
// count (both 256).
void BuildBicubicTable(u16 *table, double sharpness, int scale, int phases);
// Row W3 of a table (what the cubic kernels take).
inline const u16 *BicubicW3(const u16 *table) { return table + 3 * BICUBIC_PHASES; }

void ResampleExpandLinear(const u8 *src, u8 *dst, i32 srcCount, i32 dstCount, i32 step, i32 fraction,
                          i32 pixelSize);
void ResampleExpandLinearAdd(const u8 *src, u32 *dst, i32 srcCount, i32 dstCount, i32 step, i32 fraction,
                             i32 pixelSize);
// Per byte (a x wa + b x wb + divisor / 2) / divisor.
void ResampleMixRows(const u8 *a, const u8 *b, u8 *dst, i32 byteCount, i32 wa, i32 wb, i32 divisor);
// Each output covers step + 1 + fraction / 256 source pixels; divisor is
// that coverage in 1/256.
void ResampleShrinkBox(const u8 *src, u8 *dst, i32 srcCount, i32 dstCount, i32 step, i32 fraction,
                       i32 divisor, i32 pixelSize);
void ResampleShrinkBoxAdd(const u8 *src, u32 *dst, i32 srcCount, i32 dstCount, i32 step, i32 fraction,
                          i32 pixelSize);
// out = ((carry << 8) + acc x fraction + divisor / 2) / divisor (at most
// 255); carry becomes acc - ((acc x fraction + 128) >> 8). 64-bit sums.
void ResampleNormalizeSums(const u32 *acc, u32 *carry, u8 *dst, i32 byteCount, i32 fraction, i64 divisor);
void ResampleExpandCubic(const u8 *src, u8 *dst, i32 srcCount, i32 dstCount, i32 phaseStep, i32 remStep,
                         i32 remDenominator, const u16 *w3, i32 pixelSize);
void ResampleExpandCubicAdd(const u8 *src, u32 *dst, i32 srcCount, i32 dstCount, i32 phaseStep, i32 remStep,
                            i32 remDenominator, const u16 *w3, i32 pixelSize);
void ResampleCubicRows(const u8 *r0, const u8 *r1, const u8 *r2, const u8 *r3, u8 *dst, i32 byteCount,
                       i32 phase, const u16 *w3);

// Nearest-neighbour stretch of a row in place: Forward shrinks or keeps
// (the source advances step or step + 1 per target pixel by the
// fraction), Backward enlarges (each source pixel repeated `repeat` or
// repeat + 1 times). A pixel size below 1 counts as 4.
void StretchRowForward(u8 *row, i32 sourceCount, i32 targetCount, i32 step, i32 fraction, i32 pixelSize);
void StretchRowBackward(u8 *row, i32 sourceCount, i32 targetCount, i32 repeat, i32 fraction, i32 pixelSize);
