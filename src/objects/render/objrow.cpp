// objects/render/objrow.cpp - span writers over the display rows, the image rows and the
// coverage mask of cropped and drilled objects.
#include "objects/render/objrow.h"
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "imagestore/virow.h"
#include "objects/model/objreport.h"
#include "objects/render/rowmerge.h"
#include "platform/threadexit.h"
#include "rastertools/blend.h"
#include "rastertools/cmykcalib.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"

static const char kModule[] = "objrow.c";

// Report lines of the allocations.
enum {
    LINE_DISPLAY_ROWS = 211, LINE_COVERAGE_MASK = 316, LINE_COMPOSITE_TEMP = 589,
    LINE_MASK_COPY_IMAGE = 764, LINE_MASK_COPY_DISPLAY = 826, LINE_AA_COPY_IMAGE = 1054,
    LINE_COVERAGE_COPY = 1133
};

// {==== thread state and scratch rows ==========================================

namespace {
// Scratch rows of the writers, kept by the thread and grown on demand.
// Slot 0: the coverage writer's copy of the source; slot 1: the copies
// the mask and composite steps make (they may run under slot 0's writer).
// Slot 2: a solid span's cells with its full run set.
enum { SCRATCH_COVERAGE = 0, SCRATCH_STEP = 1, SCRATCH_CELLS = 2, SCRATCH_SLOTS = 3 };
struct RowThread {
    ObjRowState st;
    u8 *scratch[SCRATCH_SLOTS];
    size_t scratchSize[SCRATCH_SLOTS];
    int failAt;
    RowThread() : st(), scratch(), scratchSize(), failAt(0) {}
    ~RowThread() {
        for (int i = 0; i < SCRATCH_SLOTS; i++) MemFree(scratch[i]);
        MemFree(st.ors_display.dr_pixels);
        MemFree(st.ors_mask.cm_bytes);
    }
};
RowThread &Row() { return PerThread<RowThread>(); }

bool AllocShouldFail(void)
{
    return Row().failAt > 0 && --Row().failAt == 0;
}

void *Alloc(size_t bytes, bool zero)
{
    if (AllocShouldFail()) return nullptr;
    return zero ? MemCalloc(bytes, 1) : MemAlloc(bytes);
}

// A scratch row of at least `bytes`; null after reporting at `line`.
u8 *Scratch(int slot, size_t bytes, int line)
{
    RowThread &t = Row();
    if (t.scratchSize[slot] < bytes) {
        size_t want = std::max(bytes, t.scratchSize[slot] * 2);
        u8 *p = (u8 *)Alloc(want, false);
        if (!p) { ObjReportSourceError(kModule, line); return nullptr; }
        MemFree(t.scratch[slot]);
        t.scratch[slot] = p;
        t.scratchSize[slot] = want;
    }
    return t.scratch[slot];
}

void FreeScratch(void)
{
    for (int i = 0; i < SCRATCH_SLOTS; i++) {
        MemFree(Row().scratch[i]);
        Row().scratch[i] = nullptr;
        Row().scratchSize[i] = 0;
    }
}

// Bytes of a clip rectangle's rows at `bpp` bytes per pixel; 0 when empty
// or beyond what a block may hold. 64-bit: width x height x 4 passes 2^31
// for large views.
i64 ClipBytes(const PolyRect *clip, i32 bpp, i32 *stride)
{
    i64 w = (i64)clip->right - clip->left + 1, h = (i64)clip->bottom - clip->top + 1;
    if (w <= 0 || h <= 0 || w * bpp > 0x7FFFFFFF) return 0;
    *stride = (i32)(w * bpp);
    return w * bpp * h;
}

// Fills in a zeroed buffer of the clip rectangle at bpp bytes a pixel,
// its row stride and the rectangle: 1, or 0 after reporting the source
// line.
int ClipBufferAlloc(const PolyRect *clip, i32 bpp, int line, u8 **bytes, i32 *stride, PolyRect *at)
{
    i32 s = 0;
    const i64 size = ClipBytes(clip, bpp, &s);
    u8 *p = size > 0 ? (u8 *)Alloc((size_t)size, true) : nullptr;
    if (!p) {
        ObjReportSourceError(kModule, line);
        return 0;
    }
    *bytes = p;
    *stride = s;
    *at = *clip;
    return 1;
}
}  // namespace

ObjRowState *ObjRowStateGet(void) { return &Row().st; }

void ObjRowSetAllocFailure(int nth)
{
    FreeScratch();
    Row().failAt = nth;
}

int ObjDisplayRowsAlloc(const PolyRect *clip)
{
    ObjDisplayRowsFree();
    DisplayRows &d = Row().st.ors_display;
    return ClipBufferAlloc(clip, 4, LINE_DISPLAY_ROWS, &d.dr_pixels, &d.dr_stride, &d.dr_clip);
}

