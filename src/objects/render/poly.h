// objects/render/poly.h - polygon scan converter: edge tables, fills and outline strokes.
//
// Turns an object's flattened outline (a ContourList in object space) into
// pixel spans, aliased or with 4 x 4 supersampled coverage, and strokes
// outlines with the edge nib. It keeps three things apart:
//   cells  - per-pixel coverage counts of one pixel row (the coverage row),
//            accumulated sub-scan-line by sub-scan-line;
//   spans  - [x0, x1] ranges of one row (runs of covered cells when
//            antialiased), with the cells under them, handed
//            out through a PolySpanSink;
//   blend  - what the sink does with a span (lay it into display rows, the
//            image, a coverage mask...). Nothing here blends.
//
// Usage:
//   1. Fill a PolyTarget: the object-to-device mapping, the pixel size of
//      source rows, whether the target is the image, and a PolySpanSink
//      whose writers are picked once by the caller (each fill then picks
//      the one writer it needs before its row loop).
//   2. Fill a PolyStyle from the object's attributes (fill kind, opacity,
//      nib pen table at the device scale, softness, order flags).
//   3. Call PolyRender(contours, style, supersample, clip, 0, union, target)
//      for a complete render. The clip rectangle is inclusive, in device
//      pixels; while supersampling it is rewritten in place to sub-pixels,
//      so save and restore it around the call.
//   4. Soft-edge masks are rendered row by row: set target->pt_soft with
//      its sm_active flag, call pass 1 (set-up; the fills set the mask and
//      drawn rectangles), then pass 2 once per mask row with sm_row pointing
//      at the row to fill (or null to step without output), then pass 3 to
//      free everything. PolyScanLine() says where the scan stands.
//   5. Results: 0 failed (already reported), 1 done, 2 nothing to draw.
//
// All working state is per thread (PolyScanStateGet): two threads may
// render at once. Device coordinates are 32-bit; every quantity that
// grows with them (Bresenham terms, step counts, extents widened by the
// pen) is 64-bit, so huge coordinates at deep zoom do not overflow.
#pragma once
#include "platform/pvbase.h"

// ---- the 4 x 4 sub-pixel grid ------------------------------------------------
enum {
    POLY_SUB_SHIFT = 2,                             // sub-pixels per pixel, log2
    POLY_SUB_SIZE  = 1 << POLY_SUB_SHIFT,           // 4 sub-pixels a side
    POLY_SUB_MASK  = POLY_SUB_SIZE - 1,
    POLY_COVER_FULL = POLY_SUB_SIZE * POLY_SUB_SIZE // 16: every sub-pixel in
};

// Bytes of the coverage row's block before its first cell and after its
// last: the cells are written in aligned 16-byte blocks.
enum { POLY_CELLS_SLACK = 16 };

// Result codes of the passes.
enum { POLY_FAILED = 0, POLY_DONE = 1, POLY_NOTHING = 2 };

// Passes of PolyRender and the fills.
enum { POLY_PASS_ALL = 0, POLY_PASS_SETUP = 1, POLY_PASS_ROW = 2, POLY_PASS_FREE = 3 };

// Fill kinds of the attributes.
enum { POLY_FILL_NONE = 0, POLY_FILL_SOLID = 1, POLY_FILL_BITMAP = 6 };
inline bool PolyIsGradient(u32 kind) { return kind == 2 || kind == 3 || kind == 5 || kind == 7; }

// Vertex classes.
enum { POLY_VC_MINIMUM = 0, POLY_VC_MAXIMUM = 1, POLY_VC_PASS = 2 };

// y of a separator vertex between two contours.
enum : i32 { POLY_SEPARATOR_Y = 0x7FFFFFFF };

struct PolyPoint { i32 x, y; };

// One contour: count points; closed shapes repeat their first point at the
// end. A ContourList is an array of these ended by an entry whose pointer
// is null. Entries with no points (count <= 0) are skipped.
struct ContourEntry {
    i32 ce_count;
    const PolyPoint *ce_points;
};
typedef const ContourEntry *ContourList;

typedef PvRect PolyRect;   // inclusive

struct PolyVertex {
    i32 pv_x;           // device x (sub-pixels when supersampling)
    i32 pv_y;           // device y; POLY_SEPARATOR_Y between contours
    u16 pv_class;       // POLY_VC_*
    u16 pv_pad;
    u32 pv_contour;     // contour number from 0 (32-bit: any count of contours)
};

