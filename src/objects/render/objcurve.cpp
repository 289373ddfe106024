// objects/render/objcurve.cpp - Bezier subdivision, path, oval and rectangle polygons,
// and the nib span tables.
#include "objects/render/objcurve.h"
#include <cstdlib>
#include <cstring>
#include "objects/model/objreport.h"
#include "shell/mem.h"

i32 ObjCurveQuality = 6;

// One counter for the whole recursion instead of a parameter. Every exit from Subdivide must undo
// its own increment, or the sibling halves would stop too early.
static thread_local int tlsDepth;   // recursion depth of the running subdivision
static thread_local int tlsShift;   // 4: quarter units out, 6: whole units

// Clamps the shared quality in place, which matters because Subdivide reads the variable directly.
// There is no lower clamp: at 1 or less a curve becomes just its end points.
static i32 Quality(void)
{
    if (ObjCurveQuality > OBJ_CURVE_QUALITY_MAX)
        ObjCurveQuality = OBJ_CURVE_QUALITY_MAX;
    return ObjCurveQuality;
}

// Quality q gives at most 2^(q-1) - 1 midpoints plus two end points. For 9 that is 255 + 2 = 257,
// within 258; for 6 it is 31 + 2 = 33, within 34. Lower qualities use the 34 as well. A higher
// maximum quality would need a new case here, since the point list is not bounds-checked.
i32 ObjSegmentScratchPoints(void)
{
    switch (Quality()) {
    case 9: return 258;
    case 8: return 130;
    case 7: return 66;
    default: return 34;
    }
}

void ObjPointListAdd(i64 x, i64 y, ObjPointQ *pts, i32 *count)
{
    // Only the last point is compared, so a closed outline keeps its repeated first point.
    if (*count > 0 && pts[*count - 1].x == x && pts[*count - 1].y == y)
        return;
    pts[*count].x = x;
    pts[*count].y = y;
    (*count)++;
}

// The shift rounds down for negative sums too, so -3 and 0 give -2, where a division would give
// -1.
static i64 Mid(i64 a, i64 b) { return (a + b) >> 1; }
static i64 Abs64(i64 v) { return v < 0 ? -v : v; }

// One level of the subdivision on points in 1/64 units.
static void Subdivide(i64 x0, i64 y0, i64 x1, i64 y1, i64 x2, i64 y2, i64 x3, i64 y3,
                      ObjPointQ *pts, i32 *count)
{
    // The check precedes any output, so a call at the limit adds nothing. At quality 6, levels 1
    // to 5 each add a midpoint.
    if (++tlsDepth >= ObjCurveQuality) {
        tlsDepth--;
        return;
    }
    // Three rounds of midpoints split the cubic in two: the left half is p0, p01, p012, m and the
    // right half m, p123, p23, p3, where m lies on the curve.
    i64 x01 = Mid(x0, x1), y01 = Mid(y0, y1);
    i64 x12 = Mid(x1, x2), y12 = Mid(y1, y2);
    i64 x23 = Mid(x2, x3), y23 = Mid(y2, y3);
    i64 x012 = Mid(x01, x12), y012 = Mid(y01, y12);
    i64 x123 = Mid(x12, x23), y123 = Mid(y12, y23);
    i64 mx = Mid(x012, x123), my = Mid(y012, y123);
    // A half is split further only if its ends are at least 4/64, a sixteenth of a unit, apart in
    // x or y. Left half, midpoint, right half is the order that keeps the points in sequence along
    // the curve.
    if (Abs64(x0 - mx) >= 4 || Abs64(y0 - my) >= 4)
        Subdivide(x0, y0, x01, y01, x012, y012, mx, my, pts, count);
    ObjPointListAdd(mx >> tlsShift, my >> tlsShift, pts, count);
    if (Abs64(x3 - mx) >= 4 || Abs64(y3 - my) >= 4)
        Subdivide(mx, my, x123, y123, x23, y23, x3, y3, pts, count);
    tlsDepth--;
}

