// objects/render/poly.cpp - polygon set-up, edge tables and the shared scan loop.
//
// PolyRender maps a contour list into a vertex list, and every fill and
// stroke classifies it, keeps a list of local minima and walks edges from
// each minimum down both ways with integer Bresenham terms, so that each
// edge covers an exact run of pixels on every scan line.
#include "objects/render/poly.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "objects/model/objreport.h"
#include "platform/threadexit.h"
#include "shell/mem.h"

// Renders polygons from a scan state and buffer pool that each thread keeps for itself. PolyRender
// has Setup map the contours into one vertex list, then runs the fill and the stroke in the order
// the style asks for. PolyClassify finds and sorts the minima, PolyActivateAbove and
// PolyActivateMinima start two edges at a minimum, PolyUpdateEdges moves them down a line, and the
// sorts and span builders turn them into pixel runs. A set-up pass leaves vertices and buffers in
// the state for later passes, until a free pass or a failure hands them back.
static const char kModule[] = "poly.c";

// Report lines of the allocations.
enum {
    LINE_SOURCE_ROW = 3355, LINE_ACTIVE_TABLE = 3383, LINE_VERTEX_LIST = 3392,
    LINE_MINIMA_LIST = 3402, LINE_COVERAGE_ROW = 3417, LINE_EDGE = 439,
    LINE_EDGE_COPY = 460
};

namespace {
// The buffers of one render, kept by the thread between renders: a scene
// of many small shapes would otherwise allocate and free eight buffers
// (and clear a clip-wide source row) for every shape.
enum { BUF_SOURCE, BUF_ACTIVE, BUF_VERTICES, BUF_CONTOUR_FIRST, BUF_CONTOUR_LAST, BUF_MINIMA, BUF_CELLS,
       BUF_SPANS, BUF_KINDS };
// A block pointer is null while its buffer is lent out to the scan state, but bp_bytes keeps the
// size, so the block needs no size when it returns. This relies on at most one block of a kind
// being out at a time, which Setup ensures by calling FreeBuffers first.
struct BufferPool {
    void *bp_block[BUF_KINDS];
    size_t bp_bytes[BUF_KINDS];
    void Release() {
        for (int k = 0; k < BUF_KINDS; k++) { MemFree(bp_block[k]); bp_block[k] = nullptr; bp_bytes[k] = 0; }
    }
};

// The thread's state; retired edge records and kept buffers are freed
// with the thread.
struct ScanStateHolder {
    PolyScanState st;
    BufferPool pool;
    // Zeroed memory already means no buffers, edges or spares; only the limit of retired edges and
    // the empty dirty box need other values.
    ScanStateHolder() : pool() { std::memset(&st, 0, sizeof st); st.pss_spareMax = 10; st.pss_dirtyEmpty = 1; }
    ~ScanStateHolder() {
        for (i32 i = 0; i < st.pss_spareCount; i++) MemFree(st.pss_spare[i]);
        st.pss_spareCount = 0;
        pool.Release();
    }
};
ScanStateHolder &Scan() { return PerThread<ScanStateHolder>(); }
thread_local int tlsFailAt;   // test seam: the nth allocation from now fails
}

// With nth at 1 the very next real allocation fails, and 0 turns the seam off. The counter belongs
// to the calling thread.
void PolySetAllocFailure(int nth)
{
    tlsFailAt = nth;
    // Retired edge records and kept buffers would hide the allocations.
    PolyScanState *s = &Scan().st;
    for (i32 i = 0; i < s->pss_spareCount; i++) MemFree(s->pss_spare[i]);
    s->pss_spareCount = 0;
    Scan().pool.Release();
}

static bool AllocShouldFail(void)
{
    // Counts down only while armed: from 2, the first call leaves 1 and succeeds, the second
    // reaches 0 and fails, and later calls succeed again because 0 is no longer counted.
    return tlsFailAt > 0 && --tlsFailAt == 0;
}

PolyScanState *PolyScanStateGet(void) { return &Scan().st; }

i64 PolyScanLine(void) { return Scan().st.pss_scanLine; }

// ==== set-up and release ======================================================

// Hands a buffer back to the thread's pool (a smaller one kept there
// makes way for it).
static void PoolPut(int kind, void *p)
{
    BufferPool &pool = Scan().pool;
    if (!p) return;
    // When the slot is already taken, the incoming block is freed and the kept one stays.
    if (pool.bp_block[kind]) {
        MemFree(p);
        return;
    }
    pool.bp_block[kind] = p;
}

static void FreeBuffers(PolyScanState *s)
{
    // Must come first: it reads the active table to retire the edges, and the next line gives that
    // table away.
    PolyEdgeFreeAll(s);
    PoolPut(BUF_ACTIVE, s->pss_active);               s->pss_active = nullptr; s->pss_activeCap = 0;
    PoolPut(BUF_VERTICES, s->pss_vertices);           s->pss_vertices = nullptr; s->pss_vertexCap = 0;
    PoolPut(BUF_MINIMA, s->pss_minima);               s->pss_minima = nullptr; s->pss_minimaCount = 0;
    PoolPut(BUF_CONTOUR_FIRST, s->pss_contourFirst);  s->pss_contourFirst = nullptr;
    PoolPut(BUF_CONTOUR_LAST, s->pss_contourLast);    s->pss_contourLast = nullptr; s->pss_contourCount = 0;
    // pss_cells points past the slack in front of the row, so the slack is subtracted to get back
    // the address that was allocated.
    PoolPut(BUF_CELLS, s->pss_cells ? s->pss_cells - POLY_CELLS_SLACK : nullptr);
    s->pss_cells = nullptr; s->pss_cellsCount = 0;
    PoolPut(BUF_SOURCE, s->pss_src);                  s->pss_src = nullptr; s->pss_srcCount = 0;
    PoolPut(BUF_SPANS, s->pss_spans);                 s->pss_spans = nullptr; s->pss_spanCount = 0;
    s->pss_lastVertex = -1;
    s->pss_shadowMoved = 0;
}

