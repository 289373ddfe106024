// objects/render/polyfill.cpp - aliased fills and the source rows of bitmap fills.
//
// One sample per pixel: a pixel is inside when an edge's run touches it or
// it lies between a pair of edges, so the span of a pair includes both
// edges' runs and consecutive spans of one scan line never overlap.
#include "objects/render/poly.h"
#include <algorithm>
#include <cstring>

// ==== bitmap-fill rows ========================================================

void PolyBitmapFillRow(i32 y, const PolyRect *rect, const PolyStyle *style, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    const u32 ps = s->pss_srcPixelSize;
    const i32 first = s->pss_srcOrigin, last = s->pss_srcOrigin + s->pss_srcCount - 1;
    // Clear the whole row first: nothing of an earlier row or of the edge
    // colour may show beside the bitmap.
    i32 clearTo = std::min(rect->right, last);
    if (clearTo >= first) std::memset(s->pss_src, 0, (size_t)(clearTo - first + 1) * ps);
    const PolyBitmapPixels &bp = target->pt_bitmap;
    if (!bp.bp_pixels || y < bp.bp_rect.top || y > bp.bp_rect.bottom) return;
    i32 x0 = bp.bp_rect.left, x1 = std::min(bp.bp_rect.right, rect->right);
    if (x1 < x0) return;
    u8 *row = bp.bp_pixels + (size_t)(y - bp.bp_rect.top) * (size_t)bp.bp_stride;
    if (target->pt_shadowPass) {
        // The shadow is the bitmap's shape in the shadow colour; the
        // prepared pixels keep the change.
        for (i32 x = x0; x <= x1; x++) {
            u8 *p = row + (size_t)(x - x0) * ps;
            for (u32 b = 0; b + 1 < ps && b < 4; b++) p[b] = bp.bp_shadowColour[b];
        }
    }
    i32 c0 = std::max(x0, first), c1 = std::min(x1, last);
    if (c1 < c0) return;
    u8 *dst = s->pss_src + (size_t)(c0 - first) * ps;
    std::memcpy(dst, row + (size_t)(c0 - x0) * ps, (size_t)(c1 - c0 + 1) * ps);
    if (style->ps_softness && target->pt_intoImage && !target->pt_shadowPass && style->ps_mergeWord == 0)
        for (i32 x = c0; x <= c1; x++) dst[(size_t)(x - c0) * ps + ps - 1] = style->ps_opacity;
}

// ==== aliased fill ============================================================

namespace {
struct AliasedFill {
    PolyScanState *s;
    const PolyStyle *style;
    PolyTarget *target;
    const PolyRect *clip;
    PolySoftMask *soft;     // non-null while filling a soft-edge mask
    PolySpanFn span;        // even-odd writer, picked once
    PolyFlagSpanFn flagSpan;// union writer, picked once
    PolyRowSourceFn source; // source rows, picked once
};
}

static void MaskBytes(PolySoftMask *soft, i32 x0, i32 x1)
{
    if (!soft->sm_row) return;
    x0 = std::max(x0, soft->sm_maskRect.left);
    x1 = std::min(x1, soft->sm_maskRect.right);
    if (x0 <= x1) std::memset(soft->sm_row + (x0 - soft->sm_maskRect.left), 255, (size_t)(x1 - x0 + 1));
}

static u8 *SrcAt(PolyScanState *s, i32 x)
{
    return s->pss_src + (size_t)(x - s->pss_srcOrigin) * s->pss_srcPixelSize;
}

