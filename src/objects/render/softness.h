// objects/render/softness.h - soft edges: the alpha plane is eroded (a pixel keeps its
// alpha only when every alpha in its (2e + 1)^2 neighbourhood is non-zero)
// and then averaged over a (2b + 1)^2 box, streamed one row at a time
// through ring buffers with running sums; the command that applies it to
// a rectangle of an image (6395); the softening of a proxy buffer.
//
// Usage:
//   1. SoftnessBegin(window, radii, row width) sets up the calling
//      thread's state; the rings are one block of image memory.
//   2. SoftnessRow for rows y0, y0 + 1, ... in increasing order (the
//      filter's SOFT_FIRST_ROW flag primes the rings); each output row y
//      reads image rows y - (e + b) .. y + (e + b) through the filter's
//      fetch function, rows and columns beyond the image repeated.
//   3. SoftnessEnd frees the state.
// ApplySoftness and SoftenProxyBuffer do all three.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct PvRect;

enum { SOFTNESS_COMMAND = 6395, SOFTNESS_RADIUS = 5 };

struct SoftnessRadii {
    i32 sr_box;        // b
    i32 sr_erosion;    // e
};

// Reads columns x0..x1 of row y (inside the image) into buf: 0 or a code.
typedef int (*SoftRowFetchFn)(void *context, u8 *buf, i32 x0, i32 x1, i32 y, u32 flags);

enum SoftFilterFlags : u32 {
    SOFT_FIRST_ROW    = 0x1,   // prime the rings (cleared by SoftnessRow)
    SOFT_ZERO_OUTSIDE = 0x4,   // rows outside the image are zero, not repeated
};

struct SoftFilter {
    u32 sf_flags;
    i32 sf_width, sf_height;        // the image bounds: 0..width-1, 0..height-1
    SoftRowFetchFn sf_fetch[2];     // the second is tried after a -8
    void *sf_context;
    i32 sf_bpp;
};

// 0, or -4 after reporting the shortage (nothing kept). The rings come
// from image memory (AllocVIMemoryRetry for the window, which may free
// least recently used strips), at most half the start-up budget.
int  SoftnessBegin(PvHandle window, const SoftnessRadii *radii, i32 width);
void SoftnessEnd(void);
// Softened row y, columns x0..x1 (x1 - x0 + 1 <= the Begin width), into
// out (bpp bytes per pixel): the centre row's colours with the softened
// alpha. 0 or the fetch's code.
int  SoftnessRow(SoftFilter *filter, u8 *out, i32 x0, i32 x1, i32 y, u32 getFlags);

// Mask sources of ApplySoftness.
enum SoftMaskSource {
    SOFT_MASK_WHOLE = 0,   // the whole rectangle
    SOFT_MASK_LASSO = 1,   // the lasso mask rows
    SOFT_MASK_FILL  = 2,   // the fill tool's mask rows
    SOFT_MASK_PROXY = 3,   // a proxy buffer: the whole buffer
};
// Lasso mask rows, one byte per pixel. The lasso softness of the calling
// thread (size k, 0 = none) keeps the last k rows: BoxBlurMaskRow takes
// the next mask row and gives it back averaged over the newest k rows
// and k columns (edges repeated), divided by k x k. LassoSoftRow is the
// next row of the lasso mask (LassoMaskRow), blurred when k is not 0.
int  LassoSoftBegin(i32 size, i32 width);   // 0 or -3
void LassoSoftEnd(void);
i32  LassoSoftSize(void);
void BoxBlurMaskRow(u8 *mask, i32 width);
int  LassoSoftRow(u8 *mask, i32 width, VirtualImage *vi);

// The area opacity (0..255) and the merge mode (6430..6438) the command
// uses on a thread without settings; one with settings takes its tool
// opacity (SettingsToolOpacity) and the fill panel's sb_mergeMode.
extern thread_local u32 SoftAreaOpacity;
extern thread_local u32 SoftMergeMode;

// Applies the command's row filter to the rectangle (inclusive) of the
// window's image under the mask source. Only 6395 has a filter; other
// commands only clear the progress and status. 0, -1 (Escape) or a code.
int ApplySoftness(PvHandle window, const PvRect *rect, int maskSource, int command);

// Softens the alpha of a proxy buffer (the pixels of proxyRect, rows top
// first, the record's bytes per pixel), then copies the overlap of the
// two rectangles into dest when one is given. The record is not changed.
int SoftenProxyBuffer(VirtualImage *record, u8 *proxy, u8 *dest, const PvRect *proxyRect,
                      const PvRect *destRect, u32 value1, u32 value2);
