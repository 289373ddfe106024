// objects/edit/objnodes.cpp - the node-edit table, node markers, the nodes tool's hit
// test, drag and band, and the write-back of an edited table.
#include "objects/edit/objnodes.h"
#include <cmath>
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/objreport.h"
#include "objects/edit/objundo.h"
#include "objects/render/objxor.h"
#include "shell/config.h"
#include "shell/mem.h"

// Lets a user edit the curve nodes of the one selected object through a working table.
// NodeTableBuild copies the object's paths into the table with their points already transformed,
// and NodeHitTest then picks a node or control point there. During a drag NodeDragFeedback shows
// only a moved copy; NodeDragApply puts the moved node into the table, and NodeWriteBack makes new
// object geometry from it and rebuilds the table. Markers and segments are drawn with XOR, so a
// second identical draw removes the first, and the node flags must match what is on screen.
// Selection, undo checkpoint, snapping and drag state are reached through NodeHost, which has to
// be filled first.
NodeEditPath *NodeEditTable;
i32 NodeEditCount;
// A picked node is found through the current path and index, and PickedNode accepts these only
// while the picked count is exactly 1. Banded nodes are merely counted here and are found again by
// their flag.
i32 NodePickedCount, NodeBandedCount;
i32 NodeCurrentPath, NodeCurrentIndex;
// Set when the press itself snapped the node to another place. NodeDragApply then goes on even if
// the drag's two end points are equal.
i32 NodeSnapMoved;

static const char SourceName[] = "objnodes";

// ==== host defaults =============================================================

static ObjRecord *OwnCurrent;
static i32 OwnSelected;
// Storage behind the default host slots, so the pointers in NodeHost lead somewhere before a host
// installs its own.
static i32 OwnUpdateRect[4], OwnDragMode, OwnDragDelta[2];

static ObjRecord *DefCurrent(void) { return OwnCurrent; }
static i32 DefSelected(void) { return OwnSelected; }
static void DefSetCurrent(ObjRecord *o, i32 n) { OwnCurrent = o; OwnSelected = n; }
// The rectangle is ignored, since the default checkpoint takes no area to limit itself to.
static int DefCheckpoint(const i32 *, VirtualImage *vi) { return ObjUndoCheckpointAll(vi); }
static void DefFrameUpdate(VirtualImage *)
{
    // Asks through the slot instead of reading OwnCurrent, so it still follows the selection if
    // only nh_current was replaced. With no object or an unset box the old update rectangle stays.
    ObjRecord *o = NodeHost.nh_current();
    if (o && o->or_displayBox[0] != OBJ_BOX_UNSET)
        std::memcpy(NodeHost.nh_updateRect, o->or_displayBox, sizeof o->or_displayBox);
}
// Leaves the point alone, which SnapCopy sees as an offset of zero.
static int DefSnap(i32 *, i32 *, VirtualImage *) { return 0; }
static void DefSelectAt(const i32 *, VirtualImage *) {}
static void DefSync(VirtualImage *) {}

NodeHostOps NodeHost;

void NodeHostReset(void)
{
    // The values are positional and must keep the order of the members of NodeHostOps.
    NodeHost = { DefCurrent, DefSelected, DefSetCurrent, DefCheckpoint, DefFrameUpdate, DefSnap,
                 DefSelectAt, DefSync, OwnUpdateRect, &OwnDragMode, OwnDragDelta };
}

namespace {
// Fills the slots during static initialisation of this source file. The order against other source
// files is not fixed, so their static constructors cannot count on NodeHost.
struct HostInit { HostInit() { NodeHostReset(); } } hostInit;
}

// ==== small helpers =============================================================

static bool Closed(const NodeEditPath &e) { return e.np_object->or_kind != OBJ_OPEN_PATH; }
// Clamps before converting, because casting a double outside the i32 range is undefined. Values in
// range are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
static i32 Sat(double v) { return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? (i32)-2147483647 - 1 : (i32)v; }
// A double holds the sum of two i32 values exactly, so an overflow becomes the limit: 2147483647 +
// 1 stays 2147483647.
static i32 Add(i32 a, i32 b) { return Sat((double)a + b); }

// A count of zero still allocates one node, so a null result means failure and not an empty path.
// The failure is reported here; callers only clean up.
static ObjNode *NodesAlloc(i32 count, int line)
{
    ObjNode *n = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)(count > 0 ? count : 1));
    if (!n)
        ObjReportSourceError(SourceName, line);
    return n;
}

static ObjView ViewOf(VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    return v;
}

static bool OutlineView(VirtualImage *vi)
{
    // A missing image or object world counts as normal view.
    return vi && vi->vi_objWorld && vi->vi_objWorld->ow_outlineView;
}