// A buffer of count x size bytes: the pool's when it is large enough,
// else a new one (zeroed); null after reporting at `line`. Every user
// writes a kept buffer before it reads it: the source row over what the
// fill reads, the coverage row cleared by each fill at its start.
static void *AllocOrReport(int kind, size_t count, size_t size, int line)
{
    BufferPool &pool = Scan().pool;
    const size_t bytes = count * size;
    // A larger block is lent as it is and keeps its recorded size: a 400-byte block serves a
    // request for 200 and still counts as 400 next time. It comes back with its old contents,
    // unlike a new one.
    if (pool.bp_block[kind] && pool.bp_bytes[kind] >= bytes) {
        void *p = pool.bp_block[kind];
        pool.bp_block[kind] = nullptr;
        return p;
    }
    if (pool.bp_block[kind]) {
        MemFree(pool.bp_block[kind]);
        pool.bp_block[kind] = nullptr;
    }
    void *p = AllocShouldFail() ? nullptr : MemCalloc(count, size);
    if (!p) { ObjReportSourceError(kModule, line); return nullptr; }
    pool.bp_bytes[kind] = bytes;   // the size of the block the pool gets back
    return p;
}

// Builds the vertex list and the buffers. Returns POLY_DONE, POLY_NOTHING
// (no points) or POLY_FAILED (reported; nothing kept).
static i32 Setup(PolyScanState *s, ContourList contours, const PolyRect *clip, PolyTarget *target)
{
    // Returns whatever an unfinished multi-pass render left behind, so the pool can lend the same
    // blocks again below.
    FreeBuffers(s);
    // The source row covers pixel min(clip left, 0) .. clip right + 1.
    s->pss_srcPixelSize = target->pt_pixelSize ? target->pt_pixelSize : 4;
    s->pss_srcOrigin = std::min(clip->left, 0);
    // Computed in 64 bits because the difference of two 32-bit edges can overflow. A clip of
    // 10..99 gives origin 0 and 101 pixels (0..100); a clip of -5..99 gives origin -5 and 106
    // pixels (-5..100).
    i64 srcCount = (i64)clip->right - s->pss_srcOrigin + 2;
    if (srcCount < 1) srcCount = 1;
    s->pss_src = (u8 *)AllocOrReport(BUF_SOURCE, (size_t)srcCount, s->pss_srcPixelSize, LINE_SOURCE_ROW);
    if (!s->pss_src) return POLY_FAILED;
    s->pss_srcCount = (i32)srcCount;

    i64 contourCount = 0, total = 0;
    for (const ContourEntry *c = contours; c && c->ce_points; c++) {
        if (c->ce_count <= 0) continue;
        contourCount++;
        // Two extra entries per contour leave room for the separator in front of it, so total is
        // an upper bound for the vertices written below.
        total += (i64)c->ce_count + 2;
    }
    if (total == 0) { FreeBuffers(s); return POLY_NOTHING; }
    // The limit keeps total, and the active table's 2 * total + 4 entries, within 32 bits.
    if (total > 0x7FFFFFF) { FreeBuffers(s); ObjReportSourceError(kModule, LINE_VERTEX_LIST); return POLY_FAILED; }

    s->pss_vertexCap = (i32)total;
    // A stroke keeps split copies of finished segments beside the walking
    // edges: at most one per vertex besides two per minimum.
    s->pss_activeCap = 2 * s->pss_vertexCap + 4;
    s->pss_active = (PolyEdgeRec **)AllocOrReport(BUF_ACTIVE, (size_t)s->pss_activeCap, sizeof(PolyEdgeRec *), LINE_ACTIVE_TABLE);
    if (!s->pss_active) { FreeBuffers(s); return POLY_FAILED; }
    s->pss_vertices = (PolyVertex *)AllocOrReport(BUF_VERTICES, (size_t)total, sizeof(PolyVertex), LINE_VERTEX_LIST);
    // Each allocation is tried only if the one before it succeeded, so the single test of
    // pss_contourLast covers all three.
    s->pss_contourFirst = s->pss_vertices ? (i32 *)AllocOrReport(BUF_CONTOUR_FIRST, (size_t)contourCount, sizeof(i32), LINE_VERTEX_LIST) : nullptr;
    s->pss_contourLast = s->pss_contourFirst ? (i32 *)AllocOrReport(BUF_CONTOUR_LAST, (size_t)contourCount, sizeof(i32), LINE_VERTEX_LIST) : nullptr;
    if (!s->pss_contourLast) { FreeBuffers(s); return POLY_FAILED; }
    s->pss_minima = (i32 *)AllocOrReport(BUF_MINIMA, (size_t)total, sizeof(i32), LINE_MINIMA_LIST);
    if (!s->pss_minima) { FreeBuffers(s); return POLY_FAILED; }
    s->pss_cellsBase = clip->left;
    i64 cells = (i64)clip->right - clip->left + 1 + 8;
    if (cells < 8) cells = 8;
    u8 *cellBlock = (u8 *)AllocOrReport(BUF_CELLS, (size_t)cells + 2 * POLY_CELLS_SLACK, 1, LINE_COVERAGE_ROW);
    if (!cellBlock) { FreeBuffers(s); return POLY_FAILED; }
    // The pointer is moved past the front slack, so writes up to POLY_CELLS_SLACK cells before or
    // after the row still land inside the block.
    s->pss_cells = cellBlock + POLY_CELLS_SLACK;
    s->pss_cellsCount = (i32)cells;
    // A span takes two active edges, so half the active table bounds the spans of a scan line.
    s->pss_spans = (PolyScanState::PolySpan *)AllocOrReport(BUF_SPANS, (size_t)s->pss_activeCap / 2 + 2,
                                                            sizeof(PolyScanState::PolySpan), LINE_ACTIVE_TABLE);
    if (!s->pss_spans) { FreeBuffers(s); return POLY_FAILED; }

    i32 n = 0, k = 0;
    for (const ContourEntry *c = contours; c && c->ce_points; c++) {
        if (c->ce_count <= 0) continue;
        if (n > 0) {
            // A separator stands between contours and lies outside every first..last range, so
            // walking and moving vertices skip it. It carries the number of the contour before it.
            PolyVertex &sep = s->pss_vertices[n++];
            sep.pv_x = 0; sep.pv_y = POLY_SEPARATOR_Y; sep.pv_class = POLY_VC_PASS; sep.pv_contour = (u32)k - 1;
        }
        s->pss_contourFirst[k] = n;
        for (i32 i = 0; i < c->ce_count; i++) {
            PolyVertex &v = s->pss_vertices[n++];
            i32 x = c->ce_points[i].x, y = c->ce_points[i].y;
            // The map works on local copies; the caller's points stay unchanged.
            if (target->pt_map) target->pt_map(target->pt_mapCtx, &x, &y);
            v.pv_x = x; v.pv_y = y; v.pv_class = POLY_VC_PASS; v.pv_pad = 0; v.pv_contour = (u32)k;
        }
        s->pss_contourLast[k] = n - 1;
        k++;
    }
    s->pss_contourCount = k;
    s->pss_lastVertex = n - 1;
    s->pss_savedLast = n - 1;
    return POLY_DONE;
}

