// objects/render/polyedge.cpp - outline stroking with the edge nib, and segment clipping.
//
// The stroke runs on the same edge tables as the fills. Each edge keeps
// the runs of its last pen-height scan lines in a trail ring; on every
// scan line its extent is the union of those runs, each widened by the
// pen row that hangs that many rows below it. So the outline comes out
// dilated by the pen, centred on the path (the vertices are lifted by half
// the pen's height first). A segment that ends at a pass-through vertex
// leaves a finished copy behind that keeps sweeping its trail, so joints
// have no gap.
#include "objects/render/poly.h"
#include <algorithm>
#include <climits>
#include <cstring>

enum : i64 { SWEPT_NONE_LEFT = INT64_MAX / 4, SWEPT_NONE_RIGHT = INT64_MIN / 4 };

static thread_local bool tlsPlainSweep;   // test seam: every pen swept row by row

void PolySetPlainSweep(int on) { tlsPlainSweep = on != 0; }

// ==== sweeping ================================================================

// Widens [l, r] by `count` trail entries back from the newest (the ring's
// write index lies in 0 .. R - 1), entry j (from 0) by pen row first + j.
// The ring is walked as at most two straight stretches, each with two
// chains of minima and maxima, so no entry waits on the one before it.
static inline void SweepTrail(const PolyTrail *trail, i32 R, i32 write, const PolyPenRow *P, i32 first, i32 count,
                              i64 *l, i64 *r)
{
    i32 at = write;   // entries at - 1, at - 2, ...
    while (count > 0) {
        if (at == 0) at = R;
        const i32 run = std::min(count, at);
        const PolyTrail *t = trail + (at - 1);
        const PolyPenRow *p = P + first;
        i64 l0 = *l, l1 = *l, r0 = *r, r1 = *r;
        i32 j = 0;
        for (; j + 2 <= run; j += 2) {
            l0 = std::min(l0, (i64)t[-j].tr_left - p[j].pr_left);
            r0 = std::max(r0, (i64)t[-j].tr_right + p[j].pr_right);
            l1 = std::min(l1, (i64)t[-j - 1].tr_left - p[j + 1].pr_left);
            r1 = std::max(r1, (i64)t[-j - 1].tr_right + p[j + 1].pr_right);
        }
        if (j < run) {
            l0 = std::min(l0, (i64)t[-j].tr_left - p[j].pr_left);
            r0 = std::max(r0, (i64)t[-j].tr_right + p[j].pr_right);
        }
        *l = std::min(l0, l1);
        *r = std::max(r0, r1);
        at -= run;
        first += run;
        count -= run;
    }
}

// SweepTrail for a pen whose rows all reach as far as row 0 (rectangular
// nibs). An edge's trail holds the runs of one straight segment only (the
// set-up of a segment empties it), and those move one way as the segment
// is stepped: their lefts and their rights each rise, or each fall, from
// the oldest entry to the newest and on to the current run. The widest
// reach is then at an end of the window: the oldest entry of it or the
// current run, whatever the pen's height.
static inline void SweepTrailUniform(const PolyTrail *trail, i32 R, i32 write, const PolyPenRow *P, i32 count,
                                     i64 *l, i64 *r)
{
    if (count <= 0) return;
    i32 oldest = write - count;
    if (oldest < 0) oldest += R;
    *l = std::min(*l, (i64)trail[oldest].tr_left - P[0].pr_left);
    *r = std::max(*r, (i64)trail[oldest].tr_right + P[0].pr_right);
}

