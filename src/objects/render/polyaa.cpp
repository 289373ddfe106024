// objects/render/polyaa.cpp - 16-level coverage fill and the soft-edge coverage mask.
//
// The polygon is scanned at four times the resolution both ways. Each
// sub-scan-line's spans add their covered sub-pixels to the cells of the
// pixel row (the coverage row); after four sub-scan-lines the row's cells,
// 0 to 16, go to the sink with the span they cover, and are cleared.
#include "objects/render/poly.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ==== cells ===================================================================

// The full runs of the row being written, left to right and apart: pixels
// fr_f0..fr_f1 are covered on every sub-scan-line, and the whole blocks
// [fr_skip0, fr_skip1) among them were never added to (their cells are 0).
// pss_fullLo..pss_fullHi spans them all (lo > hi: there are none).
namespace {
enum { FULL_RUNS_MAX = 16 };
struct FullRuns {
    i32 fr_count;
    i32 fr_f0[FULL_RUNS_MAX], fr_f1[FULL_RUNS_MAX];
    uintptr_t fr_skip0[FULL_RUNS_MAX], fr_skip1[FULL_RUNS_MAX];
};
thread_local FullRuns tlsFullRuns;
}

void PolyPendingReset(PolyScanState *s)
{
    s->pss_lo = INT64_MAX;
    s->pss_hi = INT64_MIN;
    s->pss_fullLo = 1;
    s->pss_fullHi = 0;
    tlsFullRuns.fr_count = 0;
}

#if defined(__SSE2__)
// The cells are added to in aligned 16-byte blocks only. The four sub-
// scan-lines of a row add over nearly the same range one after another,
// and a read that straddles earlier stores of other sizes or places waits
// for them to reach the cache; a block read back from the very store that
// wrote it does not. The coverage row has a block of slack at each end
// (POLY_CELLS_SLACK), so the blocks around its first and last cells are
// its own; adding 0 leaves the cells outside the span as they are.
//
// A span's first block adds 0 before its first pixel, that pixel's share
// on it and 4 after: sixteen bytes of kHead[share] read from 16 - (the
// pixel's place in the block). Its last block adds 4, the last pixel's
// share, then 0 (kTail). A span within one block takes the smaller of the
// two at every byte.
struct ShareTables {
    alignas(16) u8 head[POLY_SUB_SIZE + 1][48];
    alignas(16) u8 tail[POLY_SUB_SIZE + 1][48];
    ShareTables() {
        for (int v = 0; v <= POLY_SUB_SIZE; v++)
            for (int i = 0; i < 48; i++) {
                head[v][i] = (u8)(i < 16 ? 0 : i == 16 ? v : POLY_SUB_SIZE);
                tail[v][i] = (u8)(i < 16 ? POLY_SUB_SIZE : i == 16 ? v : 0);
            }
    }
};
static const ShareTables kShares;

template <bool Cap> static inline void AddBlock(uintptr_t b, __m128i add)
{
    __m128i v = _mm_add_epi8(_mm_load_si128((const __m128i *)b), add);
    if (Cap) v = _mm_min_epu8(v, _mm_set1_epi8((char)POLY_COVER_FULL));
    _mm_store_si128((__m128i *)b, v);
}

// With Cap every cell is at most full before the add, so capping whole
// blocks caps exactly the span's cells.
template <bool Cap> static void AddSpanBlocks(u8 *c, i32 p0, i32 p1, u32 first, u32 last)
{
    const uintptr_t b0 = (uintptr_t)(c + p0) & ~(uintptr_t)15, b1 = (uintptr_t)(c + p1) & ~(uintptr_t)15;
    const u8 *head = kShares.head[first] + 16 - (i64)((uintptr_t)(c + p0) - b0);
    const u8 *tail = kShares.tail[last] + 16 - (i64)((uintptr_t)(c + p1) - b1);
    if (b0 == b1) {
        AddBlock<Cap>(b0, _mm_min_epu8(_mm_loadu_si128((const __m128i *)head), _mm_loadu_si128((const __m128i *)tail)));
        return;
    }
    AddBlock<Cap>(b0, _mm_loadu_si128((const __m128i *)head));
    const __m128i four = _mm_set1_epi8((char)POLY_SUB_SIZE);
    for (uintptr_t b = b0 + 16; b < b1; b += 16) AddBlock<Cap>(b, four);
    AddBlock<Cap>(b1, _mm_loadu_si128((const __m128i *)tail));
}
#endif

#if defined(__SSE2__)
// The whole blocks between a wide span's end blocks wait here until the
// row is written (even-odd fills only, which never cap): the four sub-
// scan-lines of a wide shape cover nearly the same blocks, and the part
// all of them cover takes their sum in one pass instead of four.
namespace {
enum { DEFER_MAX = 64, DEFER_MIN_BLOCKS = 4 };
struct DeferredBlocks {
    uintptr_t db_from[DEFER_MAX], db_to[DEFER_MAX];   // [from, to), block addresses
    i64 db_sx0[DEFER_MAX], db_sx1[DEFER_MAX];         // the spans, sub-pixels
    u8 db_line[DEFER_MAX];                            // sub-scan-line of the row (0..3)
    i32 db_count;
};
static_assert(DEFER_MAX / POLY_SUB_SIZE <= FULL_RUNS_MAX, "a row has room for the runs its waiting ranges make");
thread_local DeferredBlocks tlsDeferred;
}