// ==== PolyRender ==============================================================

i32 PolyRender(ContourList contours, const PolyStyle *style, int supersample,
               PolyRect *clip, int pass, int unionFlag, PolyTarget *target)
{
    // Union and supersample are stored on each call, so every pass of one render has to be given
    // the same values. Setup runs only for a whole render or a set-up pass; the other passes work
    // on the vertices already held.
    PolyScanState *s = PolyScanStateGet();
    s->pss_union = unionFlag ? 1 : 0;
    s->pss_supersample = supersample ? 1 : 0;
    if (pass == POLY_PASS_ALL || pass == POLY_PASS_SETUP) {
        i32 r = Setup(s, contours, clip, target);
        if (r == POLY_FAILED) return POLY_FAILED;
        if (r == POLY_NOTHING) return pass == POLY_PASS_SETUP ? POLY_NOTHING : POLY_DONE;
        // Scales the caller's clip in place, after Setup has sized the source and coverage rows in
        // whole pixels. Later passes skip this, so they must be given the clip already scaled.
        // Adding the mask to right and bottom takes in the last subpixel of the last pixel.
        if (supersample) {
            clip->left *= POLY_SUB_SIZE;
            clip->top *= POLY_SUB_SIZE;
            clip->right = clip->right * POLY_SUB_SIZE + POLY_SUB_MASK;
            clip->bottom = clip->bottom * POLY_SUB_SIZE + POLY_SUB_MASK;
        }
    } else if (!s->pss_vertices) {
        // Without vertices there is nothing to free, which counts as success, and nothing to draw.
        return pass == POLY_PASS_FREE ? POLY_DONE : POLY_NOTHING;
    }
    s->pss_dirtyEmpty = 1;

    const bool fillOn = !style->ps_noFill;
    i32 result = POLY_DONE;
    for (int part = 0; part < 2; part++) {
        // Edge over fill: the fill first; otherwise the edge first.
        bool fillPart = (part == 0) == (style->ps_edgeOverFill != 0);
        i32 r = POLY_DONE;
        if (fillPart) {
            if (fillOn) r = PolyFill(clip, style, supersample, pass, target);
        } else {
            r = PolyEdge(clip, style, supersample, pass, target);
        }
        // Ends the set-up early but keeps the buffers; a free pass or the next set-up returns
        // them.
        if (pass == POLY_PASS_SETUP && r == POLY_NOTHING) return POLY_NOTHING;
        if (r == POLY_FAILED) { result = POLY_FAILED; break; }
    }
    // Only a whole render that did not go into the image is shown here, once, with the box that
    // encloses all it touched.
    if (pass == POLY_PASS_ALL && !target->pt_intoImage && !s->pss_dirtyEmpty && target->pt_sink.sk_show)
        target->pt_sink.sk_show(target->pt_sink.sk_ctx, &s->pss_dirty);
    // After a successful set-up or drawing pass the buffers stay for the next pass; a failure
    // releases them whatever the pass, so later passes find no vertices.
    if (pass == POLY_PASS_ALL || pass == POLY_PASS_FREE || result == POLY_FAILED) FreeBuffers(s);
    return result;
}