void PolyEdgeSweep(PolyScanState *s, PolyEdgeRec *e)
{
    const i32 R = s->pss_penRows;
    const PolyPenRow *P = s->pss_pen;
    if (s->pss_penUniform) {
        i64 l = SWEPT_NONE_LEFT, r = SWEPT_NONE_RIGHT;
        if (e->pe_steps >= 0) {
            l = (i64)e->pe_runLeft - P[0].pr_left;
            r = (i64)e->pe_runRight + P[0].pr_right;
            SweepTrailUniform(e->pe_trail, R, e->pe_trailWrite, P, std::min(e->pe_trailCount, R - 1), &l, &r);
            PolyTrail &w = e->pe_trail[e->pe_trailWrite];
            w.tr_left = e->pe_runLeft;
            w.tr_right = e->pe_runRight;
            if (++e->pe_trailWrite >= R) e->pe_trailWrite = 0;
            if (e->pe_trailCount < R) e->pe_trailCount++;
        } else {
            const i32 a = e->pe_stepsAfterEnd;
            if (a < R) {
                l = (i64)e->pe_runLeft - P[0].pr_left;
                r = (i64)e->pe_runRight + P[0].pr_right;
                SweepTrailUniform(e->pe_trail, R, e->pe_trailWrite, P, std::min(e->pe_trailCount, R - 1 - a), &l, &r);
            }
            e->pe_stepsAfterEnd++;
        }
        e->pe_sweptLeft = l;
        e->pe_sweptRight = r;
        return;
    }
    i64 l, r;
    if (e->pe_steps >= 0) {
        l = (i64)e->pe_runLeft - P[0].pr_left;
        r = (i64)e->pe_runRight + P[0].pr_right;
        SweepTrail(e->pe_trail, R, e->pe_trailWrite, P, 1, std::min(e->pe_trailCount, R - 1), &l, &r);
        PolyTrail &w = e->pe_trail[e->pe_trailWrite];
        w.tr_left = e->pe_runLeft;
        w.tr_right = e->pe_runRight;
        if (++e->pe_trailWrite >= R) e->pe_trailWrite = 0;
        if (e->pe_trailCount < R) e->pe_trailCount++;
    } else {
        i32 a = e->pe_stepsAfterEnd;
        if (a < R) {
            l = (i64)e->pe_runLeft - P[a].pr_left;
            r = (i64)e->pe_runRight + P[a].pr_right;
            SweepTrail(e->pe_trail, R, e->pe_trailWrite, P, a + 1, std::min(e->pe_trailCount, R - 1 - a), &l, &r);
        } else {
            l = SWEPT_NONE_LEFT;
            r = SWEPT_NONE_RIGHT;
        }
        e->pe_stepsAfterEnd++;
    }
    e->pe_sweptLeft = l;
    e->pe_sweptRight = r;
}

// The segment from the list's last vertex back to vertex 0 is not drawn:
// a single contour is stroked as an open polyline.
static bool SkipEdge(const PolyScanState *s, const PolyEdgeRec *e)
{
    u32 L = (u32)s->pss_lastVertex;
    return (e->pe_segStart == L && e->pe_segEnd == 0) || (e->pe_segStart == 0 && e->pe_segEnd == L);
}

// ==== set-up and the scan line step ===========================================

namespace {
struct Stroke {
    PolyScanState *s;
    const PolyStyle *style;
    PolyTarget *target;
    const PolyRect *clip;
    PolySoftMask *soft;     // non-null while stroking into a soft-edge mask
    int shift;              // device units to pixels
    PolyRect box;           // the stroke's box (device units), clipped
    PolySpanFn span;        // the aliased writer, picked once
    PolyRowSourceFn source; // source rows of the edge fill kind, picked once
};
}