static void AddBlocks(uintptr_t from, uintptr_t to, __m128i add)
{
    for (uintptr_t b = from; b < to; b += 16) AddBlock<false>(b, add);
}

// Adds the waiting blocks into the cells (adds commute, and wrap as the
// cells' bytes do). With `full`, blocks that every sub-scan-line of the
// row covers are left at 0 and become the row's full run: the spans of
// one sub-scan-line are disjoint, so when as many waiting ranges as the
// row has sub-scan-lines share blocks, each comes from another sub-scan-
// line and nothing else reaches those blocks.
static void AddRun(PolyScanState *s, i64 f0, i64 f1, uintptr_t skip0, uintptr_t skip1)
{
    FullRuns &r = tlsFullRuns;
    r.fr_f0[r.fr_count] = (i32)f0;
    r.fr_f1[r.fr_count] = (i32)f1;
    r.fr_skip0[r.fr_count] = skip0;
    r.fr_skip1[r.fr_count] = skip1;
    if (!r.fr_count) s->pss_fullLo = (i32)f0;
    s->pss_fullHi = (i32)f1;
    r.fr_count++;
}

// Rows of more than one span a sub-scan-line (self-crossing shapes, holes):
// the blocks that a range of each of the four sub-scan-lines covers are
// left at 0, one full run each, and the rest of every range is added. The
// ranges of one sub-scan-line are disjoint and come left to right, so each
// block shared by all four lines lies in exactly one range of each, and
// nothing else reaches it. False when no block is shared by all four
// (nothing is added then).
static bool ResolveDeferredRuns(PolyScanState *s)
{
    DeferredBlocks &d = tlsDeferred;
    i32 idx[POLY_SUB_SIZE][DEFER_MAX], cnt[POLY_SUB_SIZE] = {};
    for (i32 i = 0; i < d.db_count; i++) idx[d.db_line[i]][cnt[d.db_line[i]]++] = i;
    for (i32 l = 0; l < POLY_SUB_SIZE; l++)
        if (!cnt[l]) return false;
    // The blocks every line covers: line 0's ranges cut by each other line's.
    uintptr_t lo[DEFER_MAX], hi[DEFER_MAX];
    i32 n = 0;
    for (i32 k = 0; k < cnt[0]; k++) {
        lo[n] = d.db_from[idx[0][k]];
        hi[n] = d.db_to[idx[0][k]];
        if (lo[n] < hi[n]) n++;
    }
    for (i32 l = 1; l < POLY_SUB_SIZE && n; l++) {
        uintptr_t nlo[DEFER_MAX], nhi[DEFER_MAX];
        i32 m = 0, a = 0, b = 0;
        while (a < n && b < cnt[l]) {
            const i32 e = idx[l][b];
            const uintptr_t x0 = std::max(lo[a], d.db_from[e]), x1 = std::min(hi[a], d.db_to[e]);
            if (x0 < x1) { nlo[m] = x0; nhi[m] = x1; m++; }
            if (hi[a] < d.db_to[e]) a++;
            else b++;
        }
        n = m;
        std::memcpy(lo, nlo, sizeof(uintptr_t) * (size_t)m);
        std::memcpy(hi, nhi, sizeof(uintptr_t) * (size_t)m);
    }
    if (!n) return false;
    // Each shared range's run reaches on to the pixels that the four
    // ranges holding it cover whole, whose cells the end blocks set full.
    i32 at[POLY_SUB_SIZE] = {};
    for (i32 c = 0; c < n; c++) {
        i64 f0 = INT64_MIN, f1 = INT64_MAX;
        for (i32 l = 0; l < POLY_SUB_SIZE; l++) {
            while (d.db_to[idx[l][at[l]]] <= lo[c]) at[l]++;
            const i32 e = idx[l][at[l]];
            f0 = std::max(f0, (d.db_sx0[e] + POLY_SUB_MASK) >> POLY_SUB_SHIFT);
            f1 = std::min(f1, ((d.db_sx1[e] + 1) >> POLY_SUB_SHIFT) - 1);
        }
        AddRun(s, f0, f1, lo[c], hi[c]);
    }
    // Every range less the shared blocks inside it.
    const __m128i four = _mm_set1_epi8((char)POLY_SUB_SIZE);
    for (i32 l = 0; l < POLY_SUB_SIZE; l++) {
        i32 c = 0;
        for (i32 k = 0; k < cnt[l]; k++) {
            const i32 e = idx[l][k];
            uintptr_t from = d.db_from[e];
            while (c < n && hi[c] <= from) c++;
            for (; c < n && lo[c] < d.db_to[e]; c++) {
                AddBlocks(from, lo[c], four);
                from = hi[c];
            }
            AddBlocks(from, d.db_to[e], four);
        }
    }
    return true;
}