// Moves every vertex (not the separators) by (dx, dy).
void PolyMoveVertices(PolyScanState *s, i32 dx, i32 dy)
{
    for (i32 c = 0; c < s->pss_contourCount; c++)
        for (i32 i = s->pss_contourFirst[c]; i <= s->pss_contourLast[c]; i++) {
            s->pss_vertices[i].pv_x += dx;
            s->pss_vertices[i].pv_y += dy;
        }
}

i32 PolyFill(const PolyRect *clip, const PolyStyle *style, int supersample, int pass, PolyTarget *target)
{
    // An invisible fill counts as done, not as nothing, so PolyRender goes on to the edge.
    if (style->ps_fillKind == POLY_FILL_NONE || style->ps_opacity == 0) return POLY_DONE;
    PolyScanState *s = PolyScanStateGet();
    if (pass == POLY_PASS_ALL || pass == POLY_PASS_SETUP) {
        // Clears what a stroke may have left. With stroke mode off, PolyEdgeNextSegment joins
        // segments instead of keeping copies, and one pen row makes PolyEdgeNew ask for the
        // smallest trail.
        s->pss_strokeMode = 0;
        s->pss_penRows = 1;
        s->pss_penHalfWidth = 0;
        s->pss_pen = nullptr;
        s->pss_penUniform = 0;
        // The flag keeps the offset from being added twice. The move comes before PolySolidRowFor
        // because that derives its pixel range from the vertices' x.
        if (target->pt_shadowPass && !s->pss_shadowMoved) {
            PolyMoveVertices(s, target->pt_shadowDx, target->pt_shadowDy);
            s->pss_shadowMoved = 1;
        }
        if (style->ps_fillKind == POLY_FILL_SOLID) PolySolidRowFor(s, target, 0, 0);
    }
    i32 r;
    if (!supersample) r = PolyFillAliased(clip, style, pass, target);
    else if (pass == POLY_PASS_ALL) r = PolyFillCoverage(clip, style, target);
    else r = PolyFillAA(clip, style, pass, target);
    // A whole render moves the vertices back, so that an edge drawn after the fill starts from
    // unshifted points. In the other passes they stay shifted and the flag stays set.
    if (pass == POLY_PASS_ALL && s->pss_shadowMoved) {
        PolyMoveVertices(s, -target->pt_shadowDx, -target->pt_shadowDy);
        s->pss_shadowMoved = 0;
    }
    return r;
}

// Has the sink write the solid colour only into the part of the source row that the shape can
// read. Vertices at x 20..60 with a reach of 5, no supersampling and a row of 0..100 give pixels
// 15..65, so 51 pixels starting at offset 15. Without vertices, or with the shape wholly beside
// the row, nothing is written.
void PolySolidRowFor(PolyScanState *s, PolyTarget *target, i64 reach, int edge)
{
    const PolySpanSink &k = target->pt_sink;
    if (!k.sk_solidRow) return;
    i64 lo = INT64_MAX, hi = INT64_MIN;
    for (i32 c = 0; c < s->pss_contourCount; c++)
        for (i32 i = s->pss_contourFirst[c]; i <= s->pss_contourLast[c]; i++) {
            lo = std::min<i64>(lo, s->pss_vertices[i].pv_x);
            hi = std::max<i64>(hi, s->pss_vertices[i].pv_x);
        }
    if (lo > hi) return;
    // Every run of an edge lies between its segment's ends, and a pen
    // reaches `reach` units beside them: nothing reads outside this range.
    const int shift = s->pss_supersample ? POLY_SUB_SHIFT : 0;
    const i64 first = s->pss_srcOrigin, last = (i64)s->pss_srcOrigin + s->pss_srcCount - 1;
    const i64 p0 = std::max((lo - reach) >> shift, first), p1 = std::min((hi + reach) >> shift, last);
    if (p0 > p1) return;
    k.sk_solidRow(k.sk_ctx, s->pss_src + (size_t)(p0 - first) * s->pss_srcPixelSize, (i32)p0, (i32)(p1 - p0 + 1), edge);
}

// ==== classification and walking =============================================

i32 PolyNextVertex(const PolyScanState *s, i32 v)
{
    // Contours are closed: the last vertex is followed by the first of the same contour, never by
    // a separator.
    u32 c = s->pss_vertices[v].pv_contour;
    return v == s->pss_contourLast[c] ? s->pss_contourFirst[c] : v + 1;
}

i32 PolyPrevVertex(const PolyScanState *s, i32 v)
{
    u32 c = s->pss_vertices[v].pv_contour;
    return v == s->pss_contourFirst[c] ? s->pss_contourLast[c] : v - 1;
}