static i32 StrokeSetup(Stroke &k)
{
    PolyScanState *s = k.s;
    const PolyRect *clip = k.clip;
    s->pss_strokeMode = 1;
    s->pss_savedLast = s->pss_lastVertex;
    if (s->pss_contourCount == 1 && PolyVertexCount(s) == 2) {
        // An open segment: repeat its end, so that the segment is not the
        // one from the last vertex back to the first.
        s->pss_vertices[2] = s->pss_vertices[1];
        s->pss_lastVertex = 2;
        s->pss_contourLast[0] = 2;
    }
    PolyClassify(s);
    const i64 R = s->pss_penRows, H = s->pss_penHalfWidth;
    const PolyRect &b = s->pss_box;
    if ((i64)b.left - H > clip->right || (i64)b.right + H < clip->left || b.top > clip->bottom ||
        (i64)b.bottom + R < clip->top)
        return POLY_NOTHING;
    i64 start = std::max((i64)b.top, (i64)clip->top - R);
    i64 end = std::min((i64)b.bottom + R, (i64)clip->bottom);
    if (b.top == b.bottom) {
        // One row: one finished edge over the row sweeps the pen along it.
        PolyEdgeRec *e = PolyEdgeNew(s);
        if (!e) return POLY_FAILED;
        e->pe_steps = -1;
        e->pe_runLeft = b.left;
        e->pe_runRight = b.right;
        e->pe_segStart = e->pe_segEnd = (u32)s->pss_lastVertex + 1;
        e->pe_stepsAfterEnd = (i32)std::min<i64>(start - b.top, R);
        s->pss_active[s->pss_activeCount++] = e;
        s->pss_nextMinimum = s->pss_minimaCount;
    } else if (!PolyActivateAbove(s, (i64)clip->top - R)) {
        return POLY_FAILED;
    }
    s->pss_scanLine = start;
    s->pss_scanEnd = end;
    // The stroke's box: the outline widened by the pen, down to the end
    // of the last trail.
    auto clamp32 = [](i64 v) { return (i32)std::max<i64>(INT32_MIN, std::min<i64>(INT32_MAX, v)); };
    PolyRect full = { clamp32((i64)b.left - H), clamp32((i64)b.top - R), clamp32((i64)b.right + H),
                      clamp32((i64)b.bottom + R) };
    k.box = PolyClipBox(&full, clip);
    k.box.top = (i32)std::max(start, (i64)clip->top);
    k.box.bottom = (i32)end;
    // The mask's drawn rows are the scan's rows.
    PolyRect scanned = { full.left, clamp32(start), full.right, clamp32(end) };
    PolySoftRects(k.soft, &scanned, clip, k.shift);
    if (k.soft && k.soft->sm_active) {
        k.soft->sm_unclipped = { full.left >> k.shift, full.top >> k.shift, full.right >> k.shift,
                                 full.bottom >> k.shift };
    }
    return POLY_DONE;
}

// Steps the edges onto the current scan line, retires finished trails,
// starts new minima and sweeps every edge.
static int StrokeStep(PolyScanState *s)
{
    const i32 n = s->pss_activeCount;
    for (i32 i = 0; i < n; i++) {
        PolyEdgeRec *e = s->pss_active[i];
        if (e->pe_steps < 0) continue;
        PolyEdgeStep(e);
        i32 guard = s->pss_vertexCap + 1;
        while (e->pe_steps < 0 && s->pss_vertices[e->pe_segEnd].pv_class == POLY_VC_PASS && guard-- > 0)
            if (!PolyEdgeSplit(s, e)) return 0;
    }
    for (i32 i = 0; i < s->pss_activeCount;) {
        PolyEdgeRec *e = s->pss_active[i];
        if (e->pe_steps < 0 && e->pe_stepsAfterEnd >= s->pss_penRows) PolyEdgeRemove(s, i);
        else i++;
    }
    if (!PolyActivateMinima(s)) return 0;
    for (i32 i = 0; i < s->pss_activeCount; i++) PolyEdgeSweep(s, s->pss_active[i]);
    PolySortSwept(s);
    return 1;
}

// The disjoint spans of the swept extents of the current scan line.
static i32 StrokeSpans(PolyScanState *s, const PolyRect *clip)
{
    i32 n = 0;
    i64 last = (i64)clip->left - 1;
    for (i32 i = 0; i < s->pss_activeCount; i++) {
        const PolyEdgeRec *e = s->pss_active[i];
        if (e->pe_sweptLeft > clip->right) break;
        if (SkipEdge(s, e) || e->pe_sweptLeft > e->pe_sweptRight) continue;
        i64 start = std::max(e->pe_sweptLeft, last + 1);
        i64 end = std::min(e->pe_sweptRight, (i64)clip->right);
        if (start > end) continue;
        s->pss_spans[n].x0 = (i32)start;
        s->pss_spans[n].x1 = (i32)end;
        n++;
        last = end;
    }
    return s->pss_spanCount = n;
}

