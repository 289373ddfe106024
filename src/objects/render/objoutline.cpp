// objects/render/objoutline.cpp - node paths of rectangles, ovals and curves, the XOR
// Bezier and oval previews and the outline view.
#include "objects/render/objxor.h"
#include <cstring>
#include "objects/render/objcurve.h"
#include "objects/render/objdisp.h"
#include "objects/model/objreport.h"
#include "shell/mem.h"

// Turns rectangles, ovals and curves into Bezier nodes and draws them as XOR outlines.
// ObjDisplayOutline builds the nodes for the object's kind, moves them through its transform and
// passes neighbouring pairs to ObjXorBezier, which maps them to the window, flattens and draws
// them. ObjXorOval works from a polygon contour instead. The node builders return a block the
// caller must free, or null when memory ran out. While NodeKeepSelection is nonzero, copied curves
// keep their picked and banded flags.
i32 NodeKeepSelection;
void (*XorLineTestHook)(i32 x0, i32 y0, i32 x1, i32 y1);

static const char SourceName[] = "objnodes";

// The line argument only identifies the calling place in the out-of-memory report, so callers just
// pass the null on.
static ObjNode *NodesNew(i32 count, int line)
{
    ObjNode *n = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)count);
    if (!n)
        ObjReportSourceError(SourceName, line);
    return n;
}

static ObjNode Node(i32 x, i32 y, i32 ix, i32 iy, i32 ox, i32 oy, u32 flags)
{
    return { x, y, ix, iy, ox, oy, flags };
}

ObjNode *RectToNodes(const i32 box[4], i32 *count)
{
    ObjNode *n = NodesNew(4, 514);
    if (!n)
        return nullptr;
    // Both handles of a corner lie on the corner itself, so each side takes the straight-line
    // branch of ObjXorBezier.
    const u32 f = NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS | NODE_LINE_IN | NODE_LINE_OUT;
    const i32 x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    n[0] = Node(x1, y1, x1, y1, x1, y1, f);
    n[1] = Node(x1, y0, x1, y0, x1, y0, f);
    n[2] = Node(x0, y0, x0, y0, x0, y0, f);
    n[3] = Node(x0, y1, x0, y1, x0, y1, f);
    *count = 4;
    return n;
}

ObjNode *OvalToNodes(const i32 box[4], i32 *count)
{
    ObjNode *n = NodesNew(4, 450);
    if (!n)
        return nullptr;
    // The sums and differences are taken in 64 bits because two large coordinates could overflow
    // an i32.
    const i32 cx = (i32)(((i64)box[0] + box[2]) / 2), cy = (i32)(((i64)box[1] + box[3]) / 2);
    const i32 rx = (i32)(((i64)box[2] - box[0]) / 2), ry = (i32)(((i64)box[3] - box[1]) / 2);
    // Handles at about 0.55 of the radius make four Bezier arcs look like an ellipse. Box 0, 0,
    // 200, 100 gives centre 100, 50, radii 100 and 50, and handle lengths 55 and 27.
    const i32 kx = (i32)((double)rx * 0.55), ky = (i32)((double)ry * 0.55);
    n[0] = Node(cx, cy + ry, cx - kx, cy + ry, cx + kx, cy + ry, 0);
    n[1] = Node(cx + rx, cy, cx + rx, cy + ky, cx + rx, cy - ky, 0);
    n[2] = Node(cx, cy - ry, cx + kx, cy - ry, cx - kx, cy - ry, 0);
    n[3] = Node(cx - rx, cy, cx - rx, cy - ky, cx - rx, cy + ky, 0);
    *count = 4;
    return n;
}

ObjNode *NodeCopyCurve(const ObjPath *path, i32 *count)
{
    const i32 c = path && path->op_nodes ? path->op_count : 0;
    // An empty path still allocates one node, so null means only that memory ran out; the count is
    // then 0.
    ObjNode *n = NodesNew(c > 0 ? c : 1, 421);
    if (!n)
        return nullptr;
    if (c > 0)
        std::memcpy(n, path->op_nodes, sizeof(ObjNode) * (size_t)c);
    if (!NodeKeepSelection)
        for (i32 i = 0; i < c; i++)
            n[i].on_flags &= ~(u32)(NODE_PICKED | NODE_BANDED);
    *count = c;
    return n;
}