// Up means towards smaller y, and level counts as up on both sides, so a flat top or bottom yields
// one turning point. A square with y values 0, 0, 10, 10 classifies as pass, minimum, maximum,
// pass. A wholly level contour has no minimum and therefore starts no edge. The first entry of the
// list must be a real vertex, since it seeds the box.
void PolyClassify(PolyScanState *s)
{
    PolyVertex *vx = s->pss_vertices;
    s->pss_minimaCount = 0;
    s->pss_nextMinimum = 0;
    s->pss_box.left = s->pss_box.right = vx[0].pv_x;
    s->pss_box.top = s->pss_box.bottom = vx[0].pv_y;
    for (i32 c = 0; c < s->pss_contourCount; c++) {
        i32 first = s->pss_contourFirst[c], last = s->pss_contourLast[c];
        for (i32 i = first; i <= last; i++) {
            PolyVertex &v = vx[i];
            v.pv_contour = (u32)c;
            i32 prev = i == first ? last : i - 1;
            i32 next = i == last ? first : i + 1;
            bool inUp = v.pv_y <= vx[prev].pv_y;
            bool outUp = vx[next].pv_y <= v.pv_y;
            if (inUp == outUp) {
                v.pv_class = POLY_VC_PASS;
            } else if (!inUp) {
                v.pv_class = POLY_VC_MAXIMUM;
                s->pss_box.bottom = std::max(s->pss_box.bottom, v.pv_y);
            } else {
                v.pv_class = POLY_VC_MINIMUM;
                s->pss_box.top = std::min(s->pss_box.top, v.pv_y);
                s->pss_minima[s->pss_minimaCount++] = i;
            }
            s->pss_box.left = std::min(s->pss_box.left, v.pv_x);
            s->pss_box.right = std::max(s->pss_box.right, v.pv_x);
        }
        if (c + 1 < s->pss_contourCount) vx[last + 1].pv_contour = (u32)c;
    }
    PolySortMinima(s);
}

// Top to bottom order is required: the activation functions look only at the next minimum and stop
// at the first one too far down. The order among equal y is unspecified.
void PolySortMinima(PolyScanState *s)
{
    const PolyVertex *vx = s->pss_vertices;
    std::sort(s->pss_minima, s->pss_minima + s->pss_minimaCount,
              [vx](i32 a, i32 b) { return vx[a].pv_y < vx[b].pv_y; });
}

static inline u32 EdgeContour(const PolyScanState *s, const PolyEdgeRec *e)
{
    return s->pss_vertices[e->pe_segEnd < (u32)s->pss_vertexCap ? e->pe_segEnd : 0].pv_contour;
}

// Insertion sorts: the table is nearly in order from one scan line to the next.
void PolySortActive(PolyScanState *s)
{
    PolyEdgeRec **a = s->pss_active;
    i32 n = s->pss_activeCount;
    // Sorting by contour first keeps the edges of one contour next to each other, so the pairs
    // PolyUnionSpans takes belong together. Both variants leave edges with equal keys in their
    // order.
    if (s->pss_union) {
        for (i32 i = 1; i < n; i++) {
            PolyEdgeRec *e = a[i];
            u32 ce = EdgeContour(s, e);
            i32 j = i - 1;
            while (j >= 0) {
                u32 cj = EdgeContour(s, a[j]);
                if (cj < ce || (cj == ce && a[j]->pe_runLeft <= e->pe_runLeft)) break;
                a[j + 1] = a[j];
                j--;
            }
            a[j + 1] = e;
        }
    } else {
        for (i32 i = 1; i < n; i++) {
            PolyEdgeRec *e = a[i];
            i32 j = i - 1;
            while (j >= 0 && a[j]->pe_runLeft > e->pe_runLeft) { a[j + 1] = a[j]; j--; }
            a[j + 1] = e;
        }
    }
}

void PolySortSwept(PolyScanState *s)
{
    PolyEdgeRec **a = s->pss_active;
    for (i32 i = 1; i < s->pss_activeCount; i++) {
        PolyEdgeRec *e = a[i];
        i32 j = i - 1;
        while (j >= 0 && a[j]->pe_sweptLeft > e->pe_sweptLeft) { a[j + 1] = a[j]; j--; }
        a[j + 1] = e;
    }
}

// ==== edge records ============================================================

PolyEdgeRec *PolyEdgeNew(PolyScanState *s)
{
    // The trail needs one entry per pen row. Spares with a shorter trail are freed as they are
    // met, so records left from a thin pen give way to larger ones when the pen grows.
    i32 ring = std::max(s->pss_penRows, 1);
    PolyEdgeRec *e = nullptr;
    while (s->pss_spareCount > 0 && !e) {
        PolyEdgeRec *c = s->pss_spare[--s->pss_spareCount];
        if (c->pe_trailCap >= ring) e = c;
        else MemFree(c);
    }
    i32 cap = e ? e->pe_trailCap : ring;
    if (!e) {
        e = AllocShouldFail() ? nullptr
                              : (PolyEdgeRec *)MemAlloc(sizeof(PolyEdgeRec) + (size_t)ring * sizeof(PolyTrail));
        if (!e) { ObjReportSourceError(kModule, LINE_EDGE); return nullptr; }
    }
    // Clears the record but not the trail behind it in the same block; pe_trailCount at 0 marks
    // the trail as empty. The capacity was saved beforehand because this wipes it.
    std::memset(e, 0, sizeof *e);
    e->pe_trailCap = cap;
    e->pe_trail = (PolyTrail *)(e + 1);
    return e;
}

static void EdgeRelease(PolyScanState *s, PolyEdgeRec *e)
{
    if (s->pss_spareCount < s->pss_spareMax && s->pss_spareCount < (i32)PV_COUNTOF(s->pss_spare))
        s->pss_spare[s->pss_spareCount++] = e;
    else
        MemFree(e);
}

// Takes ownership of the record even on failure, when it is released here, so the caller must not
// touch it after a 0.
static int EdgeAppend(PolyScanState *s, PolyEdgeRec *e)
{
    if (s->pss_activeCount >= s->pss_activeCap) {   // cannot happen with the table's bound
        EdgeRelease(s, e);
        ObjReportSourceError(kModule, LINE_EDGE_COPY);
        return 0;
    }
    s->pss_active[s->pss_activeCount++] = e;
    return 1;
}