// ==== the table ===================================================================

static void EntryFree(NodeEditPath *e)
{
    MemFree(e->np_geom);
    MemFree(e->np_nodes);
    MemFree(e->np_xform);
    // Returns the slot to the zeroed state and leaves no freed pointer in it.
    std::memset(e, 0, sizeof *e);
}

// With NodeKeepSelection set, the counts and the current path and index outlive the table, so that
// a rebuilt table can go on with the same picked node. Pointers into the old table are dead either
// way.
void NodeTableFree(void)
{
    if (NodeEditTable) {
        for (i32 i = 0; i < NodeEditCount; i++)
            EntryFree(&NodeEditTable[i]);
        MemFree(NodeEditTable);
    }
    NodeEditTable = nullptr;
    NodeEditCount = 0;
    if (!NodeKeepSelection) {
        NodePickedCount = NodeBandedCount = 0;
        NodeCurrentPath = NodeCurrentIndex = 0;
    }
}

// Adds one entry for a plain object, or one per path for a joined object by calling itself on the
// members. The entry is counted only after its last allocation, so a failure part way leaves
// NodeEditCount as it was. Returns 0 for a full table, a kind without nodes or a failed
// allocation.
int NodeTableAddObject(ObjRecord *o, const ObjTransform *t)
{
    if (!NodeEditTable || NodeEditCount >= NODE_TABLE_MAX)
        return 0;
    NodeEditPath *e = &NodeEditTable[NodeEditCount];
    std::memset(e, 0, sizeof *e);
    double s = 0, c = 1;
    // Worked out once here, used for all points below and kept in the entry.
    AngleSinCos(t->ot_angle, &s, &c);
    i32 count = 0;
    switch (o->or_kind) {
    case OBJ_RECT: e->np_geom = RectToNodes(ObjBoxGeometry(o), &count); break;
    case OBJ_OVAL: e->np_geom = OvalToNodes(ObjBoxGeometry(o), &count); break;
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: e->np_geom = NodeCopyCurve(ObjPathOf(o), &count); break;
    case OBJ_JOINED:
        // The joined object takes no entry itself: NodeEditCount has not moved, so the first
        // member reuses the slot cleared above. Members follow in list order, each with its own
        // transform composed with the parent's. A joined object of three simple shapes gives three
        // entries.
        for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next) {
            ObjTransform composed;
            XformCompose(&composed, t, m->or_transform);
            if (!NodeTableAddObject(m, &composed)) {
                // One failed member drops the whole table, because writing back part of a joined
                // object would leave its members out of step. In nested joined objects the outer
                // levels free again, which finds no table and does nothing more to it.
                NodeTableFree();
                return 0;
            }
        }
        return 1;
    default:
        return 0;
    }
    if (!e->np_geom)
        return 0;
    e->np_nodes = NodesAlloc(count, 733);
    if (!e->np_nodes) {
        EntryFree(e);
        return 0;
    }
    // np_geom keeps the points in the object's own coordinates, while np_nodes holds them as
    // placed by the transform. Drawing, hit tests and edits use np_nodes.
    for (i32 i = 0; i < count; i++) {
        ObjNode n = e->np_geom[i];
        XformApply(t, &n.on_x, &n.on_y, s, c);
        XformApply(t, &n.on_inX, &n.on_inY, s, c);
        XformApply(t, &n.on_outX, &n.on_outY, s, c);
        e->np_nodes[i] = n;
    }
    e->np_xform = (ObjTransform *)ObjAlloc(sizeof(ObjTransform));
    if (!e->np_xform) {
        ObjReportSourceError(SourceName, 756);
        EntryFree(e);
        return 0;
    }
    *e->np_xform = *t;
    e->np_cos = c;
    e->np_sin = s;
    e->np_count = count;
    e->np_object = o;
    NodeEditCount++;
    return 1;
}

// A return of 1 does not promise a table: with no object, several objects, a group or a cropped
// object selected there is nothing to edit, and NodeEditTable stays null. Only a failure returns
// 0.
int NodeTableBuild(void)
{
    NodeTableFree();
    ObjRecord *cur = NodeHost.nh_current();
    if (NodeHost.nh_selectedCount() != 1 || !cur || cur->or_kind == OBJ_GROUP || cur->or_kind == OBJ_CROPPED)
        return 1;
    // Allocated at full size at once, so entry pointers stay valid while further entries are
    // added.
    NodeEditTable = (NodeEditPath *)ObjAlloc(sizeof(NodeEditPath) * NODE_TABLE_MAX);
    if (!NodeEditTable) {
        ObjReportSourceError(SourceName, 780);
        return 0;
    }
    NodeEditCount = 0;
    if (!NodeTableAddObject(cur, cur->or_transform)) {
        // No entry stays behind for an object without node paths.
        const i32 keep = NodeKeepSelection;
        NodeKeepSelection = 1;
        NodeTableFree();
        NodeKeepSelection = keep;
        return 0;
    }
    return 1;
}