static void ResolveDeferred(PolyScanState *s, bool full)
{
    DeferredBlocks &d = tlsDeferred;
    if (!d.db_count) return;
    if (full && d.db_count > POLY_SUB_SIZE && ResolveDeferredRuns(s)) {
        d.db_count = 0;
        return;
    }
    uintptr_t lo = d.db_from[0], hi = d.db_to[0];
    for (i32 i = 1; i < d.db_count; i++) {
        lo = std::max(lo, d.db_from[i]);
        hi = std::min(hi, d.db_to[i]);
    }
    const __m128i four = _mm_set1_epi8((char)POLY_SUB_SIZE);
    if (lo < hi) {
        if (full && d.db_count == POLY_SUB_SIZE) {
            // The run reaches on to the pixels every span covers whole,
            // whose cells the end blocks set to full.
            i64 f0 = INT64_MIN, f1 = INT64_MAX;
            for (i32 i = 0; i < d.db_count; i++) {
                f0 = std::max(f0, (d.db_sx0[i] + POLY_SUB_MASK) >> POLY_SUB_SHIFT);
                f1 = std::min(f1, ((d.db_sx1[i] + 1) >> POLY_SUB_SHIFT) - 1);
            }
            AddRun(s, f0, f1, lo, hi);
        } else {
            AddBlocks(lo, hi, _mm_set1_epi8((char)(POLY_SUB_SIZE * d.db_count)));
        }
        for (i32 i = 0; i < d.db_count; i++) {
            AddBlocks(d.db_from[i], lo, four);
            AddBlocks(hi, d.db_to[i], four);
        }
    } else {
        for (i32 i = 0; i < d.db_count; i++) AddBlocks(d.db_from[i], d.db_to[i], four);
    }
    d.db_count = 0;
}

// As PolyCellsAdd without cap, the wide middle of the span left waiting.
static void CellsAddDeferred(PolyScanState *s, i64 sx0, i64 sx1, i32 line)
{
    const i32 p0 = (i32)(sx0 >> POLY_SUB_SHIFT), p1 = (i32)(sx1 >> POLY_SUB_SHIFT);
    u8 *c = s->pss_cells - s->pss_cellsBase;
    const uintptr_t b0 = (uintptr_t)(c + p0) & ~(uintptr_t)15, b1 = (uintptr_t)(c + p1) & ~(uintptr_t)15;
    if (b1 - b0 < 16 * (DEFER_MIN_BLOCKS + 1)) { PolyCellsAdd(s, sx0, sx1, 0); return; }
    const u32 first = (u32)(POLY_SUB_SIZE - (sx0 & POLY_SUB_MASK)), last = (u32)((sx1 & POLY_SUB_MASK) + 1);
    AddBlock<false>(b0, _mm_loadu_si128((const __m128i *)(kShares.head[first] + 16 - (i64)((uintptr_t)(c + p0) - b0))));
    AddBlock<false>(b1, _mm_loadu_si128((const __m128i *)(kShares.tail[last] + 16 - (i64)((uintptr_t)(c + p1) - b1))));
    DeferredBlocks &d = tlsDeferred;
    if (d.db_count == DEFER_MAX) ResolveDeferred(s, false);
    d.db_from[d.db_count] = b0 + 16;
    d.db_to[d.db_count] = b1;
    d.db_sx0[d.db_count] = sx0;
    d.db_sx1[d.db_count] = sx1;
    d.db_line[d.db_count] = (u8)(line & POLY_SUB_MASK);
    d.db_count++;
    if (sx0 < s->pss_lo) s->pss_lo = sx0;
    if (sx1 > s->pss_hi) s->pss_hi = sx1;
}
#endif

// Adds the sub-pixels [sx0, sx1] (inside the clip) to the cells; with cap,
// no cell goes beyond full coverage.
void PolyCellsAdd(PolyScanState *s, i64 sx0, i64 sx1, int cap)
{
    i32 p0 = (i32)(sx0 >> POLY_SUB_SHIFT), p1 = (i32)(sx1 >> POLY_SUB_SHIFT);
    u8 *c = s->pss_cells - s->pss_cellsBase;   // indexed by pixel (stays inside the row)
    // The first pixel's share, the last one's, whole pixels between; a
    // span within one pixel gives it its count (as the first and the last).
    const u32 first = p0 == p1 ? (u32)(sx1 - sx0 + 1) : (u32)(POLY_SUB_SIZE - (sx0 & POLY_SUB_MASK));
    const u32 last = p0 == p1 ? first : (u32)((sx1 & POLY_SUB_MASK) + 1);
#if defined(__SSE2__)
    if (cap) AddSpanBlocks<true>(c, p0, p1, first, last);
    else AddSpanBlocks<false>(c, p0, p1, first, last);
#else
    c[p0] = (u8)(c[p0] + first);
    for (i32 p = p0 + 1; p < p1; p++) c[p] = (u8)(c[p] + POLY_SUB_SIZE);
    if (p1 > p0) c[p1] = (u8)(c[p1] + last);
    if (cap)
        for (i32 p = p0; p <= p1; p++)
            if (c[p] > POLY_COVER_FULL) c[p] = POLY_COVER_FULL;
#endif
    if (sx0 < s->pss_lo) s->pss_lo = sx0;
    if (sx1 > s->pss_hi) s->pss_hi = sx1;
}

// Clears the cells of the pending range and resets it.
void PolyCellsClear(PolyScanState *s)
{
#if defined(__SSE2__)
    tlsDeferred.db_count = 0;   // their blocks lie in the range
#endif
    if (s->pss_lo <= s->pss_hi) {
        i32 p0 = (i32)(s->pss_lo >> POLY_SUB_SHIFT), p1 = (i32)(s->pss_hi >> POLY_SUB_SHIFT);
#if defined(__SSE2__)
        // Whole aligned blocks, as the adds store them: the cells beside the
        // pending range in those blocks are 0 already, and so is the slack.
        // A full run's blocks were never added to.
        u8 *c = s->pss_cells - s->pss_cellsBase;
        const uintptr_t b0 = (uintptr_t)(c + p0) & ~(uintptr_t)15, b1 = (uintptr_t)(c + p1) & ~(uintptr_t)15;
        const FullRuns &r = tlsFullRuns;
        if (r.fr_count) {
            uintptr_t b = b0;
            for (i32 k = 0; k < r.fr_count; k++) {
                for (; b < r.fr_skip0[k] && b <= b1; b += 16) _mm_store_si128((__m128i *)b, _mm_setzero_si128());
                b = std::max(b, r.fr_skip1[k]);
            }
            for (; b <= b1; b += 16) _mm_store_si128((__m128i *)b, _mm_setzero_si128());
        } else {
            for (uintptr_t b = b0; b <= b1; b += 16) _mm_store_si128((__m128i *)b, _mm_setzero_si128());
        }
#else
        std::memset(s->pss_cells + (p0 - s->pss_cellsBase), 0, (size_t)(p1 - p0 + 1));
#endif
    }
    PolyPendingReset(s);
}