struct PolyTrail { i32 tr_left, tr_right; };

// One active edge. Walks its contour from a local minimum downwards, one
// Bresenham segment at a time; on each scan line it covers the run
// [pe_runLeft, pe_runRight]. The stroke fields keep the runs of the last
// pen-height scan lines (the trail ring).
struct PolyEdgeRec {
    i32 pe_runLeft, pe_runRight;
    i64 pe_steps;           // steps left on the segment; < 0 exhausted; POLY_STEPS_COPY for a split copy
    u32 pe_yMajor;          // 1: height >= width
    i64 pe_x;               // current Bresenham x
    i32 pe_runDir;          // x-major: +1 to the right (or vertical), -1 left; y-major +1
    i32 pe_xStep;           // y-major: x change of a diagonal step; x-major +1
    i64 pe_straight;        // 2 x minor extent
    i64 pe_diagonal;        // 2 x (minor - major)
    i64 pe_decision;
    i64 pe_quot, pe_rem;    // x-major: 2 x major extent = quot x pe_straight + rem (0 <= rem < straight)
    u32 pe_direction;       // 0 forward (next vertex), 1 backward
    u32 pe_segStart, pe_segEnd;   // vertex indices of the current segment
    i64 pe_sweptLeft, pe_sweptRight;  // pen extent on the current scan line
    i32 pe_trailCount;      // filled ring entries
    i32 pe_trailWrite;      // next ring entry to overwrite
    i32 pe_stepsAfterEnd;   // scan lines since the last segment ended
    i32 pe_trailCap;        // ring capacity (entries)
    PolyTrail *pe_trail;    // allocated with the record
};
enum : i64 { POLY_STEPS_COPY = -2 };

// Pen table of the edge nib at the device scale (sub-pixels while
// supersampling): pp_rows rows from the top, each reaching pr_left pixels
// left and pr_right pixels right of the centre column.
struct PolyPenRow { i32 pr_left, pr_right; };
struct PolyPen {
    i32 pp_rows;
    i32 pp_halfWidth;
    const PolyPenRow *pp_table;
};

// What the scan converter needs of an object's attributes.
struct PolyStyle {
    u8 ps_edgeOverFill;     // 1: fill first, edge over it
    u8 ps_noFill;           // no fill (open paths)
    u8 ps_blend;            // the fill must be blended, not copied
    u8 ps_fillKind;         // POLY_FILL_*, gradients 2, 3, 5, 7
    u8 ps_opacity;          // fill opacity 0..255
    u8 ps_nibShape;         // 0: no edge
    u8 ps_edgeFillKind;
    u8 ps_edgeOpacity;
    i32 ps_softness;        // non-zero: the fill pass renders a soft-edge mask
    i32 ps_edgeSoftness;    // likewise for the edge
    u32 ps_mergeWord;       // masking and merge mode of a bitmap fill
    const PolyPen *ps_pen;  // required when ps_nibShape is not 0
};

// The soft-edge mask the fills render into instead of compositing.
struct PolySoftMask {
    u8 sm_active;           // fills write the mask row
    i32 sm_radius;          // pixels
    PolyRect sm_maskRect;   // drawn box grown by twice the radius, clipped (pixels)
    PolyRect sm_drawnRect;  // the polygon's box clipped (pixels)
    PolyRect sm_unclipped;  // the polygon's box (pixels)
    u8 *sm_row;             // current mask row, indexed by x - sm_maskRect.left; null: no output
};

// Prepared bitmap-fill pixels: rows bp_rect.top..bottom, each
// (right - left + 1) pixels of the source pixel size, row y at
// (y - top) x stride.
struct PolyBitmapPixels {
    u8 *bp_pixels;          // null: none prepared
    PolyRect bp_rect;
    i32 bp_stride;
    u8 bp_shadowColour[4];  // colour bytes laid over the pixels in the shadow pass
};

