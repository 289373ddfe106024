// rowmerge.h - the row merge engine: merging a source row of 8-bit
// channels with alpha into a target row, and one source span into a row of
// an image.
//
// Rows are `count` pixels of `bpp` bytes (4: B, G, R, A; 5: four ink bytes
// and alpha), alpha last. Keep mask: set bits protect target channels; the
// alpha byte has bit (bpp - 1), colour byte j bit (bpp - 2 - j). The
// mergers screen the target alpha; a source alpha of 0 leaves the pixel.
#pragma once
#include "platform/pvbase.h"

// Normal with a premultiplied source, a merge mode with a premultiplied
// source, Normal with a straight source, a merge mode with a straight
// source. The mode comes from the flags (FlagsToMergeMode).
void MergeRowPremultiplied(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModes(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowBlend(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModesBlend(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
typedef void (*MergeRowFn)(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);

enum MergeAlphaFlags : u32 {
    MERGE_ALPHA_STRAIGHT  = 0x1,   // source colours are straight
    MERGE_ALPHA_KEEP      = 0x2,   // the target alpha is left as it is
};
// Composites the source over the target under the source alpha.
void MergeRowAlpha(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 flags);
// Every byte b of `row` becomes (b x o + unmerged x (255 - o) + 255) >> 8.
void BlendRowsOpacity(u8 *row, const u8 *unmerged, u32 opacity, i32 count, i32 bpp);

// Reads columns x0..x1 of image row y of the window's image, merges the
// source span into it by the flags at the opacity and writes the row
// back. 0, or the row functions' error code.
int MergeRow(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
             u32 opacity, u32 flags);