// Moves a whole node, or one control point with the opposite one adjusted to the node's flags. A
// move by 0, 0 in a control point mode still applies that adjustment, which NodeHitTest uses on a
// press.
void NodeMoveBy(ObjNode *n, i32 mode, i32 dx, i32 dy)
{
    i32 *mx, *my, *ox, *oy;
    switch (mode) {
    case NODE_MODE_NODE:
        n->on_x = Add(n->on_x, dx); n->on_y = Add(n->on_y, dy);
        n->on_inX = Add(n->on_inX, dx); n->on_inY = Add(n->on_inY, dy);
        n->on_outX = Add(n->on_outX, dx); n->on_outY = Add(n->on_outY, dy);
        return;
    case NODE_MODE_IN: mx = &n->on_inX; my = &n->on_inY; ox = &n->on_outX; oy = &n->on_outY; break;
    case NODE_MODE_OUT: mx = &n->on_outX; my = &n->on_outY; ox = &n->on_inX; oy = &n->on_inY; break;
    default: return;
    }
    *mx = Add(*mx, dx);
    *my = Add(*my, dy);
    const double px = n->on_x, py = n->on_y;
    // Without free lengths the opposite control point is the mirror image through the node. With
    // the node at (100, 100), a control point moved to (130, 110) puts the other at (70, 90).
    if (!(n->on_flags & NODE_FREE_LENGTHS)) {
        *ox = Sat(2 * px - *mx);
        *oy = Sat(2 * py - *my);
    } else if (!(n->on_flags & NODE_FREE_DIRECTIONS)) {
        // Lengths are free but the direction is tied: the opposite point keeps its distance lo and
        // is turned to face away from the moved one. With the node at (0, 0), the moved point at
        // (30, 40) and lo = 10, li is 50 and the opposite point lands on (-6, -8). With both flags
        // set it stays where it is.
        const float ax = (float)(px - *mx), ay = (float)(py - *my);
        const float bx = (float)(px - *ox), by = (float)(py - *oy);
        const float li = std::sqrt(ax * ax + ay * ay), lo = std::sqrt(bx * bx + by * by);
        // A control point lying on its node gives no direction and would divide by zero, so the
        // opposite point is left alone.
        if (li == 0)
            return;
        *ox = Sat(px + (double)std::trunc(ax * lo / li));
        *oy = Sat(py + (double)std::trunc(ay * lo / li));
    }
}

// ==== drawing =======================================================================

static void WindowPoint(i32 x, i32 y, const ObjView &v, i32 *wx, i32 *wy)
{
    *wx = x;
    *wy = y;
    ObjToWindow(wx, wy, &v);
}

// XOR marker squares in window pixels: hollow (each side ends where the
// next begins, so no pixel is drawn twice) and solid (one line per row).
static void XorSquare(i32 x, i32 y, i32 r, VirtualImage *vi)
{
    XorLine(x - r, y - r, x + r, y - r, -1, vi);
    XorLine(x + r, y - r, x + r, y + r, -1, vi);
    XorLine(x + r, y + r, x - r, y + r, -1, vi);
    XorLine(x - r, y + r, x - r, y - r, -1, vi);
}

static void XorSolidSquare(i32 x, i32 y, i32 r, VirtualImage *vi)
{
    // A line stops short of its end point, hence the extra 1: a radius of 3 fills 7 rows of 7
    // pixels.
    for (i32 row = y - r; row <= y + r; row++)
        XorLine(x - r, row, x + r + 1, row, -1, vi);
}

static i32 Radius(void) { return ObjectNodeMarkerRadius; }

void NodeDrawMarker(const ObjNode *n, VirtualImage *vi)
{
    const ObjView v = ViewOf(vi);
    i32 x, y;
    WindowPoint(n->on_x, n->on_y, v, &x, &y);
    XorSquare(x, y, Radius(), vi);
}

void NodeDrawStartMarker(const ObjNode *n, VirtualImage *vi)
{
    const ObjView v = ViewOf(vi);
    i32 x, y;
    WindowPoint(n->on_x, n->on_y, v, &x, &y);
    // The first node of a path gets a larger square. DrawBanded adds the same 2, so a banded first
    // node covers the same extent.
    XorSquare(x, y, Radius() + 2, vi);
}

static void DrawBanded(const ObjNode *n, i32 index, VirtualImage *vi)
{
    const ObjView v = ViewOf(vi);
    i32 x, y;
    WindowPoint(n->on_x, n->on_y, v, &x, &y);
    XorSolidSquare(x, y, index == 0 ? Radius() + 2 : Radius(), vi);
}