// One scan line of the fill. Returns 0, or non-zero after a failure.
static int AliasedRow(AliasedFill &f)
{
    PolyScanState *s = f.s;
    const i32 y = (i32)s->pss_scanLine;
    if (!PolyUpdateEdges(s) || !PolyActivateMinima(s)) return -1;
    PolySortActive(s);
    if (!f.soft) f.source(f.target, f.style, y, f.clip, &s->pss_box, 0);
    void *ctx = f.target->pt_sink.sk_ctx;
    int r = 0;
    if (!s->pss_union) {
        i32 n = PolyEvenOddSpans(s, f.clip->left, f.clip->right);
        for (i32 i = 0; i < n && !r; i++) {
            i32 x0 = s->pss_spans[i].x0, x1 = s->pss_spans[i].x1;
            if (f.soft) MaskBytes(f.soft, x0, x1);
            else if (f.span) r = f.span(ctx, SrcAt(s, x0), x0, x1, y);
        }
    } else {
        u8 *flags = s->pss_cells - s->pss_cellsBase;   // indexed by pixel
        const PolyRect &b = s->pss_box;
        if (!f.soft) {
            std::memset(flags + b.left, 0, (size_t)(b.right - b.left + 1));
            if (f.style->ps_fillKind == POLY_FILL_SOLID) {
                // A flag writer may have cleared alphas of the last scan line.
                const u32 ps = s->pss_srcPixelSize;
                for (i32 x = b.left; x <= b.right; x++) SrcAt(s, x)[ps - 1] = f.style->ps_opacity;
            }
        }
        i32 n = PolyUnionSpans(s, f.clip->left, f.clip->right);
        i32 lo = INT32_MAX, hi = INT32_MIN;
        for (i32 i = 0; i < n; i++) {
            i32 x0 = s->pss_spans[i].x0, x1 = s->pss_spans[i].x1;
            if (f.soft) { MaskBytes(f.soft, x0, x1); continue; }
            std::memset(flags + x0, POLY_COVER_FULL, (size_t)(x1 - x0 + 1));
            lo = std::min(lo, x0);
            hi = std::max(hi, x1);
        }
        if (!f.soft && lo <= hi && f.flagSpan) r = f.flagSpan(ctx, SrcAt(s, lo), lo, hi, y, flags + lo);
    }
    s->pss_scanLine++;
    return r;
}

i32 PolyFillAliased(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    AliasedFill f = { s, style, target, clip, nullptr, nullptr, nullptr,
                      PolyPickRowSource(style->ps_fillKind, 0) };
    if (target->pt_soft && target->pt_soft->sm_active) f.soft = target->pt_soft;
    const PolySpanSink &k = target->pt_sink;
    if (style->ps_fillKind == POLY_FILL_BITMAP) { f.span = k.sk_compositeSpan; f.flagSpan = k.sk_flagCompositeSpan; }
    else { f.span = style->ps_blend ? k.sk_maskSpan : k.sk_copySpan; f.flagSpan = k.sk_flagMaskSpan; }

    if (pass == POLY_PASS_ALL || pass == POLY_PASS_SETUP) {
        if (PolyVertexCount(s) < 3) return POLY_NOTHING;
        PolyClassify(s);
        if (PolyBoxOutside(&s->pss_box, clip)) return POLY_NOTHING;
        PolySoftRects(f.soft, &s->pss_box, clip, 0);
        if (s->pss_box.top == s->pss_box.bottom) {
            // A polygon of one row: one opaque span, drawn only in pass 0.
            PolyRect cb = PolyClipBox(&s->pss_box, clip);
            s->pss_scanLine = cb.top;
            s->pss_scanEnd = cb.top - 1;
            if (pass == POLY_PASS_ALL && !f.soft && cb.left <= cb.right) {
                s->pss_box = cb;
                f.source(target, style, cb.top, clip, &cb, 0);
                if (k.sk_copySpan && k.sk_copySpan(k.sk_ctx, SrcAt(s, cb.left), cb.left, cb.right, cb.top))
                    return POLY_FAILED;
                if (!target->pt_intoImage) PolyDirtyGrow(s, &cb);
            }
            return POLY_NOTHING;
        }
        if (!PolyActivateAbove(s, clip->top)) { PolyEdgeFreeAll(s); return POLY_FAILED; }
        s->pss_box = PolyClipBox(&s->pss_box, clip);
        s->pss_scanLine = s->pss_box.top;
        s->pss_scanEnd = s->pss_box.bottom;
        if (pass == POLY_PASS_SETUP) return POLY_DONE;
        int r = 0;
        while (!r && s->pss_scanLine <= s->pss_scanEnd) r = AliasedRow(f);
        PolyEdgeFreeAll(s);
        if (!target->pt_intoImage) PolyDirtyGrow(s, &s->pss_box);
        return r ? POLY_FAILED : POLY_DONE;
    }
    if (pass == POLY_PASS_ROW) {
        if (s->pss_scanLine > s->pss_scanEnd) return POLY_DONE;
        if (AliasedRow(f)) { PolyEdgeFreeAll(s); return POLY_FAILED; }
        return POLY_DONE;
    }
    if (pass == POLY_PASS_FREE) PolyEdgeFreeAll(s);
    return POLY_DONE;
}