// Span writers and row sources. Writers return 0, or non-zero after they
// reported a failure (the fill then halts). src points at the source
// pixel of the span's first pixel. Coverage writers take sub-pixel x and
// the cells of pixels (sx0 >> 2) .. (sx1 >> 2); flag writers the flag
// bytes of pixels x0 .. x1 (0 = leave the pixel).
typedef int (*PolySpanFn)(void *ctx, u8 *src, i32 x0, i32 x1, i32 y);
typedef int (*PolyFlagSpanFn)(void *ctx, u8 *src, i32 x0, i32 x1, i32 y, const u8 *flags);
typedef int (*PolyCoverSpanFn)(void *ctx, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells);
// A coverage writer of solid fills (one colour over the whole source row)
// that also takes the span's full run: pixels f0..f1 are covered on every
// sub-scan-line of the row, and their cells may be left unset (0). f0 >
// f1: the span has no such run, and every cell is set.
typedef int (*PolyFullCoverSpanFn)(void *ctx, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells, i32 f0, i32 f1);
// Row sources fill pixels origin .. origin + count - 1 of a source row.
// solidRow: the fill colour (edge 0) or edge colour (edge 1) with its
// opacity. gradientRow: the gradient of row y over the pixel box; returns
// 0 when it cannot be built (the row is then drawn opaque grey).
typedef void (*PolySolidRowFn)(void *ctx, u8 *row, i32 origin, i32 count, int edge);
typedef int (*PolyGradientRowFn)(void *ctx, i32 y, u8 *row, i32 origin, i32 count,
                                 const PolyRect *box, int edge);
typedef void (*PolyShowFn)(void *ctx, const PolyRect *dirty);

struct PolySpanSink {
    void *sk_ctx;
    PolySpanFn sk_copySpan;             // opaque aliased spans
    PolySpanFn sk_maskSpan;             // blended aliased spans
    PolySpanFn sk_compositeSpan;        // aliased bitmap spans (merge mode and opacity)
    PolyFlagSpanFn sk_flagCompositeSpan;// union fill, bitmap kind
    PolyFlagSpanFn sk_flagMaskSpan;     // union fill, other kinds
    PolyCoverSpanFn sk_antialiasSpan;   // supersampled bitmap fills
    PolyCoverSpanFn sk_coverageSpan;    // supersampled solid and gradient fills, strokes
    PolySolidRowFn sk_solidRow;
    PolyGradientRowFn sk_gradientRow;
    PolyShowFn sk_show;                 // show the dirty rectangle of a display render
    PolyFullCoverSpanFn sk_fullCoverageSpan;   // optional: solid even-odd fills with full runs
};

// Maps an object point to a device point in place (sub-pixels while
// supersampling; the y flip is the mapping's business).
typedef void (*PolyMapFn)(void *ctx, i32 *x, i32 *y);

// Where and how a render draws (the window's part of a render).
struct PolyTarget {
    PolyMapFn pt_map;
    void *pt_mapCtx;
    u8 pt_intoImage;        // rendering into the image (no display rows to show)
    u8 pt_shadowPass;       // fills move the polygon by the shadow offset
    i32 pt_shadowDx, pt_shadowDy;   // device offset of the shadow
    u32 pt_pixelSize;       // bytes per source pixel: 4, or 5 for CMYK into the image
    PolySpanSink pt_sink;
    PolySoftMask *pt_soft;  // soft-edge mask, or null
    PolyBitmapPixels pt_bitmap;
};

// The scan converter's per-thread state.
struct PolyScanState {
    PolyVertex *pss_vertices;
    i32 pss_lastVertex;         // index of the last vertex
    i32 pss_vertexCap;
    i32 *pss_minima;            // indices of class-0 vertices, by ascending y
    i32 pss_minimaCount;
    i32 pss_nextMinimum;
    i32 *pss_contourFirst;      // first and last vertex of each contour
    i32 *pss_contourLast;
    i32 pss_contourCount;
    PolyEdgeRec **pss_active;   // active edge table
    i32 pss_activeCount;
    i32 pss_activeCap;
    i64 pss_scanLine;           // current scan line
    i64 pss_scanEnd;            // last scan line of the running fill or stroke
    PolyRect pss_box;           // polygon box (clipped as each fill requires)
    u8 *pss_cells;              // coverage row (flag row of the aliased union fill), with
                                // POLY_CELLS_SLACK bytes of its block before and after it
    i32 pss_cellsBase;          // pixel x of pss_cells[0]
    i32 pss_cellsCount;
    u8 *pss_src;                // source row
    i32 pss_srcOrigin;          // pixel x of source pixel 0
    i32 pss_srcCount;           // pixels
    u32 pss_srcPixelSize;
    u8 pss_union;               // fill contours one by one and add their coverage
    u8 pss_strokeMode;          // finished segments are copied (stroke)
    u8 pss_supersample;
    i32 pss_penRows;
    i32 pss_penHalfWidth;
    const PolyPenRow *pss_pen;
    u8 pss_penUniform;          // every pen row reaches as far as row 0 (rectangular nibs)
    i32 pss_penShift;           // the vertices are lifted by this for a stroke
    i32 pss_softRadius;
    PolyRect pss_dirty;         // union of what was drawn to the display
    u8 pss_dirtyEmpty;
    i64 pss_lo, pss_hi;         // pending sub-pixel range of the coverage row
    i32 pss_fullLo, pss_fullHi; // the row being written has full runs (pixels covered on
                                // every sub-scan-line) from lo to hi (lo > hi: none)
    i32 pss_savedLast;          // last vertex before a stroke repeated one
    u8 pss_shadowMoved;         // the vertices carry the shadow offset
    struct PolySpan { i32 x0, x1; } *pss_spans;   // spans of the current scan line
    i32 pss_spanCount;
    i32 pss_spareMax;           // retired edge records kept for reuse (preset 10)
    i32 pss_spareCount;
    PolyEdgeRec *pss_spare[16];
};