static void DrawPlain(const ObjNode *n, i32 index, VirtualImage *vi)
{
    if (index == 0)
        NodeDrawStartMarker(n, vi);
    else
        NodeDrawMarker(n, vi);
}

// Draws the solid node square, the two lines to its control points and their hollow squares. To
// remove it, call again with exactly the same coordinates; a moved node must be erased from its
// old copy first.
void NodeDrawPicked(const ObjNode *n, VirtualImage *vi)
{
    const ObjView v = ViewOf(vi);
    i32 x, y;
    WindowPoint(n->on_x, n->on_y, v, &x, &y);
    XorSolidSquare(x, y, 3, vi);
    const i32 ctl[2][2] = { { n->on_inX, n->on_inY }, { n->on_outX, n->on_outY } };
    for (const auto &c : ctl) {
        i32 cx, cy;
        WindowPoint(c[0], c[1], v, &cx, &cy);
        XorLine(x, y, cx, cy, -1, vi);
        XorSquare(cx, cy, Radius(), vi);
    }
}

static void Segment(const ObjNode &a, const ObjNode &b, VirtualImage *vi)
{
    // A segment is shaped by the first node's outgoing and the second node's incoming control
    // point.
    ObjXorBezier(a.on_x, a.on_y, a.on_outX, a.on_outY, b.on_inX, b.on_inY, b.on_x, b.on_y, -1, 1, vi);
}

// Draws the segment that starts at the given node, so a loop over the indexes draws each segment
// once. In a closed path of 4 nodes index 3 leads back to node 0; in an open path the last index
// draws nothing.
void NodeDrawSegment(i32 index, i32 entry, VirtualImage *vi)
{
    if (!NodeEditTable || entry < 0 || entry >= NodeEditCount)
        return;
    const NodeEditPath &e = NodeEditTable[entry];
    if (index < 0 || index >= e.np_count)
        return;
    if (index + 1 < e.np_count)
        Segment(e.np_nodes[index], e.np_nodes[index + 1], vi);
    else if (Closed(e) && e.np_count > 1)
        Segment(e.np_nodes[index], e.np_nodes[0], vi);
}

// Draws the segments on both sides of a node, taking that node from the copy and its neighbours
// from the table. A drag can thus be shown without changing the table. For index 0 of a closed
// path of 4 nodes these are copy to 1 and 3 to copy.
void NodeDrawAdjacentSegments(const ObjNode *copy, ObjRecord *, i32 index, i32 entry, VirtualImage *vi)
{
    if (!NodeEditTable || entry < 0 || entry >= NodeEditCount)
        return;
    const NodeEditPath &e = NodeEditTable[entry];
    const i32 n = e.np_count;
    if (index < 0 || index >= n || n < 2)
        return;
    if (index + 1 < n)
        Segment(*copy, e.np_nodes[index + 1], vi);
    else if (Closed(e))
        Segment(*copy, e.np_nodes[0], vi);
    if (index > 0)
        Segment(e.np_nodes[index - 1], *copy, vi);
    else if (Closed(e))
        Segment(e.np_nodes[n - 1], *copy, vi);
}

// Builds the table if there is none. Since drawing is XOR, a second call on an unchanged table
// takes the markers away again, and callers use it for both.
void NodeDrawAll(int withOutlines, VirtualImage *vi)
{
    if (!NodeEditTable)
        NodeTableBuild();
    if (!NodeEditTable)
        return;
    for (i32 p = 0; p < NodeEditCount; p++) {
        const NodeEditPath &e = NodeEditTable[p];
        for (i32 i = 0; i < e.np_count; i++) {
            if (withOutlines)
                NodeDrawSegment(i, p, vi);
            const ObjNode *n = &e.np_nodes[i];
            if (n->on_flags & NODE_PICKED)
                NodeDrawPicked(n, vi);
            else if (n->on_flags & NODE_BANDED)
                DrawBanded(n, i, vi);
            else
                DrawPlain(n, i, vi);
        }
    }
}

void NodeDeselectAll(VirtualImage *vi)
{
    // With nothing picked or banded the screen is already right, and drawing would disturb it.
    if (NodePickedCount < 1 && NodeBandedCount < 1)
        return;
    for (i32 p = 0; NodeEditTable && p < NodeEditCount; p++) {
        NodeEditPath &e = NodeEditTable[p];
        for (i32 i = 0; i < e.np_count; i++) {
            ObjNode *n = &e.np_nodes[i];
            if (n->on_flags & NODE_PICKED) {
                // The first draw erases the highlighted form and the second puts the plain marker
                // in its place. This must come before the flags are cleared, as they tell which
                // form is on screen.
                NodeDrawPicked(n, vi);
                DrawPlain(n, i, vi);
            } else if (n->on_flags & NODE_BANDED) {
                DrawBanded(n, i, vi);
                DrawPlain(n, i, vi);
            }
            n->on_flags &= ~(u32)(NODE_PICKED | NODE_BANDED);
        }
    }
    NodePickedCount = NodeBandedCount = 0;
    NodeCurrentPath = NodeCurrentIndex = 0;
}