void ObjDisplayRowsFree(void)
{
    DisplayRows &d = Row().st.ors_display;
    MemFree(d.dr_pixels);
    d = DisplayRows();
}

u8 *ObjDisplayPixel(i32 x, i32 y)
{
    const DisplayRows &d = Row().st.ors_display;
    if (!d.dr_pixels || x < d.dr_clip.left || x > d.dr_clip.right || y < d.dr_clip.top || y > d.dr_clip.bottom)
        return nullptr;
    return d.dr_pixels + (size_t)(y - d.dr_clip.top) * (size_t)d.dr_stride + (size_t)(x - d.dr_clip.left) * 4;
}

int ObjCoverageMaskAlloc(const PolyRect *clip)
{
    ObjCoverageMaskFree();
    CoverageMask &m = Row().st.ors_mask;
    return ClipBufferAlloc(clip, 1, LINE_COVERAGE_MASK, &m.cm_bytes, &m.cm_stride, &m.cm_clip);
}

void ObjCoverageMaskFree(void)
{
    CoverageMask &m = Row().st.ors_mask;
    MemFree(m.cm_bytes);
    m = CoverageMask();
}

// }====

// {==== solid rows =============================================================

void PolySolidRow(u8 *row, i32 count, const ColorRec *c, u8 opacity, u32 pixelSize, int cmykDisplay)
{
    u8 px[5];
    if (pixelSize >= 5) {
        px[0] = c->cr_yellow; px[1] = c->cr_magenta; px[2] = c->cr_cyan; px[3] = c->cr_black;
        px[4] = opacity;
    } else if (cmykDisplay) {
        u8 ink[5] = { c->cr_yellow, c->cr_magenta, c->cr_cyan, c->cr_black, c->cr_cmykAlpha };
        CmykConvertRow(nullptr, ink, 1, 5, CMYK_TO_RGB);
        px[0] = ink[0]; px[1] = ink[1]; px[2] = ink[2]; px[3] = opacity;
    } else {
        px[0] = c->cr_blue; px[1] = c->cr_green; px[2] = c->cr_red; px[3] = opacity;
    }
    const u32 ps = pixelSize >= 5 ? 5 : 4;
    for (i32 i = 0; i < count; i++) std::memcpy(row + (size_t)i * ps, px, ps);
}

// }====

// {==== shared steps ===========================================================