void PolyEdgeRemove(PolyScanState *s, i32 index)
{
    EdgeRelease(s, s->pss_active[index]);
    // Closes the gap by shifting instead of moving the last edge in, which keeps the table nearly
    // sorted for the insertion sorts.
    for (i32 i = index + 1; i < s->pss_activeCount; i++) s->pss_active[i - 1] = s->pss_active[i];
    s->pss_activeCount--;
}

void PolyEdgeFreeAll(PolyScanState *s)
{
    for (i32 i = 0; i < s->pss_activeCount; i++) EdgeRelease(s, s->pss_active[i]);
    s->pss_activeCount = 0;
}

// ==== Bresenham ===============================================================

void PolyEdgeSetup(PolyEdgeRec *e, const PolyVertex *from, const PolyVertex *to)
{
    i64 dx = (i64)from->pv_x - to->pv_x, dy = (i64)from->pv_y - to->pv_y;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    e->pe_x = from->pv_x;
    if (dx <= dy) {
        e->pe_yMajor = 1;
        e->pe_steps = dy;
        e->pe_xStep = from->pv_x <= to->pv_x ? 1 : -1;
        e->pe_runDir = 1;
        e->pe_straight = 2 * dx;
        e->pe_diagonal = 2 * (dx - dy);
        e->pe_decision = 2 * dx - dy;
    } else {
        e->pe_yMajor = 0;
        e->pe_steps = dx;
        e->pe_runDir = from->pv_x <= to->pv_x ? 1 : -1;
        e->pe_xStep = 1;
        e->pe_straight = 2 * dy;
        e->pe_diagonal = 2 * (dy - dx);
        e->pe_decision = 2 * dy - dx;
        e->pe_quot = dy > 0 ? (2 * dx) / (2 * dy) : 0;
        e->pe_rem = dy > 0 ? (2 * dx) % (2 * dy) : 0;
    }
    e->pe_sweptLeft = e->pe_sweptRight = 0;
    e->pe_trailCount = 0;
    e->pe_trailWrite = 0;
    e->pe_stepsAfterEnd = 0;
}

// floor(a / b) for b > 0.
static inline __int128 FloorDiv(__int128 a, __int128 b)
{
    // C++ division rounds towards zero, so a negative inexact quotient is one too high: -7 / 2
    // gives -3 and becomes -4.
    __int128 q = a / b;
    if ((a % b) != 0 && a < 0) q--;
    return q;
}

// Advances an edge by rows scan lines without output, in constant time for
// long advances (a polygon reaching far above the clip).
void PolyEdgeAdvance(PolyEdgeRec *e, i64 rows)
{
    if (rows <= 0) return;
    // Steps singly for short advances, when the segment could end within the rows, and for a level
    // x-major edge, whose zero pe_straight would be the divisor below.
    if (rows < 64 || e->pe_steps < rows || (!e->pe_yMajor && e->pe_straight == 0)) {
        for (i64 i = 0; i < rows && e->pe_steps >= 0; i++) PolyEdgeStep(e);
        return;
    }
    // 128 bits, because twice a 32-bit span times a row count can exceed 64 bits.
    __int128 n = rows;
    if (e->pe_yMajor) {
        // Decision after n steps lies in (2dx - 2dy, 2dx]; m steps moved x.
        __int128 twoDx = e->pe_straight, twoDy = e->pe_straight - e->pe_diagonal;
        // t is the decision before the last of the n steps, had x never moved. With dx 30, dy 100,
        // decision -40 and n 64, t is 3740 and m is 19, so x moves 19 and the decision becomes -40
        // + 3840 - 3800 = 0.
        __int128 t = (__int128)e->pe_decision + twoDx * (n - 1);
        __int128 m = -FloorDiv(-t, twoDy);   // ceil(t / 2dy)
        e->pe_decision = (i64)((__int128)e->pe_decision + twoDx * n - twoDy * m);
        e->pe_x += (i64)m * e->pe_xStep;
        e->pe_steps -= rows;
        e->pe_runLeft = e->pe_runRight = (i32)e->pe_x;
    } else {
        // The n-th diagonal step ends the n-th scan line: t x-steps in all.
        __int128 twoDy = e->pe_straight, twoDx = e->pe_straight - e->pe_diagonal;
        // With dx 100, dy 70, decision 40 and n 64, t is 12560 / 140 rounded down to 89, plus 2,
        // so 91 pixels are passed and the decision becomes 40 + 12740 - 12800 = -20.
        __int128 t = FloorDiv(twoDx * (n - 1) - e->pe_decision, twoDy) + 2;
        e->pe_decision = (i64)((__int128)e->pe_decision + twoDy * t - twoDx * n);
        e->pe_steps -= (i64)t;
        e->pe_x += e->pe_runDir > 0 ? (i64)t : -(i64)t;
        // On an x-major edge pe_x is already one pixel beyond the finished line, so the last pixel
        // of the run lies one step back.
        e->pe_runLeft = e->pe_runRight = (i32)(e->pe_runDir > 0 ? e->pe_x - 1 : e->pe_x + 1);
    }
}