// ==== write-back ==================================================================

void NodeResetTransform(ObjRecord *o, VirtualImage *vi)
{
    // The written nodes already contain the effect of the old transform, so keeping it would apply
    // it twice. The transform is first set from a fixed box to measure the new geometry, then from
    // the box that was measured.
    const ObjRect unit = { 0, 0, 1000, 1000 };
    XformInit(o->or_transform, &unit);
    o->or_reflatten = 1;
    ObjComputeBounds(o, o->or_transform, vi);
    if (o->or_displayBox[0] != OBJ_BOX_UNSET) {
        const ObjRect box = { o->or_displayBox[0], o->or_displayBox[1], o->or_displayBox[2], o->or_displayBox[3] };
        XformInit(o->or_transform, &box);
    }
    // The transform may have changed since the first pass, so flattening is asked for again before
    // the final bounds.
    o->or_reflatten = 1;
    ObjComputeBounds(o, o->or_transform, vi);
}

void NodeRefreshJoinedBounds(ObjRecord *joined, VirtualImage *vi)
{
    if (!joined || joined->or_kind != OBJ_JOINED)
        return;
    bool first = true;
    for (ObjRecord *m = ObjMembers(joined)->ol_head; m; m = m->or_next) {
        // A member without a display box holds only the unset mark, which must not enter the
        // union. If no member has a box, the old base box is used.
        if (m->or_displayBox[0] == OBJ_BOX_UNSET)
            continue;
        if (first)
            std::memcpy(joined->or_baseBox, m->or_displayBox, sizeof joined->or_baseBox);
        else
            ObjRectUnion(joined->or_baseBox, joined->or_baseBox, m->or_displayBox);
        first = false;
    }
    const ObjRect box = { joined->or_baseBox[0], joined->or_baseBox[1], joined->or_baseBox[2], joined->or_baseBox[3] };
    XformInit(joined->or_transform, &box);
    joined->or_reflatten = 1;
    ObjComputeBounds(joined, joined->or_transform, vi);
}

// A new curve geometry holding a copy of the nodes, or null after reporting.
static ObjPath *PathNew(const ObjNode *nodes, i32 count, int recordLine, int nodesLine)
{
    ObjPath *p = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    if (!p) {
        ObjReportSourceError(SourceName, recordLine);
        return nullptr;
    }
    p->op_nodes = NodesAlloc(count, nodesLine);
    if (!p->op_nodes) {
        // NodesAlloc has already reported the failure, so only the record is released.
        MemFree(p);
        return nullptr;
    }
    if (count > 0)
        std::memcpy(p->op_nodes, nodes, sizeof(ObjNode) * (size_t)count);
    p->op_count = count;
    return p;
}

// Swaps a made geometry into the object: rectangles, ovals and closed
// curves become closed curves, open curves stay open.
static void PathSwapIn(ObjRecord *o, ObjPath *p, bool keepKind = false)
{
    // The old geometry is freed while or_kind still describes it. From the assignment below on,
    // the object owns p.
    ObjFreeGeometry(o);
    if (!keepKind)
        o->or_kind = o->or_kind == OBJ_OPEN_PATH ? (u8)OBJ_OPEN_PATH : (u8)OBJ_CLOSED_PATH;
    o->or_geometry = p;
    o->or_reflatten = 1;
}

// Looks at the first n slots only. NodeWriteBack passes the index that failed, so slots not yet
// filled are not read.
static void PathsFree(ObjPath **made, i32 n)
{
    for (i32 i = 0; i < n; i++)
        if (made[i])
            ObjNodeGeometryFree(made[i]);
    MemFree(made);
}

// The bounds of the current object after its paths changed, and a table
// rebuilt that keeps the node selection.
static void RefreshAndRebuild(VirtualImage *vi)
{
    // The members' own boxes must be up to date here, because a joined object's bounds are made
    // from them.
    ObjRecord *cur = NodeHost.nh_current();
    if (cur && cur->or_kind == OBJ_JOINED)
        NodeRefreshJoinedBounds(cur, vi);
    else if (cur)
        ObjComputeBounds(cur, cur->or_transform, vi);
    // Stays set across both calls, because NodeTableBuild frees the table too. The kept path and
    // index still fit, as the write-back keeps the number and order of paths and nodes.
    NodeKeepSelection = 1;
    NodeTableFree();
    NodeTableBuild();
    NodeKeepSelection = 0;
}