namespace {

inline ObjRowRender *R(void *ctx) { return (ObjRowRender *)ctx; }

// The pixel range [x0, x1] of row y clipped to the render's clip; false
// when nothing is left. *skip: pixels cut off at the left.
bool ClipSpan(const ObjRowRender *r, i32 *x0, i32 *x1, i32 y, i32 *skip)
{
    const PolyRect &c = r->rr_clip;
    if (y < c.top || y > c.bottom) return false;
    i32 a = std::max(*x0, c.left), b = std::min(*x1, c.right);
    if (a > b) return false;
    *skip = a - *x0;
    *x0 = a;
    *x1 = b;
    return true;
}

// The mask bytes of pixels x0.. of row y; null without a mask or outside it.
u8 *MaskAt(i32 x0, i32 x1, i32 y)
{
    const CoverageMask &m = Row().st.ors_mask;
    if (!m.cm_bytes || y < m.cm_clip.top || y > m.cm_clip.bottom || x0 < m.cm_clip.left || x1 > m.cm_clip.right)
        return nullptr;
    return m.cm_bytes + (size_t)(y - m.cm_clip.top) * (size_t)m.cm_stride + (size_t)(x0 - m.cm_clip.left);
}

u8 *DisplayAt(i32 x0, i32 x1, i32 y)
{
    u8 *p = ObjDisplayPixel(x0, y);
    return p && ObjDisplayPixel(x1, y) ? p : nullptr;
}

inline u32 PixelSize(const ObjRowRender *r) { return ObjRowPixelSize(r); }

// Screens the span's alphas into the coverage mask.
void ScreenIntoMask(const u8 *src, i32 x0, i32 x1, i32 y, u32 ps, u32 opacity)
{
    u8 *m = MaskAt(x0, x1, y);
    if (!m) return;
    for (i32 i = 0; i <= x1 - x0; i++) m[i] = ObjMaskScreen(m[i], src[(size_t)i * ps + ps - 1], opacity);
}

// Scales each alpha of n pixels by the coverage mask (its complement when
// inverted): (a x m) >> 8 while m < 255.
void ThroughMask(u8 *px, const u8 *m, i32 n, u32 ps, bool inverted)
{
    for (i32 i = 0; i < n; i++) {
        u32 v = inverted ? 255u - m[i] : m[i];
        if (v < 255) { u8 &a = px[(size_t)i * ps + ps - 1]; a = (u8)((a * v) >> 8); }
    }
}

// Alpha x coverage for n pixels: 0 at no coverage, (a x c) >> 4 below
// full, unchanged at full or more.
void ScaleByCells(u8 *px, const u8 *cells, i32 n, u32 ps)
{
    for (i32 i = 0; i < n; i++) {
        u32 c = cells[i];
        if (c >= POLY_COVER_FULL) continue;
        u8 &a = px[(size_t)i * ps + ps - 1];
        a = c == 0 ? 0 : (u8)((a * c) >> 4);
    }
}

static_assert(POLY_COVER_FULL == 16, "full cells are those with a bit of 0xF0");
inline u64 Load8(const u8 *p)
{
    u64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline bool FullCells8(const u8 *c)
{
    const u64 v = Load8(c) & 0xF0F0F0F0F0F0F0F0ull;
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) == 0;
}
inline bool Opaque8(const u8 *px)
{
    const u64 m = 0xFF000000FF000000ull;
    return (Load8(px) & m) == m && (Load8(px + 8) & m) == m && (Load8(px + 16) & m) == m &&
           (Load8(px + 24) & m) == m;
}

#if defined(__SSE2__)
// Four display pixels under four straight source pixels scaled by their
// cells, as the scalar blend of CoverOverDisplay lays them: alpha a =
// source alpha x min(cell, 16) >> 4; each colour (s a + d (255 - a) + 255)
// >> 8, which stays below 65536 in 16 bits; the display alpha t becomes a
// when 0, stays 255, else 255 - (((255 - t)(255 - a) + 128) >> 8); a
// pixel with a = 0 is left as it is.
inline void CoverOverDisplay4(const u8 *src, const u8 *cells, u8 *d)
{
    const __m128i zero = _mm_setzero_si128();
    u32 c4;
    std::memcpy(&c4, cells, 4);
    const __m128i c16 = _mm_min_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c4), zero),
                                      _mm_set1_epi16(POLY_COVER_FULL));   // c0 c1 c2 c3 (16 bits)
    const __m128i cc = _mm_unpacklo_epi16(c16, c16);                       // c0 c0 c1 c1 c2 c2 c3 c3
    const __m128i s = _mm_loadu_si128((const __m128i *)src), dv = _mm_loadu_si128((const __m128i *)d);
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i out[2];
    for (int h = 0; h < 2; h++) {
        const __m128i sp = h ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
        const __m128i dp = h ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
        const __m128i cell = h ? _mm_unpackhi_epi32(cc, cc) : _mm_unpacklo_epi32(cc, cc);   // 4 lanes a pixel
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(sa, cell), 4);
        const __m128i na = _mm_sub_epi16(k255, a);
        const __m128i colour = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sp, a), _mm_mullo_epi16(dp, na)), k255), 8);
        const __m128i screened = _mm_sub_epi16(
            k255, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, dp), na), k128), 8));
        const __m128i t0 = _mm_cmpeq_epi16(dp, zero), t255 = _mm_cmpeq_epi16(dp, k255);
        __m128i alpha = _mm_or_si128(_mm_and_si128(t0, a), _mm_andnot_si128(t0, screened));
        alpha = _mm_or_si128(_mm_and_si128(t255, k255), _mm_andnot_si128(t255, alpha));
        __m128i px = _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, colour));
        const __m128i none = _mm_cmpeq_epi16(a, zero);
        out[h] = _mm_or_si128(_mm_and_si128(none, dp), _mm_andnot_si128(none, px));
    }
    _mm_storeu_si128((__m128i *)d, _mm_packus_epi16(out[0], out[1]));
}
#endif