// Note the argument order: four x values, then four y values. Points are appended at *count, so
// the caller sets it to 0 for a fresh list and provides ObjSegmentScratchPoints() entries for a
// segment.
void ObjBezierFlatten(i64 x0, i64 x1, i64 x2, i64 x3, i64 y0, i64 y1, i64 y2, i64 y3,
                      int quarter, ObjPointQ *pts, i32 *count)
{
    // Called for its clamp, so that the depth limit matches the size the scratch buffer was
    // reserved for.
    Quality();
    // Coordinates carry 6 fraction bits: dropping 4 leaves quarter units, dropping 6 whole units.
    // A coordinate of 10 becomes 640, and 640 >> 4 is 40 quarters, which agrees with the end
    // points scaled by k = 4.
    tlsShift = quarter ? 4 : 6;
    const i64 k = quarter ? 4 : 1;
    ObjPointListAdd(x0 * k, y0 * k, pts, count);
    tlsDepth = 0;
    Subdivide(x0 * 64, y0 * 64, x1 * 64, y1 * 64, x2 * 64, y2 * 64, x3 * 64, y3 * 64, pts, count);
    ObjPointListAdd(x3 * k, y3 * k, pts, count);
}

int ObjPointArrayAdd(ObjPointArray *a, i32 x, i32 y)
{
    if (a->pa_count > 0 && a->pa_points[a->pa_count - 1].x == x && a->pa_points[a->pa_count - 1].y == y)
        return 1;
    // Grows while one entry is still spare: at capacity 34 the growth to 68 happens when 33 points
    // are held. An empty array with a null pointer also starts here.
    if (!a->pa_points || a->pa_count + 1 >= a->pa_capacity) {
        i32 capacity = a->pa_capacity + OBJ_POINT_ARRAY_STEP;
        PolyPoint *n = (PolyPoint *)ObjAlloc(sizeof(PolyPoint) * (size_t)capacity);
        if (!n) {
            // The array is freed and reset on failure, so the caller is left with no stale pointer
            // that it could free a second time.
            MemFree(a->pa_points);
            *a = ObjPointArray();
            ObjReportSourceError("objcurv", 351);
            return 0;
        }
        if (a->pa_count)
            std::memcpy(n, a->pa_points, sizeof(PolyPoint) * (size_t)a->pa_count);
        MemFree(a->pa_points);
        a->pa_points = n;
        a->pa_capacity = capacity;
    }
    a->pa_points[a->pa_count++] = { x, y };
    return 1;
}

// Whole units of a quarter-unit value (arithmetic shift).
static i32 Whole(i64 q) { return (i32)(q >> 2); }

// True when the handles facing this segment both sit on their nodes, which makes the curve a plain
// line.
static bool IsStraight(const ObjNode &a, const ObjNode &b)
{
    return a.on_outX == a.on_x && a.on_outY == a.on_y && b.on_inX == b.on_x && b.on_inY == b.on_y;
}

// Appends one segment from p to q, start point included. That start equals the end of the previous
// segment and is dropped by ObjPointArrayAdd, so joints appear once.
static int AddSegment(ObjPointArray *a, ObjPointQ *scratch, const ObjNode &p, const ObjNode &q)
{
    if (IsStraight(p, q))
        return ObjPointArrayAdd(a, p.on_x, p.on_y) && ObjPointArrayAdd(a, q.on_x, q.on_y);
    i32 n = 0;
    // Flattened in quarter units, then rounded down to whole ones. Several quarter points can fall
    // on the same unit, such as 41 and 43 both giving 10, and consecutive ones merge as they are
    // added.
    ObjBezierFlatten(p.on_x, p.on_outX, q.on_inX, q.on_x, p.on_y, p.on_outY, q.on_inY, q.on_y, 1, scratch, &n);
    for (i32 i = 0; i < n; i++)
        if (!ObjPointArrayAdd(a, Whole(scratch[i].x), Whole(scratch[i].y)))
            return 0;
    return 1;
}