// Works in two passes: copies of all paths are made first, and objects are touched only once no
// allocation is left that could stop it half way. A failure in the first pass therefore leaves the
// objects and the table unchanged. Rectangles and ovals come out as closed curves.
int NodeWriteBack(VirtualImage *vi)
{
    if (!NodeEditTable)
        return 1;
    const i32 n = NodeEditCount;
    ObjPath **made = (ObjPath **)ObjAlloc(sizeof(ObjPath *) * (size_t)(n > 0 ? n : 1));
    if (!made) {
        ObjReportSourceError(SourceName, 1064);
        return 0;
    }
    for (i32 i = 0; i < n; i++) {
        const NodeEditPath &e = NodeEditTable[i];
        made[i] = PathNew(e.np_nodes, e.np_count, 1064, 1071);
        if (!made[i]) {
            PathsFree(made, i);
            return 0;
        }
    }
    for (i32 i = 0; i < n; i++) {
        ObjRecord *o = NodeEditTable[i].np_object;
        PathSwapIn(o, made[i]);
        NodeResetTransform(o, vi);
    }
    // Frees only the array of pointers; the paths now belong to the objects.
    MemFree(made);
    RefreshAndRebuild(vi);
    return 1;
}

// ==== the nodes tool ================================================================

static bool Hit(i32 px, i32 py, i32 cx, i32 cy, i32 rx, i32 ry)
{
    // The sums are made in 64 bits so points near the i32 limits do not overflow. Edges count as
    // hits: px = 100 with rx = 5 accepts 95 to 105.
    return (i64)px - rx <= cx && cx <= (i64)px + rx && (i64)py - ry <= cy && cy <= (i64)py + ry;
}

// The copy's point snapped, its control points moved by the same offset.
static void SnapCopy(ObjNode *c, VirtualImage *vi, bool *moved)
{
    i32 x = c->on_x, y = c->on_y;
    NodeHost.nh_snap(&x, &y, vi);
    // The offset decides whether the node moved; the return value of nh_snap is not used.
    const i32 dx = x - c->on_x, dy = y - c->on_y;
    if (moved)
        *moved = dx || dy;
    if (dx || dy)
        NodeMoveBy(c, NODE_MODE_NODE, dx, dy);
}

// Returns null unless exactly one node is picked and its path and index lie inside the table. The
// pointer ends with the table, so fetch it again after a rebuild.
static ObjNode *PickedNode(void)
{
    if (!NodeEditTable || NodePickedCount != 1 || NodeCurrentPath < 0 || NodeCurrentPath >= NodeEditCount)
        return nullptr;
    NodeEditPath &e = NodeEditTable[NodeCurrentPath];
    if (NodeCurrentIndex < 0 || NodeCurrentIndex >= e.np_count)
        return nullptr;
    return &e.np_nodes[NodeCurrentIndex];
}

// Returns the drag mode for what was hit, or 0. On a hit the resting drawing is replaced by the
// drag drawing, which is what NodeDragFeedback later expects to find and erase.
int NodeHitTest(i32 x, i32 y, VirtualImage *vi)
{
    if (!NodeEditTable)
        return 0;
    const ObjView v = ViewOf(vi);
    // The reach is set in window pixels and converted to object units, so it feels the same at any
    // zoom. A find radius of 4 reaches 7 pixels.
    i32 rx = ObjectMinFindRadius + 3, ry = ObjectMinFindRadius + 3;
    ViewLengthToObj(&rx, &ry, &v);
    i32 cx = x, cy = y;
    WindowToObj(&cx, &cy, &v);
    // The picked node's control points are tried before the nodes, so they can be grabbed even
    // where they lie on top of a node. Those on a straight side are skipped.
    if (ObjNode *p = PickedNode()) {
        const NodeEditPath &e = NodeEditTable[NodeCurrentPath];
        i32 mode = 0;
        if (Hit(p->on_inX, p->on_inY, cx, cy, rx, ry) && !(p->on_flags & NODE_LINE_IN))
            mode = NODE_MODE_IN;
        else if (Hit(p->on_outX, p->on_outY, cx, cy, rx, ry) && !(p->on_flags & NODE_LINE_OUT))
            mode = NODE_MODE_OUT;
        if (mode) {
            ObjNode copy = *p;
            NodeDrawAdjacentSegments(&copy, e.np_object, NodeCurrentIndex, NodeCurrentPath, vi);
            NodeDrawPicked(&copy, vi);
            NodeMoveBy(&copy, mode, 0, 0);
            NodeDrawPicked(&copy, vi);
            NodeDrawAdjacentSegments(&copy, e.np_object, NodeCurrentIndex, NodeCurrentPath, vi);
            return mode;
        }
    }
    for (i32 pe = 0; pe < NodeEditCount; pe++) {
        NodeEditPath &e = NodeEditTable[pe];
        for (i32 i = 0; i < e.np_count; i++) {
            ObjNode *n = &e.np_nodes[i];
            if (!Hit(n->on_x, n->on_y, cx, cy, rx, ry))
                continue;
            // This leaves a plain marker on the hit node even if it was the picked one, so the
            // DrawPlain below always has one to erase. It also zeroes the current path and index,
            // which is why they are set only at the end.
            NodeDeselectAll(vi);
            NodePickedCount = 1;
            n->on_flags |= NODE_PICKED;
            DrawPlain(n, i, vi);
            ObjNode copy = *n;
            // Erases the segments at the resting place; the same call after snapping draws them at
            // the new one. The table's node itself is not moved.
            NodeDrawAdjacentSegments(&copy, e.np_object, i, pe, vi);
            bool moved = false;
            SnapCopy(&copy, vi, &moved);
            if (moved)
                NodeSnapMoved = 1;
            NodeDrawPicked(&copy, vi);
            NodeDrawAdjacentSegments(&copy, e.np_object, i, pe, vi);
            NodeCurrentIndex = i;
            NodeCurrentPath = pe;
            return NODE_MODE_NODE;
        }
    }
    return 0;
}