// The calling thread's scan state.
PolyScanState *PolyScanStateGet(void);

// Test seam: makes the calling thread's nth allocation of the scan
// converter from now fail (0: none fails). The thread keeps a render's
// buffers for the next one; this releases them, so that every allocation
// of the next render happens and can be made to fail.
void PolySetAllocFailure(int nth);
// Test seam: on, the calling thread's strokes sweep every pen, rectangular
// ones too, row by row of the pen (the window ends are not trusted).
void PolySetPlainSweep(int on);

// ---- entries -------------------------------------------------------------
i32 PolyRender(ContourList contours, const PolyStyle *style, int supersample,
               PolyRect *clip, int pass, int unionFlag, PolyTarget *target);
i32 PolyFill(const PolyRect *clip, const PolyStyle *style, int supersample, int pass,
             PolyTarget *target);
i32 PolyEdge(const PolyRect *clip, const PolyStyle *style, int supersample, int pass,
             PolyTarget *target);
i64 PolyScanLine(void);

// Fills (run on the thread's vertex list).
i32 PolyFillAliased(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target);
i32 PolyFillCoverage(const PolyRect *clip, const PolyStyle *style, PolyTarget *target);
i32 PolyFillAA(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target);
void PolyBitmapFillRow(i32 y, const PolyRect *rect, const PolyStyle *style, PolyTarget *target);

// Strokes.
i32 PolyEdgeThick(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target);
i32 PolyEdgeAA(const PolyRect *clip, const PolyStyle *style, PolyTarget *target);
i32 PolyEdgeMaskAA(const PolyRect *clip, const PolyStyle *style, int pass, PolyTarget *target);

// Writes the cells of pixels (sx0 >> 2) .. (sx1 >> 2) into the soft-edge
// mask row: 255 at full coverage, else coverage x 16.
void PolyMaskCoverageSpan(PolySoftMask *soft, i32 sx0, i32 sx1, const u8 *cells);

// Segment clipping (Cohen-Sutherland): returns 1 with the segment clipped
// in place, 0 when no part of it lies inside the rectangle.
int ClipLine(i32 *x0, i32 *y0, i32 *x1, i32 *y1, const PolyRect *rect);