int ObjPathToPolygon(const ObjPath *path, ContourEntry *out, int closed)
{
    *out = ContourEntry();
    // Too short a path is a success with an empty contour, so callers must check the count and not
    // just the result.
    if (!path || path->op_count < 2 || !path->op_nodes)
        return 1;
    // One scratch buffer serves all segments, because AddSegment restarts its count at 0 each
    // time.
    ObjPointQ *scratch = (ObjPointQ *)ObjAlloc(sizeof(ObjPointQ) * (size_t)ObjSegmentScratchPoints());
    if (!scratch)
        return 0;
    ObjPointArray a = {};
    a.pa_points = (PolyPoint *)ObjAlloc(sizeof(PolyPoint) * OBJ_POINT_ARRAY_STEP);
    a.pa_capacity = a.pa_points ? OBJ_POINT_ARRAY_STEP : 0;
    bool ok = a.pa_points != nullptr;
    const ObjNode *n = path->op_nodes;
    for (i32 i = 0; ok && i + 1 < path->op_count; i++)
        ok = AddSegment(&a, scratch, n[i], n[i + 1]) != 0;
    // The closing segment runs from the last node's outgoing handle to the first node's incoming
    // one, so it may be curved.
    if (ok && closed)
        ok = AddSegment(&a, scratch, n[path->op_count - 1], n[0]) != 0;
    MemFree(scratch);
    if (!ok) {
        MemFree(a.pa_points);
        return 0;
    }
    // The contour gets a block of exactly the final size, and the growable array with its spare
    // entries is freed.
    PolyPoint *exact = (PolyPoint *)ObjAlloc(sizeof(PolyPoint) * (size_t)a.pa_count);
    if (!exact) {
        MemFree(a.pa_points);
        return 0;
    }
    std::memcpy(exact, a.pa_points, sizeof(PolyPoint) * (size_t)a.pa_count);
    MemFree(a.pa_points);
    out->ce_count = a.pa_count;
    out->ce_points = exact;
    return 1;
}

int ObjOvalToPolygon(const i32 box[4], ContourEntry *out)
{
    *out = ContourEntry();
    // The sums are widened to 64 bits because two large box coordinates could overflow 32 bits
    // before the halving.
    const i32 cx = (i32)(((i64)box[0] + box[2]) / 2), cy = (i32)(((i64)box[1] + box[3]) / 2);
    const i64 rx = ((i64)box[2] - box[0]) / 2, ry = ((i64)box[3] - box[1]) / 2;
    // Handle length of about 0.55 of the radius makes a cubic approximate a quarter ellipse. The
    // box {0, 0, 100, 60} gives centre (50, 30), radii 50 and 30, and handles 27 and 16 after
    // truncation.
    const i64 kx = (i64)((double)rx * 0.55), ky = (i64)((double)ry * 0.55);
    ObjPointQ *q = (ObjPointQ *)ObjAlloc(sizeof(ObjPointQ) * (size_t)ObjSegmentScratchPoints());
    if (!q) {
        ObjReportSourceError("objcurv", 702);
        return 0;
    }
    i32 n = 0;
    // Only one quarter is flattened, relative to the centre, from (rx, 0) to (0, ry); the other
    // three are mirrored from it.
    ObjBezierFlatten(rx, rx, kx, 0, 0, ky, ry, ry, 1, q, &n);
    PolyPoint *p = (PolyPoint *)ObjAlloc(sizeof(PolyPoint) * 4 * ((size_t)n + 1));
    if (!p) {
        MemFree(q);
        ObjReportSourceError("objcurv", 712);
        return 0;
    }
    i32 k = 0;
    // The quarters are read alternately forwards and backwards, so that each starts where the one
    // before ended. The points on the axes appear twice, and the last point equals the first,
    // which closes the polygon.
    for (i32 i = 0; i < n; i++)
        p[k++] = { (i32)(cx + Whole(q[i].x)), (i32)(cy + Whole(q[i].y)) };
    for (i32 i = n - 1; i >= 0; i--)
        p[k++] = { (i32)(cx - Whole(q[i].x)), (i32)(cy + Whole(q[i].y)) };
    for (i32 i = 0; i < n; i++)
        p[k++] = { (i32)(cx - Whole(q[i].x)), (i32)(cy - Whole(q[i].y)) };
    for (i32 i = n - 1; i >= 0; i--)
        p[k++] = { (i32)(cx + Whole(q[i].x)), (i32)(cy - Whole(q[i].y)) };
    MemFree(q);
    out->ce_count = k;
    out->ce_points = p;
    return 1;
}