// The display pixels under straight source pixels scaled by their cells
// (ScaleByCells then MergeRowAlpha, in one pass and without a copy). A
// run of full cells under opaque source pixels is a plain copy; partly
// covered pixels are blended four at a time.
void CoverOverDisplay(const u8 *src, const u8 *cells, u8 *d, i32 n)
{
    for (i32 i = 0; i < n;) {
        const u32 c = cells[i];
        u32 a;
#if defined(__SSE2__)
        if (c < POLY_COVER_FULL && i + 4 <= n) {
            CoverOverDisplay4(src + (size_t)i * 4, cells + i, d + (size_t)i * 4);
            i += 4;
            continue;
        }
#endif
        if (c >= POLY_COVER_FULL) {
            i32 j = i;
            // Full cells (a bit of 0xF0 in every byte) under opaque pixels
            // are copied sixteen (or eight) at a time, then one by one.
#if defined(__SSE2__)
            // Single pixels up to a 16-byte boundary of the display, then
            // aligned stores.
            while (j < n && ((uintptr_t)(d + (size_t)j * 4) & 15) && cells[j] >= POLY_COVER_FULL &&
                   src[(size_t)j * 4 + 3] == 255) {
                std::memcpy(d + (size_t)j * 4, src + (size_t)j * 4, 4);
                j++;
            }
            if ((uintptr_t)(d + (size_t)j * 4) & 15) {
                if (j > i) { i = j; continue; }
            } else
            for (; j + 16 <= n; j += 16) {
                const __m128i cv = _mm_loadu_si128((const __m128i *)(cells + j));
                const __m128i zero = _mm_setzero_si128(), high = _mm_set1_epi8((char)0xF0);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(cv, high), zero)) != 0) break;
                const u8 *sp = src + (size_t)j * 4;
                const __m128i am = _mm_set1_epi32((int)0xFF000000);
                const __m128i s0 = _mm_loadu_si128((const __m128i *)sp), s1 = _mm_loadu_si128((const __m128i *)(sp + 16));
                const __m128i s2 = _mm_loadu_si128((const __m128i *)(sp + 32)), s3 = _mm_loadu_si128((const __m128i *)(sp + 48));
                const __m128i all = _mm_and_si128(_mm_and_si128(s0, s1), _mm_and_si128(s2, s3));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, am), am)) != 0xFFFF) break;
                u8 *dp = d + (size_t)j * 4;
                _mm_store_si128((__m128i *)dp, s0);
                _mm_store_si128((__m128i *)(dp + 16), s1);
                _mm_store_si128((__m128i *)(dp + 32), s2);
                _mm_store_si128((__m128i *)(dp + 48), s3);
            }
#endif
            i32 k = j;
            while (k + 8 <= n && FullCells8(cells + k) && Opaque8(src + (size_t)k * 4)) k += 8;
            while (k < n && cells[k] >= POLY_COVER_FULL && src[(size_t)k * 4 + 3] == 255) k++;
            if (k > i) {
                std::memcpy(d + (size_t)j * 4, src + (size_t)j * 4, (size_t)(k - j) * 4);
                i = k;
                continue;
            }
            a = src[(size_t)i * 4 + 3];
        } else {
            a = c == 0 ? 0 : (src[(size_t)i * 4 + 3] * c) >> 4;
        }
        if (a != 0) {
            const u8 *sp = src + (size_t)i * 4;
            u8 *dp = d + (size_t)i * 4;
            for (int k = 0; k < 3; k++) dp[k] = (u8)((sp[k] * a + dp[k] * (255 - a) + 255) >> 8);
            const u32 t = dp[3];
            dp[3] = t == 0 ? (u8)a : t == 255 ? (u8)255 : (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
        }
        i++;
    }
}

// Copies n source pixels and scales each alpha by its cell, as
// ScaleByCells does on a copy.
void CopyScaledByCells(u8 *out, const u8 *src, const u8 *cells, i32 n, u32 ps)
{
    if (ps != 4) {
        std::memcpy(out, src, (size_t)n * ps);
        ScaleByCells(out, cells, n, ps);
        return;
    }
    // One pass: full cells copy the pixel, the others scale its alpha.
    for (i32 i = 0; i < n; i++) {
        u32 px;
        std::memcpy(&px, src + (size_t)i * 4, 4);
        const u32 c = cells[i];
        if (c < POLY_COVER_FULL) {
            const u32 a = c == 0 ? 0 : ((px >> 24) * c) >> 4;
            px = (px & 0x00FFFFFFu) | a << 24;
        }
        std::memcpy(out + (size_t)i * 4, &px, 4);
    }
}

// Row-access flags of the merges into the image.
u32 AccessFlags(void) { return VIDirectRead ? (u32)VIGET_DIRECT : 0u; }

int IntoImage(ObjRowRender *r, const u8 *src, i32 x0, i32 x1, i32 y, u32 opacity, u32 flags)
{
    int e = MergeRow(r->rr_window, src, x0, x1, y, AccessFlags(), AccessFlags(), opacity, flags);
    if (e) ReportError(e, nullptr);
    return e;
}

MergeRowFn PickMerge(u32 flags)
{
    const bool mode = (flags & BLEND_MODE_BITS) != 0;
    if (flags & BLEND_STRAIGHT) return mode ? MergeRowModesBlend : MergeRowBlend;
    return mode ? MergeRowModes : MergeRowPremultiplied;
}

inline u32 ObjectBlendFlags(const ObjRowRender *r)
{
    return AttrMergeToBlendFlags(r->rr_style ? r->rr_style->ps_mergeWord : 0);
}
inline u32 ObjectOpacity(const ObjRowRender *r) { return r->rr_style ? r->rr_style->ps_opacity : 255; }