// Eight cells at once: zero, or none of them zero.
static inline u64 Cells8(const u8 *c)
{
    u64 v;
    std::memcpy(&v, c, sizeof v);
    return v;
}
static inline bool NoZeroCell(u64 v)
{
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) == 0;
}

// Runs of covered cells; gaps of empty cells wider than a few pixels
// split the pending range, so that small shapes far apart on one row do
// not make the writer walk the pixels between them. The pixels of the
// full runs (cells unset) count as covered; a span holding one goes to
// `full` with it, and a span that reaches a second one ends before it
// (runs == 0: there are none, and every span goes to fn).
static int EmitCells(PolyScanState *s, PolyCoverSpanFn fn, PolyFullCoverSpanFn full, void *ctx, i32 y,
                     const FullRuns *runs)
{
    enum { GAP = 8 };
    const i32 p0 = (i32)(s->pss_lo >> POLY_SUB_SHIFT), p1 = (i32)(s->pss_hi >> POLY_SUB_SHIFT);
    const u8 *c = s->pss_cells - s->pss_cellsBase;
    const i32 nRuns = runs ? runs->fr_count : 0;
    i32 next = 0;   // the first run not passed yet
    i32 f0 = INT32_MAX, f1 = INT32_MAX;
    auto toRun = [&](i32 k) {
        next = k;
        f0 = k < nRuns ? runs->fr_f0[k] : INT32_MAX;
        f1 = k < nRuns ? runs->fr_f1[k] : INT32_MAX;
    };
    toRun(0);
    auto inFull = [&](i32 q) { return q >= f0 && q <= f1; };
    // The last pixel a scan from q may read as cells: the one before the
    // next full run, or the last.
    auto limit = [&](i32 q) { return q < f0 ? std::min(p1, f0 - 1) : p1; };
    i32 p = p0;
    while (p <= p1) {
        if (!inFull(p)) {
            const i32 z = limit(p);
#if defined(__SSE2__)
            while (p + 16 <= z + 1 &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(c + p)), _mm_setzero_si128())) == 0xFFFF)
                p += 16;
#endif
            while (p + 8 <= z + 1 && Cells8(c + p) == 0) p += 8;
            while (p <= z && !c[p]) p++;
            if (p > p1) break;
        }
        i32 a = p, b = p, zeros = 0, run = -1;   // run: the full run the span holds
        if (inFull(p)) { run = next; b = f1; p = f1 + 1; toRun(next + 1); } else p++;
        while (p <= p1) {
            if (inFull(p)) {
                if (run >= 0) break;
                run = next;
                b = f1;
                p = f1 + 1;
                zeros = 0;
                toRun(next + 1);
                continue;
            }
            const i32 r = limit(p);
            // The inside of a shape: sixteen or eight covered cells at a time.
#if defined(__SSE2__)
            while (p + 16 <= r + 1 &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(c + p)), _mm_setzero_si128())) == 0) {
                p += 16;
                b = p - 1;
                zeros = 0;
            }
#endif
            while (p + 8 <= r + 1 && NoZeroCell(Cells8(c + p))) { p += 8; b = p - 1; zeros = 0; }
            if (p > r) continue;
            if (c[p]) { b = p; zeros = 0; }
            else if (++zeros > GAP) break;
            p++;
        }
        i64 sx0 = std::max<i64>(s->pss_lo, (i64)a * POLY_SUB_SIZE);
        i64 sx1 = std::min<i64>(s->pss_hi, (i64)b * POLY_SUB_SIZE + POLY_SUB_MASK);
        u8 *src = s->pss_src + (size_t)(a - s->pss_srcOrigin) * s->pss_srcPixelSize;
        int r = run >= 0 ? full(ctx, src, (i32)sx0, (i32)sx1, y, c + a, runs->fr_f0[run], runs->fr_f1[run])
                         : fn(ctx, src, (i32)sx0, (i32)sx1, y, c + a);
        if (r) return r;
    }
    return 0;
}

int PolyEmitCells(PolyScanState *s, PolyCoverSpanFn fn, void *ctx, i32 y)
{
    return EmitCells(s, fn, nullptr, ctx, y, nullptr);   // no full run: every cell read
}

void PolyMaskCoverageSpan(PolySoftMask *soft, i32 sx0, i32 sx1, const u8 *cells)
{
    if (!soft || !soft->sm_row) return;
    i32 p0 = sx0 >> POLY_SUB_SHIFT, p1 = sx1 >> POLY_SUB_SHIFT;
    for (i32 p = p0; p <= p1; p++) {
        if (p < soft->sm_maskRect.left || p > soft->sm_maskRect.right) continue;
        u32 c = cells[p - p0];
        soft->sm_row[p - soft->sm_maskRect.left] = c >= POLY_COVER_FULL ? 255 : (u8)(c * 16);
    }
}