// ==== XOR previews ==============================================================

void ObjXorBezier(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 style,
                  int convert, VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    // With both handles on their end points the curve is a straight line, and one XorLine replaces
    // the flattening.
    if (x1 == x0 && y1 == y0 && x2 == x3 && y2 == y3) {
        if (convert) {
            ObjToWindow(&x0, &y0, &v);
            ObjToWindow(&x3, &y3, &v);
        }
        XorLine(x0, y0, x3, y3, style, vi);
        return;
    }
    // With convert 0 the points are taken as window pixels already.
    if (convert) {
        ObjToWindow(&x0, &y0, &v);
        ObjToWindow(&x1, &y1, &v);
        ObjToWindow(&x2, &y2, &v);
        ObjToWindow(&x3, &y3, &v);
    }
    ObjPointQ q[258];
    i32 n = 0;
    ObjBezierFlatten(x0, x1, x2, x3, y0, y1, y2, y3, 1, q, &n);
    // One entry more than q, leaving room for the point repeated below.
    PolyPoint p[259];
    // The shift drops two fraction bits of the flattened points, so 43 becomes pixel 10.
    for (i32 i = 0; i < n; i++)
        p[i] = { (i32)(q[i].x >> 2), (i32)(q[i].y >> 2) };
    // A curve that shrinks to one point is doubled, giving the polyline a segment to draw.
    if (n == 1)
        p[n++] = p[0];
    XorPolyline(p, n, vi);
}

int ObjXorOval(const i32 box[4], VirtualImage *vi)
{
    ContourEntry e;
    if (!ObjOvalToPolygon(box, &e))
        return 0;
    ObjView v;
    ObjViewOf(vi, &v);
    // The points are mapped to window pixels in place; the contour belongs to this function, which
    // frees it after drawing.
    PolyPoint *p = (PolyPoint *)e.ce_points;
    for (i32 i = 0; i < e.ce_count; i++)
        ObjToWindow(&p[i].x, &p[i].y, &v);
    for (i32 i = 0; i + 1 < e.ce_count; i++)
        XorLine(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, -1, vi);
    MemFree(p);
    return 1;
}

// ==== outline view ==============================================================

int ObjDisplayOutline(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    i32 count = 0;
    ObjNode *n;
    switch (o->or_kind) {
    case OBJ_RECT: n = RectToNodes(ObjBoxGeometry(o), &count); break;
    case OBJ_OVAL: n = OvalToNodes(ObjBoxGeometry(o), &count); break;
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: n = NodeCopyCurve(ObjPathOf(o), &count); break;
    // Other kinds have no outline here, which counts as success rather than failure.
    default: return 1;
    }
    if (!n)
        return 0;
    double s = 0, c = 1;
    AngleSinCos(t->ot_angle, &s, &c);
    for (i32 i = 0; i < count; i++) {
        // The handles go through the same transform as their node, otherwise a rotated or moved
        // curve would lose its shape.
        XformApply(t, &n[i].on_x, &n[i].on_y, s, c);
        XformApply(t, &n[i].on_inX, &n[i].on_inY, s, c);
        XformApply(t, &n[i].on_outX, &n[i].on_outY, s, c);
    }
    auto segment = [&](const ObjNode &a, const ObjNode &b) {
        ObjXorBezier(a.on_x, a.on_y, a.on_outX, a.on_outY, b.on_inX, b.on_inY, b.on_x, b.on_y, -1, 1, vi);
    };
    for (i32 i = 0; i + 1 < count; i++)
        segment(n[i], n[i + 1]);
    // The last node joins the first except on an open path; a single node has no segment to close.
    if (count >= 2 && o->or_kind != OBJ_OPEN_PATH)
        segment(n[count - 1], n[0]);
    MemFree(n);
    return 1;
}