// Pixels: the mask writer's work once the span is clipped.
int MaskSpanPixels(ObjRowRender *r, const u8 *src, i32 x0, i32 x1, i32 y)
{
    const ObjRowState &st = Row().st;
    const u32 ps = PixelSize(r);
    const i32 n = x1 - x0 + 1;
    if (st.ors_maskBuilding) { ScreenIntoMask(src, x0, x1, y, ps, 255); return 0; }
    const u8 *lay = src;
    if (st.ors_masked) {
        const u8 *m = MaskAt(x0, x1, y);
        if (!m) return 0;
        u8 *copy = Scratch(SCRATCH_STEP, (size_t)n * ps, r->rr_intoImage ? LINE_MASK_COPY_IMAGE : LINE_MASK_COPY_DISPLAY);
        if (!copy) return PV_ERR_REPORTED;
        std::memcpy(copy, src, (size_t)n * ps);
        ThroughMask(copy, m, n, ps, st.ors_maskInverted);
        lay = copy;
    }
    if (r->rr_intoImage) return IntoImage(r, lay, x0, x1, y, 255, BLEND_STRAIGHT);
    u8 *d = DisplayAt(x0, x1, y);
    if (d) MergeRowAlpha(lay, d, n, 4, MERGE_ALPHA_STRAIGHT);
    return 0;
}

// Pixels: the composite writer's work on the display once clipped.
int CompositeSpanPixels(ObjRowRender *r, const u8 *src, i32 x0, i32 x1, i32 y)
{
    const ObjRowState &st = Row().st;
    const u32 o = ObjectOpacity(r), flags = ObjectBlendFlags(r);
    const i32 n = x1 - x0 + 1;
    if (r->rr_intoImage) {
        // Rendering into the image is supersampled and never lays plain
        // composite spans; should one come, it merges like the antialiased
        // spans rather than missing the image.
        if (st.ors_maskBuilding) { ScreenIntoMask(src, x0, x1, y, PixelSize(r), o); return 0; }
        if (!st.ors_masked) return IntoImage(r, src, x0, x1, y, o, flags);
        const u32 ps = PixelSize(r);
        const u8 *m = MaskAt(x0, x1, y);
        if (!m) return 0;
        u8 *copy = Scratch(SCRATCH_STEP, (size_t)n * ps, LINE_AA_COPY_IMAGE);
        if (!copy) return PV_ERR_REPORTED;
        std::memcpy(copy, src, (size_t)n * ps);
        ThroughMask(copy, m, n, ps, st.ors_maskInverted);
        return IntoImage(r, copy, x0, x1, y, o, flags);
    }
    if (st.ors_maskBuilding) { ScreenIntoMask(src, x0, x1, y, 4, o); return 0; }
    u8 *d = DisplayAt(x0, x1, y);
    if (!d) return 0;
    MergeRowFn merge = PickMerge(flags);
    if (o == 255 && !st.ors_masked) { merge(src, d, n, 4, 0, flags); return 0; }
    const u8 *m = nullptr;
    if (st.ors_masked && !(m = MaskAt(x0, x1, y))) return 0;
    u8 *copy = Scratch(SCRATCH_STEP, (size_t)n * 4, LINE_COMPOSITE_TEMP);
    if (!copy) return PV_ERR_REPORTED;
    std::memcpy(copy, d, (size_t)n * 4);
    merge(src, copy, n, 4, 0, flags);
    if (!st.ors_masked) {
        BlendRowsOpacity(copy, d, o, n, 4);
        std::memcpy(d, copy, (size_t)n * 4);
        return 0;
    }
    ThroughMask(copy, m, n, 4, st.ors_maskInverted);
    if (o < 255)
        for (i32 i = 0; i < n; i++) copy[4 * i + 3] = (u8)((copy[4 * i + 3] * o) >> 8);
    MergeRowAlpha(copy, d, n, 4, MERGE_ALPHA_STRAIGHT);
    return 0;
}

// Sub-pixel span to its pixels, clipped; *skip pixels cut at the left.
bool ClipCoverSpan(const ObjRowRender *r, i32 sx0, i32 sx1, i32 y, i32 *x0, i32 *x1, i32 *skip)
{
    *x0 = sx0 >> POLY_SUB_SHIFT;
    *x1 = sx1 >> POLY_SUB_SHIFT;
    return sx0 <= sx1 && ClipSpan(r, x0, x1, y, skip);
}

}  // namespace

u8 ObjMaskScreen(u32 m, u32 a, u32 opacity)
{
    if (opacity < 255) a = a * opacity / 256;
    else if (m == 0) return (u8)a;
    if (m >= 255) return 255;
    return (u8)(255 - (((255 - a) * (255 - m) + 128) >> 8));
}