// Sets the soft-edge rectangles from a box and clip (both in device units,
// shifted right by shift to pixels).
void PolySoftRects(PolySoftMask *soft, const PolyRect *box, const PolyRect *clip, int shift)
{
    if (!soft || !soft->sm_active) return;
    PolyRect b = { box->left >> shift, box->top >> shift, box->right >> shift, box->bottom >> shift };
    PolyRect c = { clip->left >> shift, clip->top >> shift, clip->right >> shift, clip->bottom >> shift };
    i64 r2 = 2 * (i64)soft->sm_radius;
    soft->sm_unclipped = b;
    soft->sm_drawnRect.left = std::max(b.left, c.left);
    soft->sm_drawnRect.top = std::max(b.top, c.top);
    soft->sm_drawnRect.right = std::min(b.right, c.right);
    soft->sm_drawnRect.bottom = std::min(b.bottom, c.bottom);
    soft->sm_maskRect.left = (i32)std::max((i64)b.left - r2, (i64)c.left);
    soft->sm_maskRect.top = (i32)std::max((i64)b.top - r2, (i64)c.top);
    soft->sm_maskRect.right = (i32)std::min((i64)b.right + r2, (i64)c.right);
    soft->sm_maskRect.bottom = (i32)std::min((i64)b.bottom + r2, (i64)c.bottom);
}

i32 PolyVertexCount(const PolyScanState *s)
{
    return s->pss_lastVertex + 1 - (s->pss_contourCount > 0 ? s->pss_contourCount - 1 : 0);
}

bool PolyBoxOutside(const PolyRect *b, const PolyRect *clip)
{
    return b->right < clip->left || b->left > clip->right || b->bottom < clip->top || b->top > clip->bottom;
}

PolyRect PolyClipBox(const PolyRect *b, const PolyRect *clip)
{
    PolyRect r = { std::max(b->left, clip->left), std::max(b->top, clip->top),
                   std::min(b->right, clip->right), std::min(b->bottom, clip->bottom) };
    return r;
}

// ==== one-call coverage fill ==================================================

// Lays the pending cells of pixel row y down with the fill's source row.
// With `full` (solid fills only), pixels covered on every sub-scan-line
// go to it as the span's full run.
static int WriteFillRow(PolyScanState *s, const PolyStyle *style, PolyTarget *target, const PolyRect *pixClip,
                        const PolyRect *pixBox, i32 y, PolyCoverSpanFn fn, PolyFullCoverSpanFn full,
                        PolyRowSourceFn source)
{
    if (s->pss_lo > s->pss_hi) return 0;
    const PolySpanSink &k = target->pt_sink;
    source(target, style, y, pixClip, pixBox, 0);
#if defined(__SSE2__)
    ResolveDeferred(s, full != nullptr);
#else
    (void)full;
#endif
    int r = !fn ? 0 : tlsFullRuns.fr_count ? EmitCells(s, fn, full, k.sk_ctx, y, &tlsFullRuns)
                                            : PolyEmitCells(s, fn, k.sk_ctx, y);
    PolyCellsClear(s);
    return r;
}

// Adds the spans of the current sub-scan-line to the cells; with defer,
// even-odd spans leave their wide middles waiting for the row's write.
static void AccumulateSubLine(PolyScanState *s, const PolyRect *clip, bool defer = false)
{
    i32 n = s->pss_union ? PolyUnionSpans(s, clip->left, clip->right)
                         : PolyEvenOddSpans(s, clip->left, clip->right);
#if defined(__SSE2__)
    if (defer && !s->pss_union) {
        const i32 line = (i32)(s->pss_scanLine & POLY_SUB_MASK);
        for (i32 i = 0; i < n; i++) CellsAddDeferred(s, s->pss_spans[i].x0, s->pss_spans[i].x1, line);
        return;
    }
#else
    (void)defer;
#endif
    for (i32 i = 0; i < n; i++) PolyCellsAdd(s, s->pss_spans[i].x0, s->pss_spans[i].x1, s->pss_union);
}

// The spans of a pixel row's sub-scan-lines while each of them has two
// edges (one span each). A solid row of four such spans that share whole
// pixels is written from them directly: only the cells beside those pixels
// are added up. Any other row adds them to the cells, in order, as the
// sub-scan-lines would have.
namespace {
struct PairSpans {
    i64 x0[POLY_SUB_SIZE], x1[POLY_SUB_SIZE];
    i32 line[POLY_SUB_SIZE];    // sub-scan-line of each span
    i32 count;
    bool pairs;     // every sub-scan-line of the row so far had two edges
};
}

// The even-odd span of a sorted pair of edges inside [left, right], as
// PolyEvenOddSpans makes it; false when there is none.
static inline bool PairSpan(const PolyEdgeRec *a, const PolyEdgeRec *b, i64 left, i64 right, i64 *x0, i64 *x1)
{
    if (a->pe_runLeft > right) return false;
    i64 end = std::max({ (i64)a->pe_runRight, (i64)b->pe_runLeft, (i64)b->pe_runRight });
    if (end < left) return false;
    const i64 start = std::max((i64)a->pe_runLeft, left);
    if (end > right) end = right;
    if (start > end) return false;
    *x0 = start;
    *x1 = end;
    return true;
}