static void StrokeFinish(Stroke &k)
{
    PolyScanState *s = k.s;
    PolyEdgeFreeAll(s);
    if (s->pss_lastVertex != s->pss_savedLast) {
        s->pss_lastVertex = s->pss_savedLast;
        s->pss_contourLast[s->pss_contourCount - 1] = s->pss_savedLast;
    }
    s->pss_strokeMode = 0;
}

static void StrokeDirty(Stroke &k)
{
    if (k.target->pt_intoImage) return;
    PolyScanState *s = k.s;
    const PolyRect &b = s->pss_box;
    const i64 R = s->pss_penRows, H = s->pss_penHalfWidth;
    PolyRect d;
    d.left = (i32)std::max((i64)b.left - H - 1, (i64)k.clip->left);
    d.right = (i32)std::min((i64)b.right + H + 1, (i64)k.clip->right);
    d.top = (i32)std::max((i64)b.top - R, (i64)k.clip->top);
    d.bottom = (i32)std::min((i64)b.bottom + R, (i64)k.clip->bottom);
    d.left >>= k.shift; d.right >>= k.shift; d.top >>= k.shift; d.bottom >>= k.shift;
    PolyDirtyGrow(s, &d);
}

// ==== aliased stroke ==========================================================

static u8 *SrcAt(PolyScanState *s, i32 x)
{
    return s->pss_src + (size_t)(x - s->pss_srcOrigin) * s->pss_srcPixelSize;
}

static void MaskBytes(PolySoftMask *soft, i32 x0, i32 x1)
{
    if (!soft->sm_row) return;
    x0 = std::max(x0, soft->sm_maskRect.left);
    x1 = std::min(x1, soft->sm_maskRect.right);
    if (x0 <= x1) std::memset(soft->sm_row + (x0 - soft->sm_maskRect.left), 255, (size_t)(x1 - x0 + 1));
}

// One scan line of the aliased stroke: 0, or non-zero after a failure.
static int ThickRow(Stroke &k)
{
    PolyScanState *s = k.s;
    const i32 y = (i32)s->pss_scanLine;
    if (!StrokeStep(s)) return -1;
    s->pss_scanLine++;
    if (y < k.clip->top) return 0;
    const PolySpanSink &sk = k.target->pt_sink;
    if (!k.soft) k.source(k.target, k.style, y, k.clip, &k.box, 1);
    i32 n = StrokeSpans(s, k.clip);
    for (i32 i = 0; i < n; i++) {
        i32 x0 = s->pss_spans[i].x0, x1 = s->pss_spans[i].x1;
        if (k.soft) MaskBytes(k.soft, x0, x1);
        else if (k.span && k.span(sk.sk_ctx, SrcAt(s, x0), x0, x1, y)) return 1;
    }
    return 0;
}

i32 PolyEdgeThick(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    Stroke k = { s, style, target, clip, nullptr, 0, s->pss_box, nullptr,
                 PolyPickRowSource(style->ps_edgeFillKind, 1) };
    if (target->pt_soft && target->pt_soft->sm_active) k.soft = target->pt_soft;
    const PolySpanSink &sk = target->pt_sink;
    k.span = style->ps_edgeFillKind == POLY_FILL_BITMAP ? sk.sk_compositeSpan
           : style->ps_edgeOpacity < 255 ? sk.sk_maskSpan : sk.sk_copySpan;
    if (pass == POLY_PASS_ALL || pass == POLY_PASS_SETUP) {
        i32 r = StrokeSetup(k);
        if (r != POLY_DONE) { StrokeFinish(k); return r; }
        if (pass == POLY_PASS_SETUP) return POLY_DONE;
        int fail = 0;
        while (!fail && s->pss_scanLine <= s->pss_scanEnd) fail = ThickRow(k);
        StrokeDirty(k);
        StrokeFinish(k);
        return fail ? POLY_FAILED : POLY_DONE;
    }
    if (pass == POLY_PASS_ROW) {
        if (s->pss_scanLine > s->pss_scanEnd) return POLY_DONE;
        if (ThickRow(k)) { StrokeFinish(k); return POLY_FAILED; }
        return POLY_DONE;
    }
    if (pass == POLY_PASS_FREE) StrokeFinish(k);
    return POLY_DONE;
}