u32 ObjRowPixelSize(const ObjRowRender *r)
{
    return r->rr_intoImage && r->rr_imageBpp >= 5 ? 5u : 4u;
}

// }====

// {==== the writers ============================================================

int ObjRowCopySpan(void *ctx, u8 *src, i32 x0, i32 x1, i32 y)
{
    ObjRowRender *r = R(ctx);
    i32 skip;
    if (!ClipSpan(r, &x0, &x1, y, &skip)) return 0;
    const ObjRowState &st = Row().st;
    const u32 ps = PixelSize(r);
    src += (size_t)skip * ps;
    const i32 n = x1 - x0 + 1;
    if (st.ors_maskBuilding) {
        if (u8 *m = MaskAt(x0, x1, y)) std::memset(m, 255, (size_t)n);
        return 0;
    }
    if (r->rr_intoImage) return MaskSpanPixels(r, src, x0, x1, y);   // opaque spans merge like blended ones
    u8 *d = DisplayAt(x0, x1, y);
    if (!d) return 0;
    if (!st.ors_masked) { std::memcpy(d, src, (size_t)n * 4); return 0; }
    const u8 *m = MaskAt(x0, x1, y);
    if (!m) return 0;
    u8 *copy = Scratch(SCRATCH_STEP, (size_t)n * 4, LINE_MASK_COPY_DISPLAY);
    if (!copy) return PV_ERR_REPORTED;
    std::memcpy(copy, src, (size_t)n * 4);
    for (i32 i = 0; i < n; i++) copy[4 * i + 3] = st.ors_maskInverted ? (u8)(255 - m[i]) : m[i];
    MergeRowAlpha(copy, d, n, 4, MERGE_ALPHA_STRAIGHT);
    return 0;
}

int ObjRowMaskSpan(void *ctx, u8 *src, i32 x0, i32 x1, i32 y)
{
    ObjRowRender *r = R(ctx);
    i32 skip;
    if (!ClipSpan(r, &x0, &x1, y, &skip)) return 0;
    return MaskSpanPixels(r, src + (size_t)skip * PixelSize(r), x0, x1, y);
}

int ObjRowCompositeSpan(void *ctx, u8 *src, i32 x0, i32 x1, i32 y)
{
    ObjRowRender *r = R(ctx);
    i32 skip;
    if (!ClipSpan(r, &x0, &x1, y, &skip)) return 0;
    return CompositeSpanPixels(r, src + (size_t)skip * PixelSize(r), x0, x1, y);
}

// Alpha 0 where the flag byte is 0 (in the source row itself).
static void ClearUnflagged(u8 *src, const u8 *flags, i32 n, u32 ps)
{
    for (i32 i = 0; i < n; i++)
        if (!flags[i]) src[(size_t)i * ps + ps - 1] = 0;
}

int ObjRowFlagCompositeSpan(void *ctx, u8 *src, i32 x0, i32 x1, i32 y, const u8 *flags)
{
    ObjRowRender *r = R(ctx);
    i32 skip;
    if (!ClipSpan(r, &x0, &x1, y, &skip)) return 0;
    const u32 ps = PixelSize(r);
    src += (size_t)skip * ps;
    ClearUnflagged(src, flags + skip, x1 - x0 + 1, ps);
    return CompositeSpanPixels(r, src, x0, x1, y);
}

int ObjRowFlagMaskSpan(void *ctx, u8 *src, i32 x0, i32 x1, i32 y, const u8 *flags)
{
    ObjRowRender *r = R(ctx);
    i32 skip;
    if (!ClipSpan(r, &x0, &x1, y, &skip)) return 0;
    const u32 ps = PixelSize(r);
    src += (size_t)skip * ps;
    ClearUnflagged(src, flags + skip, x1 - x0 + 1, ps);
    return MaskSpanPixels(r, src, x0, x1, y);
}

int ObjRowAntialiasSpan(void *ctx, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells)
{
    ObjRowRender *r = R(ctx);
    i32 x0, x1, skip;
    if (!ClipCoverSpan(r, sx0, sx1, y, &x0, &x1, &skip)) return 0;
    const u32 ps = PixelSize(r);
    src += (size_t)skip * ps;
    ScaleByCells(src, cells + skip, x1 - x0 + 1, ps);
    return CompositeSpanPixels(r, src, x0, x1, y);
}