int ObjRectToPolygon(const i32 box[4], ContourEntry *out)
{
    *out = ContourEntry();
    PolyPoint *p = (PolyPoint *)ObjAlloc(sizeof(PolyPoint) * 5);
    if (!p) {
        ObjReportSourceError("objdisp", 200);
        return 0;
    }
    const i32 l = box[0], t = box[1], r = box[2], b = box[3];
    p[0] = { l, t };
    p[1] = { l, b };
    p[2] = { r, b };
    p[3] = { r, t };
    // The first corner is repeated because users of the contour, such as MakeNibSpans, draw edges
    // only between neighbouring entries.
    p[4] = { l, t };
    out->ce_count = 5;
    out->ce_points = p;
    return 1;
}

// ==== nibs ======================================================================

enum { NIB_SPARE_ROWS = 10 };

static void DeviceNib(const ObjAttributes *a, const ObjView *view, i32 *w, i32 *h)
{
    *w = a->oa_nibWidth;
    *h = a->oa_nibHeight;
    ObjLengthToDevice(w, h, view);
}

PolyPenRow *MakeDot(const ObjAttributes *a, i32 *rows, i32 *halfWidth, const ObjView *view)
{
    i32 w, h;
    DeviceNib(a, view, &w, &h);
    // A nib under 3 device pixels both ways skips the polygon work. It gets a half width of 0 and
    // one or two rows; a height of 0 still gives one row.
    if (w < 3 && h < 3) {
        i32 n = h > 1 ? h : 1;
        PolyPenRow *t = (PolyPenRow *)ObjAlloc(sizeof(PolyPenRow) * ((size_t)n + NIB_SPARE_ROWS));
        if (!t) {
            ObjReportSourceError("makedot", 437);
            return nullptr;
        }
        *rows = n;
        *halfWidth = 0;
        return t;
    }
    return MakeNibSpans(a, rows, halfWidth, view);
}

// Widens the row's extents to include x. The row must start with left above and right below any
// real x, and y - rowOffset must lie in the table, as nothing checks it.
void NibMarkPoint(i32 x, i32 y, i32 rowOffset, PolyPenRow *rows)
{
    PolyPenRow &r = rows[y - rowOffset];
    if (x < r.pr_left)
        r.pr_left = x;
    if (x > r.pr_right)
        r.pr_right = x;
}