// ==== supersampled strokes ====================================================

static void StrokeAccumulate(PolyScanState *s, const PolyRect *clip, i64 y)
{
    if (y < clip->top || y > clip->bottom) return;
    i32 n = StrokeSpans(s, clip);
    for (i32 i = 0; i < n; i++) PolyCellsAdd(s, s->pss_spans[i].x0, s->pss_spans[i].x1, 0);
}

static int StrokeWriteRow(Stroke &k, i32 row)
{
    PolyScanState *s = k.s;
    int r = 0;
    if (s->pss_lo <= s->pss_hi && row >= (k.clip->top >> POLY_SUB_SHIFT) && row <= (k.clip->bottom >> POLY_SUB_SHIFT)
        && k.target->pt_sink.sk_coverageSpan) {
        r = PolyEmitCells(s, k.target->pt_sink.sk_coverageSpan, k.target->pt_sink.sk_ctx, row);
    }
    PolyCellsClear(s);
    return r;
}

i32 PolyEdgeAA(const PolyRect *clip, const PolyStyle *style, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    Stroke k = { s, style, target, clip, nullptr, POLY_SUB_SHIFT, s->pss_box, nullptr, nullptr };
    std::memset(s->pss_cells, 0, (size_t)s->pss_cellsCount);
    PolyPendingReset(s);
    i32 r = StrokeSetup(k);
    if (r != POLY_DONE) { StrokeFinish(k); return r; }
    bool failed = false;
    while (s->pss_scanLine <= s->pss_scanEnd) {
        i64 y = s->pss_scanLine;
        if (!StrokeStep(s)) { failed = true; break; }
        s->pss_scanLine++;
        if ((y & POLY_SUB_MASK) == 0 && s->pss_lo <= s->pss_hi &&
            StrokeWriteRow(k, (i32)((y >> POLY_SUB_SHIFT) - 1))) {
            failed = true;
            break;
        }
        StrokeAccumulate(s, clip, y);
    }
    if (!failed && s->pss_lo <= s->pss_hi && StrokeWriteRow(k, (i32)(s->pss_scanEnd >> POLY_SUB_SHIFT)))
        failed = true;
    PolyCellsClear(s);
    StrokeDirty(k);
    StrokeFinish(k);
    return failed ? POLY_FAILED : POLY_DONE;
}

i32 PolyEdgeMaskAA(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target)
{
    PolyScanState *s = PolyScanStateGet();
    Stroke k = { s, style, target, clip, target->pt_soft, POLY_SUB_SHIFT, s->pss_box, nullptr, nullptr };
    switch (pass) {
    case POLY_PASS_SETUP: {
        std::memset(s->pss_cells, 0, (size_t)s->pss_cellsCount);
        PolyPendingReset(s);
        i32 r = StrokeSetup(k);
        if (r == POLY_DONE && s->pss_box.top == s->pss_box.bottom) r = POLY_NOTHING;
        if (r != POLY_DONE) StrokeFinish(k);
        return r;
    }
    case POLY_PASS_ROW: {
        if (s->pss_scanLine > s->pss_scanEnd) return POLY_DONE;
        do {
            i64 y = s->pss_scanLine;
            if (!StrokeStep(s)) { StrokeFinish(k); return POLY_FAILED; }
            s->pss_scanLine++;
            StrokeAccumulate(s, clip, y);
        } while (s->pss_scanLine <= s->pss_scanEnd && (s->pss_scanLine & POLY_SUB_MASK) != 0);
        if (s->pss_lo <= s->pss_hi) {
            i32 p0 = (i32)(s->pss_lo >> POLY_SUB_SHIFT);
            PolyMaskCoverageSpan(k.soft, (i32)s->pss_lo, (i32)s->pss_hi, s->pss_cells + (p0 - s->pss_cellsBase));
        }
        PolyCellsClear(s);
        return POLY_DONE;
    }
    case POLY_PASS_FREE:
        StrokeFinish(k);
        return POLY_DONE;
    default:
        return POLY_DONE;
    }
}