// Moves an edge onto the segment after its current one and steps it once.
static void EnterNextSegment(PolyScanState *s, PolyEdgeRec *e)
{
    u32 start = e->pe_segEnd;
    u32 end = (u32)(e->pe_direction == 0 ? PolyNextVertex(s, (i32)start) : PolyPrevVertex(s, (i32)start));
    e->pe_segStart = start;
    e->pe_segEnd = end;
    PolyEdgeSetup(e, &s->pss_vertices[start], &s->pss_vertices[end]);
    PolyEdgeStep(e);
}

int PolyEdgeSplit(PolyScanState *s, PolyEdgeRec *e)
{
    PolyEdgeRec *c = PolyEdgeNew(s);
    if (!c) return 0;
    PolyTrail *ring = c->pe_trail;
    i32 cap = c->pe_trailCap;
    // The copy takes over everything, including the trail pointer, so its own trail and capacity
    // are put back at once; otherwise both records would write into one trail.
    std::memcpy(c, e, sizeof *c);
    c->pe_trail = ring;
    c->pe_trailCap = cap;
    // Both rings run modulo the pen's rows, which neither capacity is below.
    std::memcpy(ring, e->pe_trail, (size_t)std::max(s->pss_penRows, 1) * sizeof(PolyTrail));
    c->pe_steps = POLY_STEPS_COPY;
    c->pe_stepsAfterEnd = 0;
    if (!EdgeAppend(s, c)) return 0;
    EnterNextSegment(s, e);
    return 1;
}

int PolyEdgeNextSegment(PolyScanState *s, PolyEdgeRec *e)
{
    if (s->pss_strokeMode) return PolyEdgeSplit(s, e);
    // In a fill one record carries the whole boundary, so the runs of both segments on this line
    // are merged: 10..12 followed by 12..15 becomes 10..15.
    i32 l = e->pe_runLeft, r = e->pe_runRight;
    EnterNextSegment(s, e);
    e->pe_runLeft = std::min(e->pe_runLeft, l);
    e->pe_runRight = std::max(e->pe_runRight, r);
    return 1;
}

int PolyEdgeContinue(PolyScanState *s, PolyEdgeRec *e)
{
    i32 guard = s->pss_vertexCap + 1;
    // Several segments may end on one scan line, so this goes on until one reaches further down or
    // a turning point is met. At a maximum pe_steps stays negative, which lets PolyUpdateEdges
    // remove the edge on the next line. The guard bounds the loop by the vertex count.
    while (e->pe_steps < 0 && s->pss_vertices[e->pe_segEnd].pv_class == POLY_VC_PASS && guard-- > 0)
        if (!PolyEdgeNextSegment(s, e)) return 0;
    return 1;
}

// The caller sets pe_segEnd to the minimum and chooses the direction; entering the next segment
// then makes that minimum the start.
int PolyEdgeStart(PolyScanState *s, PolyEdgeRec *e)
{
    EnterNextSegment(s, e);
    return PolyEdgeContinue(s, e);
}

int PolyActivateMinima(PolyScanState *s)
{
    // Most scan lines start no edge.
    if (s->pss_nextMinimum >= s->pss_minimaCount ||
        s->pss_vertices[s->pss_minima[s->pss_nextMinimum]].pv_y != s->pss_scanLine)
        return 1;
    // Several minima can share a line, and each starts one edge along the contour and one against
    // it. The test is for equality, so a minimum above the first scan line would block all later
    // ones; PolyActivateAbove has to consume those first.
    while (s->pss_nextMinimum < s->pss_minimaCount) {
        i32 m = s->pss_minima[s->pss_nextMinimum];
        if (s->pss_vertices[m].pv_y != s->pss_scanLine) break;
        s->pss_nextMinimum++;
        for (u32 dir = 0; dir < 2; dir++) {
            PolyEdgeRec *e = PolyEdgeNew(s);
            if (!e) return 0;
            e->pe_direction = dir;
            e->pe_segEnd = (u32)m;
            if (!EdgeAppend(s, e)) return 0;
            if (!PolyEdgeStart(s, e)) return 0;
        }
    }
    return 1;
}

// Starts the edges that already cross the line top. From each minimum above it, both sides are
// followed along pass vertices to the segment that reaches top.
int PolyActivateAbove(PolyScanState *s, i64 top)
{
    const PolyVertex *vx = s->pss_vertices;
    while (s->pss_nextMinimum < s->pss_minimaCount) {
        i32 m = s->pss_minima[s->pss_nextMinimum];
        if (vx[m].pv_y >= top) break;
        s->pss_nextMinimum++;
        for (u32 dir = 0; dir < 2; dir++) {
            i32 v = m;
            i32 w = dir == 0 ? PolyNextVertex(s, v) : PolyPrevVertex(s, v);
            i32 guard = s->pss_vertexCap + 1;
            while (vx[w].pv_class == POLY_VC_PASS && vx[w].pv_y < top && guard-- > 0) {
                v = w;
                w = dir == 0 ? PolyNextVertex(s, v) : PolyPrevVertex(s, v);
            }
            // This side turns back before top, so it never enters the drawn area and needs no
            // edge.
            if (vx[w].pv_y < top) continue;
            PolyEdgeRec *e = PolyEdgeNew(s);
            if (!e) return 0;
            e->pe_direction = dir;
            e->pe_segStart = (u32)v;
            e->pe_segEnd = (u32)w;
            PolyEdgeSetup(e, &vx[v], &vx[w]);
            PolyEdgeStep(e);
            PolyEdgeAdvance(e, top - vx[v].pv_y - 1);
            if (!EdgeAppend(s, e)) return 0;
        }
    }
    return 1;
}

