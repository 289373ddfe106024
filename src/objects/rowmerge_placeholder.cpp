// rowmerge_placeholder.cpp - stand-in bodies of the row merge engine until
// its own module provides them: the per-pixel formulas of the mergers, and
// a MergeRow that reads, merges and writes one span without the image's
// mask mode, colour model or noise.
#include "objects/rowmerge.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "rastertools/blend.h"
#include "shell/errors.h"
#include "shell/mem.h"

namespace {

// Merges rows of pixels in place: four thin entry points pick a form and share one per-pixel loop,
// which weighs each colour byte by the source alpha and then screens the target alpha. Separate
// loops composite a whole pixel under its alpha and fade a merged row back towards its unmerged
// copy. The image-level entry ties these together: it reads a span, keeps a copy when the opacity
// is below 255, merges, fades and writes the span back. The arithmetic is integer, with rounding
// terms chosen so that end values come out exact.
inline bool Kept(u32 keep, i32 bpp, i32 byte) { return (keep >> (bpp - 2 - byte)) & 1; }
inline bool AlphaKept(u32 keep, i32 bpp) { return (keep >> (bpp - 1)) & 1; }

// Combines two coverages as 255 minus the product of what each leaves open: t = 128 and a = 128
// give 255 - ((127 x 127 + 128) >> 8) = 192. The test for t = 0 is needed for exactness, since the
// formula alone would turn a = 1 over an empty target into 2.
inline u8 Screen(u32 t, u32 a)
{
    if (t == 0) return (u8)a;
    if (t == 255) return 255;
    return (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
}

// Inputs and results stay in 0..255. Adding 255 before the shift makes the ends exact: multiply
// with s = 255 leaves d alone, and with s = 0 it takes away all of d (d = 100: 25755 >> 8 = 100).
int ModeValue(int mode, int d, int s)
{
    switch (mode) {
    case MERGE_MODE_ADD:        return std::min(d + s, 255);
    case MERGE_MODE_DARKER:     return std::min(d, s);
    case MERGE_MODE_DIFFERENCE: return std::abs(s - d);
    case MERGE_MODE_DOUBLE:     return d + (((255 - d) * s + 255) >> 8);
    case MERGE_MODE_LIGHTER:    return std::max(d, s);
    case MERGE_MODE_MULTIPLY:   return d - (((255 - s) * d + 255) >> 8);
    case MERGE_MODE_SUB_SOURCE: return std::max(d - s, 0);
    case MERGE_MODE_SUB_TARGET: return std::max(s - d, 0);
    default:                    return s;
    }
}

enum Form { NORMAL_PRE, MODE_PRE, NORMAL_STRAIGHT, MODE_STRAIGHT };

void Merge(Form form, const u8 *src, u8 *dst, i32 count, i32 bpp, u32 keep, u32 flags)
{
    if (bpp <= 0) bpp = 4;
    const int mode = FlagsToMergeMode(flags);
    const i32 colours = bpp == 5 ? 3 : bpp - 1;   // CMYK leaves the black byte
    for (i32 i = 0; i < count; i++, src += bpp, dst += bpp) {
        const u32 a = src[bpp - 1];
        if (a == 0) continue;
        for (i32 j = 0; j < colours; j++) {
            if (Kept(keep, bpp, j)) continue;
            int d = dst[j], s = src[j], v;
            switch (form) {
            case NORMAL_PRE:
                // The source already carries its alpha, so only the target is scaled. The clamp
                // matters: d = 255, s = 128, a = 128 gives 128 + 128 = 256, which would wrap to 0
                // in the byte.
                v = a == 255 ? s : std::min(255, (int)((d * (256 - a) + 128) >> 8) + s);
                break;
            case NORMAL_STRAIGHT:
                // The weights add up to 255, so equal colours stay as they are; d = 200, s = 50, a
                // = 128 gives 32055 >> 8 = 125.
                v = a == 255 ? s : (int)((d * (255 - a) + s * a + 255) >> 8);
                break;
            default: {
                // Ink bytes run opposite to light, so with 5 bytes per pixel both operands are
                // inverted for the mode and the result is inverted back; darker then means more
                // ink.
                int r = bpp == 5 ? 255 - ModeValue(mode, 255 - d, 255 - s) : ModeValue(mode, d, s);
                v = form == MODE_STRAIGHT ? (int)(((255 - a) * d + a * r + 255) >> 8)
                                          : std::min(255, (int)((((256 - a) * d + 128) >> 8) + r));
                break;
            }
            }
            dst[j] = (u8)v;
        }
        if (!AlphaKept(keep, bpp)) dst[bpp - 1] = Screen(dst[bpp - 1], a);
    }
}

}  // namespace

void MergeRowPremultiplied(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 f) { Merge(NORMAL_PRE, s, d, n, bpp, keep, f); }
void MergeRowModes(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 f) { Merge(MODE_PRE, s, d, n, bpp, keep, f); }
void MergeRowBlend(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 f) { Merge(NORMAL_STRAIGHT, s, d, n, bpp, keep, f); }
void MergeRowModesBlend(const u8 *s, u8 *d, i32 n, i32 bpp, u32 keep, u32 f) { Merge(MODE_STRAIGHT, s, d, n, bpp, keep, f); }

void MergeRowAlpha(const u8 *src, u8 *dst, i32 count, i32 bpp, u32 flags)
{
    if (bpp <= 0) bpp = 4;
    for (i32 i = 0; i < count; i++, src += bpp, dst += bpp) {
        const u32 a = src[bpp - 1];
        if (a == 0) continue;
        if (a == 255) {
            // Unlike the loop in Merge, this takes every byte before the alpha, so a five-byte
            // pixel's fourth ink byte is composited too.
            std::memcpy(dst, src, (size_t)bpp - 1);
            if (!(flags & MERGE_ALPHA_KEEP)) dst[bpp - 1] = 255;
            continue;
        }
        for (i32 j = 0; j < bpp - 1; j++) {
            u32 d = dst[j], s = src[j];
            dst[j] = (flags & MERGE_ALPHA_STRAIGHT) ? (u8)((s * a + d * (255 - a) + 255) >> 8)
                                                    : (u8)std::min<u32>(255, s + ((d * (256 - a) + 128) >> 8));
        }
        if (!(flags & MERGE_ALPHA_KEEP)) dst[bpp - 1] = Screen(dst[bpp - 1], a);
    }
}

void BlendRowsOpacity(u8 *row, const u8 *unmerged, u32 o, i32 count, i32 bpp)
{
    if (bpp <= 0) bpp = 4;
    size_t n = (size_t)count * (size_t)bpp;
    // Covers the alpha byte as well as the colours. With o = 128, a merged 200 over an unmerged
    // 100 gives 38555 >> 8 = 150; o = 255 returns the merged byte exactly.
    for (size_t i = 0; i < n; i++) row[i] = (u8)((row[i] * o + unmerged[i] * (255 - o) + 255) >> 8);
}

int MergeRow(PvHandle window, const u8 *src, i32 x0, i32 x1, i32 y, u32 getFlags, u32 putFlags,
             u32 opacity, u32 flags)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi) return -4;   // no record, as the row functions answer
    // An empty span, or one starting left of or above the image, counts as success with nothing
    // drawn. The test must precede the casts to u32 below, which would turn negatives into huge
    // coordinates.
    if (x0 > x1 || x0 < 0 || y < 0) return 0;
    const i32 bpp = vi->vi_bytesPerPixel ? (i32)vi->vi_bytesPerPixel : 4;
    const i32 n = x1 - x0 + 1;
    // One block holds two rows, the working row and then its unmerged copy, so a single MemFree
    // releases both.
    u8 *row = (u8 *)MemAlloc((size_t)n * (size_t)bpp * 2);
    if (!row) return PV_ERR_NOMEM;
    u8 *copy = row + (size_t)n * bpp;
    int e = GetVIRow(window, row, (u32)x0, (u32)x1, (u32)y, getFlags);
    if (!e) {
        // Must come before the merge, which overwrites the row in place.
        if (opacity < 255) std::memcpy(copy, row, (size_t)n * bpp);
        const bool mode = (flags & BLEND_MODE_BITS) != 0;
        MergeRowFn fn = (flags & BLEND_STRAIGHT) ? (mode ? MergeRowModesBlend : MergeRowBlend)
                                                 : (mode ? MergeRowModes : MergeRowPremultiplied);
        // A keep mask of 0 protects no channel, so the target alpha is merged too.
        fn(src, row, n, bpp, 0, flags);
        if (opacity < 255) BlendRowsOpacity(row, copy, opacity, n, bpp);
        e = PutVIRow(window, row, (u32)x0, (u32)x1, (u32)y, putFlags);
    }
    MemFree(row);
    return e;
}