// Notes the span of the sorted pair a, b on the current sub-scan-line.
static inline void PairSpanNote(PairSpans &r, const PolyEdgeRec *a, const PolyEdgeRec *b, const PolyRect *clip,
                                i64 y)
{
    i64 x0, x1;
    if (!PairSpan(a, b, clip->left, clip->right, &x0, &x1)) return;
    r.x0[r.count] = x0;
    r.x1[r.count] = x1;
    r.line[r.count] = (i32)(y & POLY_SUB_MASK);
    r.count++;
}

// Steps two edges in the middle of their segments onto the next scan line,
// as PolyUpdateEdges steps them; false after a failure.
static inline bool PairStep(PolyScanState *s, PolyEdgeRec *e0, PolyEdgeRec *e1)
{
    PolyEdgeStep(e0);
    PolyEdgeStep(e1);
    return (e0->pe_steps >= 0 || PolyEdgeContinue(s, e0)) && (e1->pe_steps >= 0 || PolyEdgeContinue(s, e1));
}

static void PairSpansAdd(PolyScanState *s, PairSpans &r)
{
    for (i32 i = 0; i < r.count; i++) {
#if defined(__SSE2__)
        CellsAddDeferred(s, r.x0[i], r.x1[i], r.line[i]);
#else
        PolyCellsAdd(s, r.x0[i], r.x1[i], 0);
#endif
    }
    r.count = 0;
}

#if defined(__SSE2__)
// Byte j of a load from kLess + 16 - m is 0xFF for j < m (0 <= m <= 16).
alignas(16) static const u8 kLess[32] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };

static inline i64 Clamp16(i64 v) { return v < -16 ? -16 : v > 16 ? 16 : v; }

// The cells of the pair row's block of pixels q .. q + 15 outside the run
// f0 .. f1: left of it each span adds its first pixel's share and then
// whole shares, right of it whole shares up to its last pixel's share.
// Summed in a register: the block is written once.
static inline __m128i PairBlock(const PairSpans &r, i64 q, i64 f0, i64 f1)
{
    __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
    for (i32 i = 0; i < POLY_SUB_SIZE; i++) {
        const u32 first = (u32)(POLY_SUB_SIZE - (r.x0[i] & POLY_SUB_MASK)), last = (u32)((r.x1[i] & POLY_SUB_MASK) + 1);
        const i64 a = Clamp16((r.x0[i] >> POLY_SUB_SHIFT) - q), b = Clamp16((r.x1[i] >> POLY_SUB_SHIFT) - q);
        left = _mm_add_epi8(left, _mm_loadu_si128((const __m128i *)(kShares.head[first] + 16 - a)));
        right = _mm_add_epi8(right, _mm_loadu_si128((const __m128i *)(kShares.tail[last] + 16 - b)));
    }
    const __m128i beforeRun = _mm_loadu_si128((const __m128i *)(kLess + 16 - Clamp16(std::max<i64>(f0 - q, 0))));
    const __m128i toRunEnd = _mm_loadu_si128((const __m128i *)(kLess + 16 - Clamp16(std::max<i64>(f1 + 1 - q, 0))));
    return _mm_or_si128(_mm_and_si128(left, beforeRun), _mm_andnot_si128(toRunEnd, right));
}
#endif