// ---- edge operations shared by the fills and strokes ---------------------
void PolyClassify(PolyScanState *s);
i32  PolyNextVertex(const PolyScanState *s, i32 v);
i32  PolyPrevVertex(const PolyScanState *s, i32 v);
PolyEdgeRec *PolyEdgeNew(PolyScanState *s);
void PolyEdgeSetup(PolyEdgeRec *e, const PolyVertex *from, const PolyVertex *to);
// Steps an edge onto the next scan line (the fills' and strokes' inner loop).
inline void PolyEdgeStep(PolyEdgeRec *e)
{
    if (e->pe_steps < 0) return;
    if (e->pe_yMajor) {
        // One step down; the decision's sign picks the diagonal step, which
        // is taken without a branch (it changes from scan line to scan line).
        e->pe_runLeft = e->pe_runRight = (i32)e->pe_x;
        e->pe_steps--;
        const i64 diagonal = -(i64)(e->pe_decision > 0);
        e->pe_decision += e->pe_straight + (diagonal & (e->pe_diagonal - e->pe_straight));
        e->pe_x += diagonal & e->pe_xStep;
        return;
    }
    // x-major: the straight steps of this scan line in one go. After a
    // scan line's steps the decision is r + straight - 2 x major for the r
    // (0 < r <= straight) it had before the diagonal step, and then the
    // count floor(-decision / straight) + 1 is quot, or quot - 1 when r >
    // rem: no divide. Any other decision (the first scan line, after a
    // long advance) divides.
    i64 k = 0;
    if (e->pe_decision <= 0 && e->pe_steps >= 1) {
        const i64 r = e->pe_decision - e->pe_diagonal;
        if (r > 0 && r <= e->pe_straight) k = e->pe_quot - (r > e->pe_rem);
        else k = e->pe_straight > 0 ? (-e->pe_decision) / e->pe_straight + 1 : e->pe_steps;
        if (k > e->pe_steps) k = e->pe_steps;
        e->pe_steps -= k;
        e->pe_decision += k * e->pe_straight;
    }
    e->pe_steps--;
    e->pe_decision += e->pe_diagonal;
    if (e->pe_runDir > 0) {
        e->pe_runLeft = (i32)e->pe_x;
        e->pe_runRight = (i32)(e->pe_x + k);
        e->pe_x = e->pe_x + k + 1;
    } else {
        e->pe_runRight = (i32)e->pe_x;
        e->pe_runLeft = (i32)(e->pe_x - k);
        e->pe_x = e->pe_x - k - 1;
    }
}
// Moves a used-up edge on past pass-through vertices (a fill joins the
// runs; a stroke leaves a finished copy); 0 after a failure.
int  PolyEdgeContinue(PolyScanState *s, PolyEdgeRec *e);
void PolyEdgeAdvance(PolyEdgeRec *e, i64 rows);
int  PolyEdgeStart(PolyScanState *s, PolyEdgeRec *e);
int  PolyEdgeNextSegment(PolyScanState *s, PolyEdgeRec *e);
int  PolyEdgeSplit(PolyScanState *s, PolyEdgeRec *e);
void PolyEdgeSweep(PolyScanState *s, PolyEdgeRec *e);
int  PolyActivateMinima(PolyScanState *s);
int  PolyActivateAbove(PolyScanState *s, i64 top);
int  PolyUpdateEdges(PolyScanState *s);
void PolyEdgeRemove(PolyScanState *s, i32 index);
void PolyEdgeFreeAll(PolyScanState *s);
void PolySortMinima(PolyScanState *s);
void PolySortActive(PolyScanState *s);
void PolySortSwept(PolyScanState *s);
void PolyDirtyGrow(PolyScanState *s, const PolyRect *r);
void PolyGreyRow(PolyScanState *s);
// Makes the source row of pixel row y (bitmap row, gradient row or the
// solid row kept from set-up); picked once per fill or stroke.
typedef void (*PolyRowSourceFn)(PolyTarget *target, const PolyStyle *style, i32 y, const PolyRect *clip,
                                const PolyRect *box, int edge);
PolyRowSourceFn PolyPickRowSource(u32 kind, int edge);
void PolyMoveVertices(PolyScanState *s, i32 dx, i32 dy);
// Fills the solid source row (fill colour: edge 0, edge colour: edge 1)
// over the pixels the current vertices widened by `reach` device units
// can reach, not over the whole clip.
void PolySolidRowFor(PolyScanState *s, PolyTarget *target, i64 reach, int edge);
i32 PolyVertexCount(const PolyScanState *s);   // vertices without separators
bool PolyBoxOutside(const PolyRect *box, const PolyRect *clip);
PolyRect PolyClipBox(const PolyRect *box, const PolyRect *clip);
// Cells of the coverage row (sub-pixel spans inside the clip).
void PolyPendingReset(PolyScanState *s);
void PolyCellsAdd(PolyScanState *s, i64 sx0, i64 sx1, int cap);
void PolyCellsClear(PolyScanState *s);
// Hands the pending cells of pixel row y to a coverage writer, one span per
// run of covered cells; returns the writer's failure.
int PolyEmitCells(PolyScanState *s, PolyCoverSpanFn fn, void *ctx, i32 y);
// The soft-edge rectangles of a box in device units (>> shift = pixels).
void PolySoftRects(PolySoftMask *soft, const PolyRect *box, const PolyRect *clip, int shift);
// Even-odd spans of the sorted active edges on one scan line, disjoint and
// clamped into [left, right]: into pss_spans, count returned.
i32 PolyEvenOddSpans(PolyScanState *s, i64 left, i64 right);
// Union spans: per pair of one contour, the smaller run left to the larger
// run right, clamped (they may overlap).
i32 PolyUnionSpans(PolyScanState *s, i64 left, i64 right);