int ObjRowCoverageSpan(void *ctx, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells)
{
    ObjRowRender *r = R(ctx);
    i32 x0, x1, skip;
    if (!ClipCoverSpan(r, sx0, sx1, y, &x0, &x1, &skip)) return 0;
    const u32 ps = PixelSize(r);
    const i32 n = x1 - x0 + 1;
    const ObjRowState &st = Row().st;
    if (!r->rr_intoImage && !st.ors_maskBuilding && !st.ors_masked) {
        // The display without a mask needs no copy: scale and merge at once.
        u8 *d = DisplayAt(x0, x1, y);
        if (!d) return 0;
        // The fill's next pixel row most likely starts and ends near this
        // span: ask for those display pixels now, while the four sub-scan-
        // lines of that row are accumulated, rather than stall on them.
        if (y < Row().st.ors_display.dr_clip.bottom) {
            const size_t stride = (size_t)Row().st.ors_display.dr_stride;
            const u8 *next = d + stride, *end = next + (size_t)(n - 1) * 4;
            for (const u8 *p = next; p < end; p += 64) __builtin_prefetch(p, 1);
            __builtin_prefetch(end, 1);
        }
        CoverOverDisplay(src + (size_t)skip * ps, cells + skip, d, n);
        return 0;
    }
    u8 *copy = Scratch(SCRATCH_COVERAGE, (size_t)n * ps, LINE_COVERAGE_COPY);
    if (!copy) return PV_ERR_REPORTED;
    CopyScaledByCells(copy, src + (size_t)skip * ps, cells + skip, n, ps);
    return MaskSpanPixels(r, copy, x0, x1, y);
}