// Writes pixel row y of four pair spans through the full-run writer when
// they share whole pixels (*result: its answer); false when they do not.
static bool PairRowWrite(PolyScanState *s, const PairSpans &r, PolyFullCoverSpanFn full, void *ctx, i32 y,
                         int *result)
{
    i64 lo = r.x0[0], hi = r.x1[0], f0 = INT64_MIN, f1 = INT64_MAX;
    for (i32 i = 0; i < POLY_SUB_SIZE; i++) {
        lo = std::min(lo, r.x0[i]);
        hi = std::max(hi, r.x1[i]);
        f0 = std::max(f0, (r.x0[i] + POLY_SUB_MASK) >> POLY_SUB_SHIFT);
        f1 = std::min(f1, ((r.x1[i] + 1) >> POLY_SUB_SHIFT) - 1);
    }
    if (f0 > f1) return false;
    // Every span reaches from f0 or before it to f1 or after it: only the
    // cells of pixels p0 .. f0 - 1 and f1 + 1 .. p1 are set.
    u8 *c = s->pss_cells - s->pss_cellsBase;
    const i32 p0 = (i32)(lo >> POLY_SUB_SHIFT), p1 = (i32)(hi >> POLY_SUB_SHIFT);
#if defined(__SSE2__)
    // Steep edges: the cells on each side of the run are one store each,
    // from p0 and from f1 + 1 (the slack takes what reaches past the last
    // cell). The left one is cut at the run; the right one, stored after
    // it, overwrites what of it reaches past the run. Wider sides are
    // blocks of the cells row, each written whole.
    const bool steep = f0 - p0 <= 16 && p1 - f1 <= 16;
    const uintptr_t base = (uintptr_t)c;
    const uintptr_t l0 = (uintptr_t)(c + p0) & ~(uintptr_t)15, r1 = (uintptr_t)(c + p1) & ~(uintptr_t)15;
    const uintptr_t l1 = p0 < f0 ? (uintptr_t)(c + f0 - 1) & ~(uintptr_t)15 : l0 - 16;
    const uintptr_t r0 = p1 > f1 ? std::max((uintptr_t)(c + f1 + 1) & ~(uintptr_t)15, l1 + 16) : r1 + 16;
    if (steep) {
        __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
        for (i32 i = 0; i < POLY_SUB_SIZE; i++) {
            const u32 first = (u32)(POLY_SUB_SIZE - (r.x0[i] & POLY_SUB_MASK)), last = (u32)((r.x1[i] & POLY_SUB_MASK) + 1);
            const i64 a = (r.x0[i] >> POLY_SUB_SHIFT) - p0, b = (r.x1[i] >> POLY_SUB_SHIFT) - (f1 + 1);   // 0..16, -1..15
            left = _mm_add_epi8(left, _mm_loadu_si128((const __m128i *)(kShares.head[first] + 16 - a)));
            right = _mm_add_epi8(right, _mm_loadu_si128((const __m128i *)(kShares.tail[last] + 16 - b)));
        }
        left = _mm_and_si128(left, _mm_loadu_si128((const __m128i *)(kLess + 16 - (f0 - p0))));
        _mm_storeu_si128((__m128i *)(c + p0), left);
        _mm_storeu_si128((__m128i *)(c + f1 + 1), right);
    } else {
        for (uintptr_t b = l0; b <= l1; b += 16) _mm_store_si128((__m128i *)b, PairBlock(r, (i64)(intptr_t)(b - base), f0, f1));
        for (uintptr_t b = r0; b <= r1; b += 16) _mm_store_si128((__m128i *)b, PairBlock(r, (i64)(intptr_t)(b - base), f0, f1));
    }
#else
    for (i32 i = 0; i < POLY_SUB_SIZE; i++) {
        const i32 a = (i32)(r.x0[i] >> POLY_SUB_SHIFT), b = (i32)(r.x1[i] >> POLY_SUB_SHIFT);
        for (i32 p = a; p < f0; p++) c[p] = (u8)(c[p] + (p == a ? (i64)POLY_SUB_SIZE - (r.x0[i] & POLY_SUB_MASK) : (i64)POLY_SUB_SIZE));
        for (i32 p = (i32)f1 + 1; p <= b; p++) c[p] = (u8)(c[p] + (p == b ? (r.x1[i] & POLY_SUB_MASK) + 1 : (i64)POLY_SUB_SIZE));
    }
#endif
    u8 *src = s->pss_src + (size_t)(p0 - s->pss_srcOrigin) * s->pss_srcPixelSize;
    *result = full(ctx, src, (i32)lo, (i32)hi, y, c + p0, (i32)f0, (i32)f1);
#if defined(__SSE2__)
    if (steep) {
        _mm_storeu_si128((__m128i *)(c + p0), _mm_setzero_si128());
        _mm_storeu_si128((__m128i *)(c + f1 + 1), _mm_setzero_si128());
    } else {
        for (uintptr_t b = l0; b <= l1; b += 16) _mm_store_si128((__m128i *)b, _mm_setzero_si128());
        for (uintptr_t b = r0; b <= r1; b += 16) _mm_store_si128((__m128i *)b, _mm_setzero_si128());
    }
#else
    std::memset(c + p0, 0, (size_t)(p1 - p0 + 1));
#endif
    return true;
}