// The picked node as the drag now places it.
static ObjNode Dragged(const ObjNode &n, i32 mode, VirtualImage *vi)
{
    ObjNode c = n;
    // The table's node stays put during the drag, so the delta has to be the whole distance since
    // the press, not the last step. Snapping applies to whole nodes only.
    NodeMoveBy(&c, mode, NodeHost.nh_dragDelta[0], NodeHost.nh_dragDelta[1]);
    if (mode == NODE_MODE_NODE)
        SnapCopy(&c, vi, nullptr);
    return c;
}

// Call once to show the drag and once more, before the delta changes, to erase it. Outside the
// three node modes, or without a picked node, it does nothing.
void NodeDragFeedback(VirtualImage *vi)
{
    const i32 mode = *NodeHost.nh_dragMode;
    ObjNode *p = PickedNode();
    if (mode < NODE_MODE_NODE || mode > NODE_MODE_OUT || !p)
        return;
    const ObjNode c = Dragged(*p, mode, vi);
    NodeDrawPicked(&c, vi);
    NodeDrawAdjacentSegments(&c, NodeEditTable[NodeCurrentPath].np_object, NodeCurrentIndex, NodeCurrentPath, vi);
}

void NodeDragRepaint(VirtualImage *vi)
{
    const i32 mode = *NodeHost.nh_dragMode;
    ObjNode *p = PickedNode();
    if (mode < NODE_MODE_NODE || mode > NODE_MODE_OUT || !p)
        return;
    // A repaint drew the resting picked node; the press took that away.
    ObjNode c = *p;
    // Two XOR draws remove the resting form, then the feedback goes on at the current delta.
    NodeDrawAdjacentSegments(&c, NodeEditTable[NodeCurrentPath].np_object, NodeCurrentIndex, NodeCurrentPath, vi);
    NodeDrawPicked(&c, vi);
    NodeDragFeedback(vi);
}

static void SetUndoRect(const i32 r[4], VirtualImage *vi)
{
    if (vi && vi->vi_objWorld)
        std::memcpy(vi->vi_objWorld->ow_active.os_undoRect, r, sizeof(i32) * 4);
}

// After a change written back: the selection frame, the kept checkpoint
// rectangle grown by the new update rectangle, the redraw and undo
// rectangle.
static void FinishChange(i32 rect[4], VirtualImage *vi, bool redraw)
{
    // This has to run before the union, since it renews nh_updateRect. The rectangle comes in
    // covering the place before the change and leaves covering both: (0, 0, 10, 10) and (20, 5,
    // 30, 15) give (0, 0, 30, 15). The redraw and undo need both places.
    NodeHost.nh_frameUpdate(vi);
    ObjRectUnion(rect, rect, NodeHost.nh_updateRect);
    if (redraw && !OutlineView(vi)) {
        const ObjRect r = { rect[0], rect[1], rect[2], rect[3] };
        ObjRedrawRect(&r, vi);
    }
    SetUndoRect(rect, vi);
}