int PolyUpdateEdges(PolyScanState *s)
{
    for (i32 i = 0; i < s->pss_activeCount;) {
        PolyEdgeRec *e = s->pss_active[i];
        // A finished edge is removed one line late, so its last run could still be drawn. The
        // index stays, since the next edge has moved into this place.
        if (e->pe_steps < 0) { PolyEdgeRemove(s, i); continue; }
        PolyEdgeStep(e);
        if (e->pe_steps < 0 && !PolyEdgeContinue(s, e)) return 0;
        i++;
    }
    return 1;
}

// ==== helpers of the fills ====================================================

void PolyDirtyGrow(PolyScanState *s, const PolyRect *r)
{
    // Bounds are inclusive; an inverted rectangle is empty and leaves the box unchanged.
    if (r->left > r->right || r->top > r->bottom) return;
    if (s->pss_dirtyEmpty) { s->pss_dirty = *r; s->pss_dirtyEmpty = 0; return; }
    s->pss_dirty.left = std::min(s->pss_dirty.left, r->left);
    s->pss_dirty.top = std::min(s->pss_dirty.top, r->top);
    s->pss_dirty.right = std::max(s->pss_dirty.right, r->right);
    s->pss_dirty.bottom = std::max(s->pss_dirty.bottom, r->bottom);
}

// A gradient row that cannot be built shows as opaque mid grey.
void PolyGreyRow(PolyScanState *s)
{
    u32 ps = s->pss_srcPixelSize;
    for (i32 i = 0; i < s->pss_srcCount; i++) {
        u8 *p = s->pss_src + (size_t)i * ps;
        for (u32 b = 0; b + 1 < ps; b++) p[b] = 0x77;
        // The last byte of a pixel is its opacity, the bytes before it are colour.
        p[ps - 1] = 0xFF;
    }
}

// ==== spans of one scan line ==================================================

i32 PolyEvenOddSpans(PolyScanState *s, i64 left, i64 right)
{
    i32 n = 0;
    // The last pixel already covered, so that no pixel falls into two spans. Pairs running 10..22
    // and 22..31 give 10..22 and 23..31. Starting at left - 1 also clips the first span to the
    // left bound.
    i64 last = left - 1;
    for (i32 i = 0; i + 1 < s->pss_activeCount; i += 2) {
        const PolyEdgeRec *a = s->pss_active[i], *b = s->pss_active[i + 1];
        // Valid only on a table sorted by pe_runLeft, where all later pairs start even further
        // right.
        if (a->pe_runLeft > right) break;
        // A flat left edge can run beyond the right one, so its end counts too.
        i64 end = std::max({ (i64)a->pe_runRight, (i64)b->pe_runLeft, (i64)b->pe_runRight });
        if (end <= last) continue;          // wholly left of the clip or of the last span
        i64 start = std::max((i64)a->pe_runLeft, last + 1);
        if (end > right) end = right;
        if (start > end) continue;
        s->pss_spans[n].x0 = (i32)start;
        s->pss_spans[n].x1 = (i32)end;
        n++;
        last = end;
        if (last >= right) break;
    }
    return s->pss_spanCount = n;
}

// Makes one span per pair, and spans of different contours may overlap. It cannot stop at the
// right bound as the even-odd version does, because the next contour may start further left again.
i32 PolyUnionSpans(PolyScanState *s, i64 left, i64 right)
{
    i32 n = 0;
    for (i32 i = 0; i + 1 < s->pss_activeCount; i += 2) {
        const PolyEdgeRec *a = s->pss_active[i], *b = s->pss_active[i + 1];
        i64 start = std::min(a->pe_runLeft, b->pe_runLeft);
        i64 end = std::max(a->pe_runRight, b->pe_runRight);
        if (start < left) start = left;
        if (end > right) end = right;
        if (start > end) continue;
        s->pss_spans[n].x0 = (i32)start;
        s->pss_spans[n].x1 = (i32)end;
        n++;
    }
    return s->pss_spanCount = n;
}

// ==== source rows =============================================================

static void RowKept(PolyTarget *, const PolyStyle *, i32, const PolyRect *, const PolyRect *, int) {}

static void RowBitmap(PolyTarget *t, const PolyStyle *st, i32 y, const PolyRect *clip, const PolyRect *, int)
{
    PolyBitmapFillRow(y, clip, st, t);
}

static void RowGradient(PolyTarget *t, const PolyStyle *, i32 y, const PolyRect *, const PolyRect *box, int edge)
{
    PolyScanState *s = PolyScanStateGet();
    const PolySpanSink &k = t->pt_sink;
    // A missing callback and one that returns 0 are treated alike: the whole row becomes grey and
    // the render goes on.
    if (!k.sk_gradientRow || !k.sk_gradientRow(k.sk_ctx, y, s->pss_src, s->pss_srcOrigin, s->pss_srcCount, box, edge))
        PolyGreyRow(s);
}

PolyRowSourceFn PolyPickRowSource(u32 kind, int edge)
{
    if (kind == POLY_FILL_BITMAP) return RowBitmap;
    // For an edge, every kind left except none and solid takes the gradient row; a fill does so
    // only for kinds PolyIsGradient accepts, and anything else keeps the row as it stands.
    if (edge ? kind != POLY_FILL_NONE && kind != POLY_FILL_SOLID : PolyIsGradient(kind)) return RowGradient;
    return RowKept;   // solid rows are made once per render
}