i32 PolyFillCoverage(const PolyRect *clip, const PolyStyle *style, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    if (PolyVertexCount(s) < 3) return POLY_DONE;
    PolyClassify(s);
    if (PolyBoxOutside(&s->pss_box, clip)) return POLY_DONE;
    std::memset(s->pss_cells, 0, (size_t)s->pss_cellsCount);
    PolyPendingReset(s);
    if (s->pss_box.top == s->pss_box.bottom) return POLY_DONE;
    if (!PolyActivateAbove(s, clip->top)) { PolyEdgeFreeAll(s); return POLY_FAILED; }
    PolyRect cb = PolyClipBox(&s->pss_box, clip);
    PolyRect pixBox = { cb.left >> POLY_SUB_SHIFT, cb.top >> POLY_SUB_SHIFT, cb.right >> POLY_SUB_SHIFT,
                        cb.bottom >> POLY_SUB_SHIFT };
    PolyRect pixClip = { clip->left >> POLY_SUB_SHIFT, clip->top >> POLY_SUB_SHIFT, clip->right >> POLY_SUB_SHIFT,
                         clip->bottom >> POLY_SUB_SHIFT };
    // The writer, once: bitmap rows scale their own alpha, the others a copy.
    PolyCoverSpanFn fn = style->ps_fillKind == POLY_FILL_BITMAP ? target->pt_sink.sk_antialiasSpan
                                                                 : target->pt_sink.sk_coverageSpan;
    PolyRowSourceFn source = PolyPickRowSource(style->ps_fillKind, 0);
    // Solid rows hold one colour, so a writer that knows a row's full run
    // may lay it without cells (even-odd fills: union adds are capped).
    const PolySpanSink &k = target->pt_sink;
    PolyFullCoverSpanFn full = style->ps_fillKind == POLY_FILL_SOLID && k.sk_solidRow && fn == k.sk_coverageSpan &&
                                       !s->pss_union ? k.sk_fullCoverageSpan : nullptr;
    const bool pairs = full && fn;
    PairSpans row;
    row.count = 0;
    row.pairs = true;
    // Writes pixel row y: the pair spans waiting, or the cells.
    auto writeRow = [&](i32 y) {
        int r = 0;
        if (row.count) {
            // Pair rows are solid: their source row is the one made at set-up.
            if (row.pairs && row.count == POLY_SUB_SIZE && PairRowWrite(s, row, full, k.sk_ctx, y, &r)) {
                row.count = 0;
            } else {
                PairSpansAdd(s, row);
            }
        }
        if (!r && s->pss_lo <= s->pss_hi) r = WriteFillRow(s, style, target, &pixClip, &pixBox, y, fn, full, source);
        row.pairs = true;
        return r != 0;
    };
    bool failed = false;
    // The scan line of the next minimum to start.
    auto nextMinimumY = [s]() -> i64 {
        return s->pss_nextMinimum < s->pss_minimaCount ? s->pss_vertices[s->pss_minima[s->pss_nextMinimum]].pv_y
                                                       : INT64_MAX;
    };
    i64 minimumY = nextMinimumY();
    i64 y = cb.top;
    while (y <= cb.bottom && !failed) {
        PolyEdgeRec **act = s->pss_active;
        if (pairs && row.pairs && s->pss_activeCount == 2 && act[0]->pe_steps >= 0 && act[1]->pe_steps >= 0 &&
            y != minimumY) {
            // Two edges in the middle of their segments and no minimum to
            // start: the scan lines step them, keep them in order and note
            // their span here, as the general scan line below would, until
            // an edge or the box ends or a minimum starts. The edges stay
            // in registers.
            PolyEdgeRec *e0 = act[0], *e1 = act[1];
            do {
                s->pss_scanLine = y;
                if (!PairStep(s, e0, e1)) {
                    failed = true;
                    break;
                }
                if (e0->pe_runLeft > e1->pe_runLeft) {
                    std::swap(e0, e1);
                    act[0] = e0;
                    act[1] = e1;
                }
                if ((y & POLY_SUB_MASK) == 0 && writeRow((i32)((y >> POLY_SUB_SHIFT) - 1))) {
                    failed = true;
                    break;
                }
                PairSpanNote(row, e0, e1, clip, y);
                y++;
            } while (y <= cb.bottom && y != minimumY && e0->pe_steps >= 0 && e1->pe_steps >= 0);
            continue;
        }
        s->pss_scanLine = y;
        if (!PolyUpdateEdges(s)) {
            failed = true;
            break;
        }
        // Most scan lines start no edge, and most even-odd tables are a
        // pair in order: the calls only where there is work.
        if (minimumY == y) {
            if (!PolyActivateMinima(s)) { failed = true; break; }
            minimumY = nextMinimumY();
        }
        if (s->pss_union || s->pss_activeCount > 2 ||
            (s->pss_activeCount == 2 && s->pss_active[0]->pe_runLeft > s->pss_active[1]->pe_runLeft))
            PolySortActive(s);
        if ((y & POLY_SUB_MASK) == 0 && writeRow((i32)((y >> POLY_SUB_SHIFT) - 1))) {
            failed = true;
            break;
        }
        if (pairs && row.pairs && s->pss_activeCount == 2) {
            PairSpanNote(row, s->pss_active[0], s->pss_active[1], clip, y);
        } else {
            if (row.count) PairSpansAdd(s, row);
            row.pairs = false;
            AccumulateSubLine(s, clip, true);
        }
        y++;
    }
    if (!failed && writeRow(cb.bottom >> POLY_SUB_SHIFT)) failed = true;
    PolyCellsClear(s);
    PolyEdgeFreeAll(s);
    if (!target->pt_intoImage) PolyDirtyGrow(s, &pixBox);
    return failed ? POLY_FAILED : POLY_DONE;
}

// ==== coverage into the soft-edge mask, one pixel row per pass ================

i32 PolyFillAA(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    PolySoftMask *soft = target->pt_soft;
    switch (pass) {
    case POLY_PASS_SETUP: {
        PolyPendingReset(s);
        if (PolyVertexCount(s) < 3) return POLY_NOTHING;
        PolyClassify(s);
        if (PolyBoxOutside(&s->pss_box, clip)) return POLY_NOTHING;
        std::memset(s->pss_cells, 0, (size_t)s->pss_cellsCount);
        PolySoftRects(soft, &s->pss_box, clip, POLY_SUB_SHIFT);
        if (s->pss_box.top == s->pss_box.bottom) return POLY_NOTHING;
        if (!PolyActivateAbove(s, clip->top)) { PolyEdgeFreeAll(s); return POLY_FAILED; }
        s->pss_box = PolyClipBox(&s->pss_box, clip);
        s->pss_scanLine = s->pss_box.top;
        s->pss_scanEnd = s->pss_box.bottom;
        return POLY_DONE;
    }
    case POLY_PASS_ROW: {
        if (s->pss_scanLine > s->pss_scanEnd) return POLY_DONE;
        // The sub-scan-lines of one pixel row: up to the next row boundary.
        do {
            if (!PolyUpdateEdges(s) || !PolyActivateMinima(s)) { PolyEdgeFreeAll(s); return POLY_FAILED; }
            PolySortActive(s);
            AccumulateSubLine(s, clip);
            s->pss_scanLine++;
        } while (s->pss_scanLine <= s->pss_scanEnd && (s->pss_scanLine & POLY_SUB_MASK) != 0);
        if (s->pss_lo <= s->pss_hi) {
            i32 p0 = (i32)(s->pss_lo >> POLY_SUB_SHIFT);
            PolyMaskCoverageSpan(soft, (i32)s->pss_lo, (i32)s->pss_hi, s->pss_cells + (p0 - s->pss_cellsBase));
        }
        PolyCellsClear(s);
        return POLY_DONE;
    }
    case POLY_PASS_FREE:
        PolyEdgeFreeAll(s);
        return POLY_DONE;
    default:
        return POLY_DONE;
    }
}