// A drag that changes nothing: its feedback goes and the picked node is
// drawn where it rests.
static void DragWithdraw(const ObjNode &n, i32 mode, VirtualImage *vi)
{
    ObjRecord *o = NodeEditTable[NodeCurrentPath].np_object;
    // Recomputes the copy that is on screen so it can be erased, so the drag delta must not have
    // changed since the last feedback.
    const ObjNode c = Dragged(n, mode, vi);
    NodeDrawPicked(&c, vi);
    NodeDrawAdjacentSegments(&c, o, NodeCurrentIndex, NodeCurrentPath, vi);
    ObjNode r = n;
    NodeDrawAdjacentSegments(&r, o, NodeCurrentIndex, NodeCurrentPath, vi);
    NodeDrawPicked(&r, vi);
}

// The end points only tell whether the pointer moved; the distance applied comes from
// nh_dragDelta. Returns 0 only if the write-back fails; a drag without effect or a refused
// checkpoint returns 1.
int NodeDragApply(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi)
{
    if (!NodeSnapMoved && x0 == x1 && y0 == y1)
        return 1;
    i32 rect[4];
    // Saved now because the frame update after the change overwrites the host's rectangle.
    std::memcpy(rect, NodeHost.nh_updateRect, sizeof rect);
    ObjNode *p = PickedNode();
    const i32 mode = *NodeHost.nh_dragMode;
    if (!p || !NodeHost.nh_checkpoint(rect, vi)) {
        if (p && mode >= NODE_MODE_NODE && mode <= NODE_MODE_OUT)
            DragWithdraw(*p, mode, vi);
        NodeSnapMoved = 0;
        return 1;
    }
    // Kept so that a failed write-back can restore the node.
    const ObjNode before = *p;
    *p = Dragged(*p, mode, vi);
    *NodeHost.nh_dragMode = 0;
    // With the moved node in the table this repeats what the drag left on screen, so the markers
    // and outlines vanish before the objects are redrawn.
    if (!OutlineView(vi))
        NodeDrawAll(1, vi);
    if (!NodeWriteBack(vi)) {
        // The objects are as they were: so is the table, and so is what
        // the view shows of it.
        if ((p = PickedNode()) != nullptr) {
            *p = before;
            // Normal view had its markers removed above and gets the full set again. Outline view
            // still shows the drag, so only that is withdrawn.
            if (!OutlineView(vi))
                NodeDrawAll(1, vi);
            else
                DragWithdraw(before, mode, vi);
        }
        NodeSnapMoved = 0;
        return 0;
    }
    FinishChange(rect, vi, true);
    if (!OutlineView(vi))
        NodeDrawAll(1, vi);
    NodeSnapMoved = 0;
    return 1;
}

// The rectangle must be ordered left, top, right, bottom, as NodeBandEnd makes it; nodes on its
// edges are included.
void NodeBandSelect(const i32 rect[4], VirtualImage *vi)
{
    bool first = true;
    for (i32 pe = 0; NodeEditTable && pe < NodeEditCount; pe++) {
        NodeEditPath &e = NodeEditTable[pe];
        for (i32 i = 0; i < e.np_count; i++) {
            ObjNode *n = &e.np_nodes[i];
            if (n->on_x < rect[0] || n->on_x > rect[2] || n->on_y < rect[1] || n->on_y > rect[3])
                continue;
            // The old node selection goes only when a first node is found, so a band around
            // nothing leaves it as it was.
            if (first)
                NodeDeselectAll(vi);
            first = false;
            if (n->on_flags & NODE_BANDED)
                continue;
            NodeBandedCount++;
            n->on_flags |= NODE_BANDED;
            // The first draw erases the plain marker, the second puts the solid one there.
            DrawPlain(n, i, vi);
            DrawBanded(n, i, vi);
        }
    }
}

void NodeBandEnd(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi)
{
    // Orders the corners for any drag direction: from (50, 80) to (20, 10) gives 20, 10, 50, 80.
    const i32 r[4] = { x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0 };
    const ObjView v = ViewOf(vi);
    i32 wx0 = r[0], wy0 = r[1], wx1 = r[2], wy1 = r[3];
    ObjToWindow(&wx0, &wy0, &v);
    ObjToWindow(&wx1, &wy1, &v);
    // Measured in window pixels, so the choice between click and band does not depend on zoom.
    // Absolute differences are taken because the view may reverse an axis.
    const i64 w = wx1 > wx0 ? (i64)wx1 - wx0 : (i64)wx0 - wx1, h = wy1 > wy0 ? (i64)wy1 - wy0 : (i64)wy0 - wy1;
    // Both sides must be small for a click; a tall, thin band still selects nodes.
    if (w < ObjectMinFindRadius && h < ObjectMinFindRadius) {
        const i32 pts[4] = { x0, y0, x1, y1 };
        NodeHost.nh_selectAt(pts, vi);
    } else {
        NodeBandSelect(r, vi);
    }
    NodeHost.nh_syncToolbox(vi);
}