void NibLine(i32 x0, i32 y0, i32 x1, i32 y1, i32 rowOffset, PolyPenRow *rows)
{
    if (x0 == x1 && y0 == y1) {
        NibMarkPoint(x0, y0, rowOffset, rows);
        return;
    }
    if (x0 == x1) {
        for (i32 y = y0 < y1 ? y0 : y1, e = y0 < y1 ? y1 : y0; y <= e; y++)
            NibMarkPoint(x0, y, rowOffset, rows);
        return;
    }
    if (y0 == y1) {
        for (i32 x = x0 < x1 ? x0 : x1, e = x0 < x1 ? x1 : x0; x <= e; x++)
            NibMarkPoint(x, y0, rowOffset, rows);
        return;
    }
    // The loops below only move down in y, so the ends are swapped if needed; the x direction is
    // carried by step instead.
    if (y1 < y0) {
        i32 t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    i32 dx = std::abs(x1 - x0), step = x1 > x0 ? 1 : -1, dy = y1 - y0;
    i32 x = x0, y = y0;
    // Steep lines mark one pixel per row, flat ones one per column, so no row between the ends is
    // left without a mark.
    if (dy > dx) {
        i32 e = 2 * dx - dy;
        for (i32 i = 0; i <= dy; i++) {
            NibMarkPoint(x, y, rowOffset, rows);
            if (e > 0) {
                x += step;
                e -= 2 * dy;
            }
            y++;
            e += 2 * dx;
        }
    } else {
        // From (0,0) to (4,2) the error starts at 2*2 - 4 + 1 = 1 and the marks are (0,0), (1,1),
        // (2,1), (3,2), (4,2). The extra 1 makes ties step to the next row early.
        i32 e = 2 * dy - dx + 1;
        for (i32 i = 0; i <= dx; i++) {
            NibMarkPoint(x, y, rowOffset, rows);
            if (e > 0) {
                y++;
                e -= 2 * dx;
            }
            x += step;
            e += 2 * dy;
        }
    }
}

// Builds the nib outline around the origin, rotates it, and records per row how far the outline
// reaches. With no rotation a rectangular 7 x 7 nib gives 7 rows, each with left 3 and right 3,
// and a half width of 3.
PolyPenRow *MakeNibSpans(const ObjAttributes *a, i32 *rows, i32 *halfWidth, const ObjView *view)
{
    i32 w, h;
    DeviceNib(a, view, &w, &h);
    const i32 hx = w >> 1, hy = h >> 1;
    const i32 box[4] = { -hx, -hy, hx, hy };
    ContourEntry poly;
    if (!(a->oa_nibShape == OBJ_NIB_OVAL ? ObjOvalToPolygon(box, &poly) : ObjRectToPolygon(box, &poly)))
        return nullptr;
    PolyPoint *p = (PolyPoint *)poly.ce_points;
    i32 angle = a->oa_nibAngle * 10;
    // The rotation sense is reversed when the view renders into an image.
    if (view && view->ov_map && view->ov_map->om_renderIntoImage)
        angle = -angle;
    double s = 0, c = 1;
    AngleSinCos(angle, &s, &c);
    // The bounds are taken after rotation, since a turned nib can need more rows than its
    // unrotated height.
    i32 minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (i32 i = 0; i < poly.ce_count; i++) {
        RotatePoint(angle, &p[i].x, &p[i].y, s, c);
        minX = p[i].x < minX ? p[i].x : minX;
        maxX = p[i].x > maxX ? p[i].x : maxX;
        minY = p[i].y < minY ? p[i].y : minY;
        maxY = p[i].y > maxY ? p[i].y : maxY;
    }
    const i32 n = maxY - minY + 1;
    // The spare rows lie beyond the count returned in *rows.
    PolyPenRow *t = (PolyPenRow *)ObjAlloc(sizeof(PolyPenRow) * ((size_t)n + NIB_SPARE_ROWS));
    if (!t) {
        MemFree(p);
        return nullptr;
    }
    // Inverted extents, so the first mark in a row replaces both.
    for (i32 i = 0; i < n; i++)
        t[i] = { 100000, -100000 };
    for (i32 i = 0; i + 1 < poly.ce_count; i++)
        NibLine(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, minY, t);
    // Left extents are stored as distances from the centre, so a leftmost x of -3 becomes 3. This
    // has to wait until all edges are drawn, because marking compares signed x values.
    for (i32 i = 0; i < n; i++)
        t[i].pr_left = -t[i].pr_left;
    *rows = n;
    *halfWidth = (maxX - minX + 1) >> 1;
    MemFree(p);
    return t;
}
