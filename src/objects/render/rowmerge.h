// objects/render/rowmerge.h - the row merge engine: merging a source row of 8-bit
// channels with alpha into a target row, and one source span into a row of
// an image.
//
// Rows are `count` pixels of `bpp` bytes (4: B, G, R, A; 5: four ink bytes
// and alpha), alpha last. Keep mask: set bits protect target channels; the
// alpha byte has bit (bpp - 1), colour byte j bit (bpp - 2 - j). The
// mergers screen the target alpha; a source alpha of 0 leaves the pixel.
//
// Usage:
//   1. Row against row: call a merger (or MergeRowAlpha) on two rows of the
//      same width; pick it once per run with MergeRowPick.
//   2. Into an image: MergeRow reads the span of the image row, applies the
//      image's mask mode, colour model (HLS) and noise, merges by the blend
//      flags at the opacity and writes the span back. Its scratch rows are
//      the calling thread's, so threads merge independently.
//   3. The compose task drives MergeRowsDriver: once with MERGE_DRIVE_START
//      (rectangles, source offset, row order), then rows one at a time
//      through ComposeRowSink or blocks of rows with MERGE_DRIVE_BLOCK.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct ComposeParams;
struct PvRect;
struct PvPoint;
struct TaskProgress;

// Mask modes and senses of an image (the record's vi_maskView[0] and [1]).
enum ImageMaskMode : u32 {
    IMAGE_MASK_OFF        = 30901,   // no mask: every channel may change
    IMAGE_MASK_EDIT_AREAS = 2128,    // edit only the masked areas
    IMAGE_MASK_BUILD      = 2129,    // tools edit only the mask (alpha)
    IMAGE_MASK_INSIDE     = 30904,
    IMAGE_MASK_OUTSIDE    = 30905,
};

// Normal with a premultiplied source, a merge mode with a premultiplied
// source, Normal with a straight source, a merge mode with a straight
// source. The mode comes from the flags (FlagsToMergeMode); 5-byte pixels
// go to the CMYK forms, which merge the complements of the first three
// inks and leave the fourth.
void MergeRowPremultiplied(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModes(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowBlend(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModesBlend(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModesCmyk(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
void MergeRowModesBlendCmyk(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
typedef void (*MergeRowFn)(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags);
// The merger the blend flags ask for (straight bit, mode bits).
MergeRowFn MergeRowPick(u32 flags);

enum MergeAlphaFlags : u32 {
    MERGE_ALPHA_STRAIGHT  = 0x1,   // source colours are straight
    MERGE_ALPHA_KEEP      = 0x2,   // the target alpha is left as it is
};
// Composites the source over the target under the source alpha.
void MergeRowAlpha(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 flags);
// Every byte b of `row` becomes (b x o + unmerged x (255 - o) + 255) >> 8.
void BlendRowsOpacity(u8 *row, const u8 *unmerged, u32 opacity, i32 count, i32 bpp);

enum MaskByAlphaFlags : u32 {
    MASK_BY_ALPHA_INVERT   = 0x1,  // the mask is 255 - the target alpha
    MASK_BY_ALPHA_STRAIGHT = 0x2,  // straight source: only its alpha is scaled
};
// The target's alpha masks the source row (see MaskByAlphaFlags).
void MaskRowByTargetAlpha(u8 *src, const u8 *dst, i32 count, i32 bpp, u32 flags);

// Replaces each colour byte of `row` by the mode's result of (unmerged,
// row); alphas untouched; Normal and unknown modes change nothing.
void MergeRowByMode(u8 *row, const u8 *unmerged, i32 count, i32 bpp, int modeId);

// The mode function r(d, s) of a merge mode id on two channel values.
int MergeModeValue(int modeId, int d, int s);

// Reads columns x0..x1 of image row y of the window's image, merges the
// source span into it by the flags at the opacity and writes the row
// back (a row resident in its strip is merged where it lies, under the
// lock that finds it). 0, -4 without a record, or the row functions'
// error code; an image with a mask plane ends at its (absent) reader,
// GetMaskRow.
int MergeRow(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
             u32 opacity, u32 flags);
// The same with the keep mask MergeRow would use for the record.
u32 MergeRowKeepMask(const VirtualImage *vi);
// MergeRow of a straight source merged Normal at opacity 255
// (BLEND_STRAIGHT) whose columns r0..r1 all take the one pixel `run`
// (x0 <= r0 <= r1 <= x1; their bytes in src are not read). Source and run
// pixels have the image's size. On a resident row of a plain 4-byte image
// the run is merged without a source row.
int MergeRowRun(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
                const u8 *run, i32 r0, i32 r1);

// Model codes of ConvertRowColorModel.
enum { ROW_MODEL_RGB = 1, ROW_MODEL_CMYK = 2 };
// Converts a row between colour models and depths in place; the buffer
// must hold count x max(fromBpp, toBpp, 4) bytes. Returns the bpp reached.
i32 ConvertRowColorModel(u8 *row, i32 count, i32 fromBpp, i32 toBpp, int fromModel, int toModel);

// ---- compose rows ------------------------------------------------------------
// Flags word of the compose parameters as MergeRowsDriver reads it.
enum MergeDriveFlags : u32 {
    MERGE_DRIVE_START     = 0x1,    // set up: access flags, offsets, row order
    MERGE_DRIVE_BLOCK     = 0x2,    // merge the progress record's rows, a meter step each
    MERGE_DRIVE_ROW       = 0x4,    // merge one row
    MERGE_DRIVE_LOW_BITS  = 0x1F,
    MERGE_DRIVE_FROM_TARGET = 0x20, // first row: the target's top (else the source's)
    MERGE_DRIVE_MIRROR    = 0x40,   // ComposeRowSink mirrors each row first
    MERGE_DRIVE_UPWARD    = 0x80,   // this bit and above: rows bottom to top
};

// A block of rows for MERGE_DRIVE_BLOCK, and the progress flags that
// MERGE_DRIVE_ROW sets.
struct MergeRowsBlock {
    const u8 *mb_rows;      // first source row
    size_t mb_stride;       // bytes from one source row to the next
    i32 mb_count;           // rows in the block
    u32 mb_flags;           // receives 1 | 2 after a merged row
};

// 0, -1 (Escape) or a MergeRow error. window, target and source may be
// null after the start call: the stored ones are used.
int MergeRowsDriver(PvHandle window, ComposeParams *params, const PvRect *target,
                    const PvRect *source, MergeRowsBlock *progress, const u8 *row);
// The row sink of the compose task: one row of `count` pixels.
int ComposeRowSink(ComposeParams *params, u8 *row, i32 count, MergeRowsBlock *progress);
// The compose core: renders nothing and answers 0 (the sink is never used).
int ComposeCore(ComposeParams *params, PvHandle window, const PvRect *rect, const PvPoint *corners);