// ==== the edge pass ===========================================================

i32 PolyEdge(const PolyRect *clip, const PolyStyle *style, int supersample, int pass, PolyTarget *target)
{
    if (style->ps_nibShape == 0 || style->ps_edgeOpacity == 0) return POLY_DONE;
    PolyScanState *s = PolyScanStateGet();
    if (pass == POLY_PASS_ALL || pass == POLY_PASS_SETUP) {
        const PolyPen *pen = style->ps_pen;
        if (!pen || pen->pp_rows < 1 || !pen->pp_table) return POLY_FAILED;   // the nib maker reported
        i64 reach = std::max(pen->pp_halfWidth, 0);
        for (i32 i = 0; i < pen->pp_rows; i++)
            reach = std::max<i64>(reach, std::max(pen->pp_table[i].pr_left, pen->pp_table[i].pr_right));
        PolySolidRowFor(s, target, reach + 1, 1);
        s->pss_penRows = pen->pp_rows;
        s->pss_penHalfWidth = std::max(pen->pp_halfWidth, 0);
        s->pss_pen = pen->pp_table;
        s->pss_penUniform = !tlsPlainSweep;
        for (i32 i = 1; i < pen->pp_rows && s->pss_penUniform; i++)
            s->pss_penUniform = pen->pp_table[i].pr_left == pen->pp_table[0].pr_left &&
                                pen->pp_table[i].pr_right == pen->pp_table[0].pr_right;
        // The pen hangs pp_rows - 1 rows below the path: lift the path by half.
        s->pss_penShift = pen->pp_rows / 2;
        PolyMoveVertices(s, 0, -s->pss_penShift);
    }
    i32 r;
    if (!supersample) r = PolyEdgeThick(clip, style, pass, target);
    else if (target->pt_soft && target->pt_soft->sm_active) r = PolyEdgeMaskAA(clip, style, pass, target);
    else if (pass == POLY_PASS_ALL) r = PolyEdgeAA(clip, style, target);
    else r = POLY_DONE;
    if (pass == POLY_PASS_ALL) PolyMoveVertices(s, 0, s->pss_penShift);
    return r;
}

// ==== segment clipping ========================================================

static int OutCode(i64 x, i64 y, const PolyRect *r)
{
    int c = 0;
    if (x < r->left) c = 1;
    else if (x > r->right) c = 2;
    if (y < r->top) c |= 4;
    else if (y > r->bottom) c |= 8;
    return c;
}

int ClipLine(i32 *x0, i32 *y0, i32 *x1, i32 *y1, const PolyRect *rect)
{
    // 64-bit: the products of coordinate differences overflow 32 bits.
    i64 ax = *x0, ay = *y0, bx = *x1, by = *y1;
    int ca = OutCode(ax, ay, rect), cb = OutCode(bx, by, rect);
    while (ca | cb) {
        if (ca & cb) return 0;
        bool first = ca != 0;
        int c = first ? ca : cb;
        i64 x, y;
        if (c & 1) { x = rect->left;  y = ay + (by - ay) * (x - ax) / (bx - ax); }
        else if (c & 2) { x = rect->right; y = ay + (by - ay) * (x - ax) / (bx - ax); }
        else if (c & 4) { y = rect->top;    x = ax + (bx - ax) * (y - ay) / (by - ay); }
        else { y = rect->bottom; x = ax + (bx - ax) * (y - ay) / (by - ay); }
        if (first) { ax = x; ay = y; ca = OutCode(ax, ay, rect); }
        else { bx = x; by = y; cb = OutCode(bx, by, rect); }
    }
    *x0 = (i32)ax; *y0 = (i32)ay; *x1 = (i32)bx; *y1 = (i32)by;
    return 1;
}