namespace {

// n display pixels under one straight source pixel, covered in full: a
// plain fill when it is opaque, else each merged as CoverOverDisplay
// merges a full cell.
void SolidOverDisplay(const u8 *sp, u8 *d, i32 n)
{
    const u32 a = sp[3];
    if (a == 0) return;
    if (a == 255) {
        u32 px;
        std::memcpy(&px, sp, 4);
        i32 i = 0;
#if defined(__SSE2__)
        while (i < n && ((uintptr_t)(d + (size_t)i * 4) & 15)) std::memcpy(d + (size_t)i++ * 4, &px, 4);
        const __m128i v = _mm_set1_epi32((int)px);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // A long run is a string store: the processor then writes whole
        // lines without reading them first.
        if (n - i >= 64) {
            void *dst = d + (size_t)i * 4;
            size_t count = (size_t)(n - i);
            __asm__ volatile("rep stosl" : "+D"(dst), "+c"(count) : "a"(px) : "memory");
            return;
        }
#endif
        for (; i + 4 <= n; i += 4) _mm_store_si128((__m128i *)(d + (size_t)i * 4), v);
#endif
        for (; i < n; i++) std::memcpy(d + (size_t)i * 4, &px, 4);
        return;
    }
    u32 add[3];
    for (int k = 0; k < 3; k++) add[k] = sp[k] * a + 255;
    for (i32 i = 0; i < n; i++) {
        u8 *dp = d + (size_t)i * 4;
        for (int k = 0; k < 3; k++) dp[k] = (u8)((add[k] + dp[k] * (255 - a)) >> 8);
        const u32 t = dp[3];
        dp[3] = t == 0 ? (u8)a : t == 255 ? (u8)255 : (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
    }
}

}  // namespace

int ObjRowFullCoverageSpan(void *ctx, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells, i32 f0, i32 f1)
{
    ObjRowRender *r = R(ctx);
    const ObjRowState &st = Row().st;
    const i32 a = sx0 >> POLY_SUB_SHIFT, b = sx1 >> POLY_SUB_SHIFT;
    if (r->rr_intoImage && !st.ors_maskBuilding && !st.ors_masked && PixelSize(r) == 4 && f0 <= f1) {
        // Into the image: the cells scale the pixels beside the run, and the
        // run merges its one pixel.
        i32 x0, x1, skip;
        if (!ClipCoverSpan(r, sx0, sx1, y, &x0, &x1, &skip)) return 0;
        const i32 m0 = std::max(x0, f0), m1 = std::min(x1, f1);
        if (m0 > m1) return ObjRowCoverageSpan(ctx, src, sx0, sx1, y, cells);
        const i32 n = x1 - x0 + 1;
        u8 *copy = Scratch(SCRATCH_COVERAGE, (size_t)n * 4, LINE_COVERAGE_COPY);
        if (!copy) return PV_ERR_REPORTED;
        src += (size_t)skip * 4;
        cells += skip;
        CopyScaledByCells(copy, src, cells, m0 - x0, 4);
        CopyScaledByCells(copy + (size_t)(m1 + 1 - x0) * 4, src + (size_t)(m1 + 1 - x0) * 4, cells + (m1 + 1 - x0),
                          x1 - m1, 4);
        int e = MergeRowRun(r->rr_window, copy, x0, x1, y, AccessFlags(), AccessFlags(), src + (size_t)(m0 - x0) * 4,
                            m0, m1);
        if (e) ReportError(e, nullptr);
        return e;
    }
    if (r->rr_intoImage || st.ors_maskBuilding || st.ors_masked || PixelSize(r) != 4) {
        // The other targets read every cell: the full run's are set here.
        if (f0 > f1) return ObjRowCoverageSpan(ctx, src, sx0, sx1, y, cells);
        u8 *all = Scratch(SCRATCH_CELLS, (size_t)(b - a + 1), LINE_COVERAGE_COPY);
        if (!all) return PV_ERR_REPORTED;
        std::memcpy(all, cells, (size_t)(b - a + 1));
        std::memset(all + (f0 - a), POLY_COVER_FULL, (size_t)(f1 - f0 + 1));
        return ObjRowCoverageSpan(ctx, src, sx0, sx1, y, all);
    }
    i32 x0, x1, skip;
    if (!ClipCoverSpan(r, sx0, sx1, y, &x0, &x1, &skip)) return 0;
    u8 *d = DisplayAt(x0, x1, y);
    if (!d) return 0;
    const i32 n = x1 - x0 + 1;
    // The next row's display pixels are asked for as ObjRowCoverageSpan
    // asks for them; but a long row's middle is a string fill, which needs
    // nothing read: there only its ends, which go through the cells again.
    if (y < st.ors_display.dr_clip.bottom) {
        const u8 *next = d + (size_t)st.ors_display.dr_stride, *end = next + (size_t)(n - 1) * 4;
        if (n < 512) {
            for (const u8 *p = next; p < end; p += 64) __builtin_prefetch(p, 1);
        } else {
            __builtin_prefetch(next, 1);
            __builtin_prefetch(next + 64, 1);
            __builtin_prefetch(end - 64, 1);
        }
        __builtin_prefetch(end, 1);
    }
    src += (size_t)skip * 4;
    cells += skip;
    // Pixels x0.. before the full run, the run, and those after it.
    const i32 m0 = std::max(x0, f0), m1 = std::min(x1, f1);
    if (m0 > m1) {
        CoverOverDisplay(src, cells, d, n);
        return 0;
    }
    if (m0 > x0) CoverOverDisplay(src, cells, d, m0 - x0);
    SolidOverDisplay(src + (size_t)(m0 - x0) * 4, d + (size_t)(m0 - x0) * 4, m1 - m0 + 1);
    if (m1 < x1) CoverOverDisplay(src + (size_t)(m1 + 1 - x0) * 4, cells + (m1 + 1 - x0), d + (size_t)(m1 + 1 - x0) * 4, x1 - m1);
    return 0;
}

// }====

// {==== the sink ===============================================================

static void SinkSolidRow(void *ctx, u8 *row, i32, i32 count, int edge)
{
    ObjRowRender *r = R(ctx);
    const PolyStyle *st = r->rr_style;
    u8 opacity = st ? (edge ? st->ps_edgeOpacity : st->ps_opacity) : 255;
    const int cmykDisplay = !r->rr_intoImage && r->rr_imageBpp >= 5;
    PolySolidRow(row, count, edge ? &r->rr_edgeColour : &r->rr_fillColour, opacity, ObjRowPixelSize(r), cmykDisplay);
}

static int SinkGradientRow(void *ctx, i32 y, u8 *row, i32 origin, i32 count, const PolyRect *box, int edge)
{
    ObjRowRender *r = R(ctx);
    return r->rr_gradientRow ? r->rr_gradientRow(r->rr_gradientCtx, y, row, origin, count, box, edge) : 0;
}

static void SinkShow(void *ctx, const PolyRect *dirty)
{
    ObjRowRender *r = R(ctx);
    if (r->rr_show && !r->rr_intoImage) r->rr_show(r->rr_showCtx, dirty);
}

void ObjRowSinkInit(ObjRowRender *render, PolySpanSink *sink)
{
    sink->sk_ctx = render;
    sink->sk_copySpan = ObjRowCopySpan;
    sink->sk_maskSpan = ObjRowMaskSpan;
    sink->sk_compositeSpan = ObjRowCompositeSpan;
    sink->sk_flagCompositeSpan = ObjRowFlagCompositeSpan;
    sink->sk_flagMaskSpan = ObjRowFlagMaskSpan;
    sink->sk_antialiasSpan = ObjRowAntialiasSpan;
    sink->sk_coverageSpan = ObjRowCoverageSpan;
    sink->sk_solidRow = SinkSolidRow;
    sink->sk_gradientRow = SinkGradientRow;
    sink->sk_show = SinkShow;
    sink->sk_fullCoverageSpan = ObjRowFullCoverageSpan;
}

// }====
