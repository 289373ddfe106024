// objects/edit/objnodecmd.cpp - the node commands on the node-edit table: delete, add,
// break apart, join, the node shapes and segment kinds, and the tests
// that enable and press the node popup's buttons.
#include <cmath>
#include <cstring>
#include <utility>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objnodes.h"
#include "objects/model/objreport.h"
#include "objects/render/objxor.h"
#include "shell/mem.h"

// Edits the nodes of the current path or joined object and stores the result as new geometry. The
// shape, segment and add commands run inside CommonFrame, which changes the table's object-space
// nodes and has NodeWriteBack store them; delete, join and break build ObjPath geometries
// themselves. A command takes its checkpoint first, draws the feedback once to take it away,
// changes the objects, redraws, and draws the feedback again while an object remains. Delete and
// join finish their allocations before touching an object, so running out of memory there leaves
// the objects as they were.
static const char SourceName[] = "objnodes";

// Either flag makes a node selected, so clearing a selection has to drop both, as CommonFrame
// does.
static bool Selected(const ObjNode &n) { return (n.on_flags & (NODE_PICKED | NODE_BANDED)) != 0; }
// Every kind other than OBJ_OPEN_PATH counts as closed: its last node has a segment back to node
// 0. NodeDelete and NodeJoin make the same split when they rewrite or_kind.
static bool Closed(const NodeEditPath &e) { return e.np_object->or_kind != OBJ_OPEN_PATH; }
static bool OutlineView(VirtualImage *vi) { return vi && vi->vi_objWorld && vi->vi_objWorld->ow_outlineView; }
// The selection feedback of the nodes tool: with outlines in full view,
// without them in outline view, where the display draws them.
static void Feedback(VirtualImage *vi) { NodeDrawAll(!OutlineView(vi), vi); }
// The node feedback with the outlines of the table's paths: in outline
// view these are the display's outlines, so a change of the paths takes
// the old ones away and draws the new ones without a redraw.
static void Outlines(VirtualImage *vi) { NodeDrawAll(1, vi); }

// The previous node of node i, or -1 (node 0 of an open path).
static i32 Prev(const NodeEditPath &e, i32 i)
{
    // In a closed path the last node comes before node 0: with 4 nodes the answer for node 0 is 3.
    // A closed path of one node is its own predecessor, so callers may get i itself back.
    if (i > 0)
        return i - 1;
    return Closed(e) && e.np_count > 0 ? e.np_count - 1 : -1;
}

static ObjNode *NodesAlloc(i32 count, int line)
{
    // A count of 0 still allocates one node, so null means that memory ran out and nothing else.
    ObjNode *n = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)(count > 0 ? count : 1));
    if (!n)
        ObjReportSourceError(SourceName, line);
    return n;
}

static ObjPath *PathOwning(ObjNode *nodes, i32 count, int line)
{
    ObjPath *p = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    // The nodes belong to this function from the call on: they end up in the new path, or are
    // freed here on failure. A caller must not free them after a null result.
    if (!p) {
        MemFree(nodes);
        ObjReportSourceError(SourceName, line);
        return nullptr;
    }
    p->op_nodes = nodes;
    p->op_count = count;
    return p;
}

static void SetUndoRect(const i32 r[4], VirtualImage *vi)
{
    if (vi && vi->vi_objWorld)
        std::memcpy(vi->vi_objWorld->ow_active.os_undoRect, r, sizeof(i32) * 4);
}

static void Redraw(const i32 r[4], VirtualImage *vi)
{
    // In outline view the outlines drawn by Outlines are the display itself, so changing them
    // there already updates the view.
    if (OutlineView(vi))
        return;
    const ObjRect rr = { r[0], r[1], r[2], r[3] };
    ObjRedrawRect(&rr, vi);
}

// The start of a change of the nodes: the update rectangle into rect and
// the undo checkpoint; false when no nodes are edited or the checkpoint
// failed.
static bool NodeChangeStart(VirtualImage *vi, i32 rect[4])
{
    if (!NodeEditTable)
        return false;
    // Copied before the change, because nh_updateRect is read again after nh_frameUpdate; the
    // union of both covers the old and the new place of the objects.
    std::memcpy(rect, NodeHost.nh_updateRect, sizeof(i32) * 4);
    return NodeHost.nh_checkpoint(rect, vi) != 0;
}

// Frees the geometries made so far (null entries were not made); the
// array stays the caller's.
static void FreeMade(ObjPath **made, i32 count)
{
    for (i32 q = 0; q < count; q++)
        if (made[q])
            ObjNodeGeometryFree(made[q]);
}

// ==== the tests ====================================================================

template <typename F> static void ForSelected(F f)
{
    // Without a table f is never called, so the tests below answer with their starting value. Each
    // node is tested just before its call, so f may change flags, but it must not replace the node
    // array it is being walked over.
    for (i32 p = 0; NodeEditTable && p < NodeEditCount; p++) {
        NodeEditPath &e = NodeEditTable[p];
        for (i32 i = 0; i < e.np_count; i++)
            if (Selected(e.np_nodes[i]))
                f(e, i);
    }
}

int NodeCanBreak(void)
{
    int ok = 0;
    ForSelected([&](NodeEditPath &e, i32 i) {
        // One suitable node is enough. The first and last node of an open path don't count, since
        // cutting there would split nothing off.
        if (Closed(e) || (i > 0 && i < e.np_count - 1))
            ok = 1;
    });
    return ok;
}

int NodeCanJoin(void)
{
    // The banded count is tested first; then both nodes must be ends of open paths. They may be
    // the two ends of one path, which NodeJoin closes, or ends of two paths, which it merges.
    if (NodeBandedCount != 2)
        return 0;
    int ends = 0;
    ForSelected([&](NodeEditPath &e, i32 i) {
        if (!Closed(e) && (i == 0 || i == e.np_count - 1))
            ends++;
    });
    return ends == 2;
}

int NodeAllSegments(int lines)
{
    int ok = 1;
    ForSelected([&](NodeEditPath &e, i32 i) {
        const i32 p = Prev(e, i);
        const bool in = (e.np_nodes[i].on_flags & NODE_LINE_IN) != 0;
        const bool prevOut = p >= 0 && (e.np_nodes[p].on_flags & NODE_LINE_OUT);
        // The segment into node i is flagged at both its ends, LINE_IN here and LINE_OUT on the
        // previous node. A line needs both flags, a curve needs neither, so a segment with one
        // flag passes neither test. Node 0 of an open path has no previous node and is judged by
        // its own flag. With nothing selected the answer is 1.
        if (lines ? (!in || (p >= 0 && !prevOut)) : (in || prevOut))
            ok = 0;
    });
    return ok;
}

int NodeNoLineSegments(void)
{
    int ok = 1;
    ForSelected([&](NodeEditPath &e, i32 i) {
        if (e.np_nodes[i].on_flags & (NODE_LINE_IN | NODE_LINE_OUT))
            ok = 0;
    });
    return ok;
}

int NodeAllFlags(u32 bits, int set)
{
    int ok = 1;
    ForSelected([&](NodeEditPath &e, i32 i) {
        // With several bits, one of them is enough to count as set; asking for set == 0 therefore
        // demands that none of them is present.
        const bool has = (e.np_nodes[i].on_flags & bits) != 0;
        if (has != (set != 0))
            ok = 0;
    });
    return ok;
}

// ==== the common frame =============================================================

// Runs a change of the object-space nodes between a checkpoint and the
// write-back. The change returns 0 when memory ran out (reported): the
// objects then keep their old geometry.
template <typename F> static void CommonFrame(VirtualImage *vi, F change, bool deselectAfter)
{
    i32 rect[4];
    if (!NodeChangeStart(vi, rect))
        return;
    Outlines(vi);
    // The write-back is skipped when the change failed. On either failure the table may hold
    // half-changed nodes, so it is thrown away and built again from the objects.
    if (!change() || !NodeWriteBack(vi)) {
        // What the objects hold is shown again.
        NodeKeepSelection = 1;
        NodeTableFree();
        NodeTableBuild();
        NodeKeepSelection = 0;
        Outlines(vi);
        return;
    }
    NodeHost.nh_frameUpdate(vi);
    // rect still holds the rectangle from before the change; the union repaints what the objects
    // left as well as where they are now, and the undo gets the same area.
    ObjRectUnion(rect, rect, NodeHost.nh_updateRect);
    Redraw(rect, vi);
    SetUndoRect(rect, vi);
    if (deselectAfter) {
        // No marker is drawn now: clear the selection silently.
        ForSelected([](NodeEditPath &e, i32 i) { e.np_nodes[i].on_flags &= ~(u32)(NODE_PICKED | NODE_BANDED); });
        NodePickedCount = NodeBandedCount = 0;
        NodeCurrentPath = NodeCurrentIndex = 0;
    }
    Outlines(vi);
}

// ==== node shapes and segment kinds ================================================

static i32 HandleLength(i32 px, i32 py, i32 cx, i32 cy)
{
    // 64-bit differences keep far-apart points from overflowing. The root is cut to a whole
    // number, so a handle at (3, 4) from its node gives 5, and lengths less than one unit apart
    // may compare equal.
    const i64 dx = (i64)cx - px, dy = (i64)cy - py;
    return (i32)std::sqrt((double)(dx * dx + dy * dy));
}

static void AlignHandles(u32 bits)
{
    ForSelected([&](NodeEditPath &e, i32 i) {
        ObjNode &n = e.np_nodes[i];
        // The bits go before NodeMoveBy is called, so that it works on the node with its new
        // constraints.
        n.on_flags &= ~bits;
        // A node next to a line loses the bits but keeps its handles where they are.
        if (n.on_flags & (NODE_LINE_IN | NODE_LINE_OUT))
            return;
        const i32 li = HandleLength(n.on_x, n.on_y, n.on_inX, n.on_inY);
        const i32 lo = HandleLength(n.on_x, n.on_y, n.on_outX, n.on_outY);
        // A move by (0, 0) of the longer handle: that handle is the one named to NodeMoveBy, and
        // the out handle is taken on a tie. With an in length of 5 and an out length of 3 the mode
        // is NODE_MODE_IN.
        NodeMoveBy(&n, lo < li ? NODE_MODE_IN : NODE_MODE_OUT, 0, 0);
    });
}

static void SetBits(u32 bits)
{
    ForSelected([&](NodeEditPath &e, i32 i) { e.np_nodes[i].on_flags |= bits; });
}

void NodeMakeCusp(VirtualImage *vi) { CommonFrame(vi, [] { SetBits(NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS); return 1; }, false); }
void NodeMakeAsym(VirtualImage *vi) { CommonFrame(vi, [] { SetBits(NODE_FREE_LENGTHS); return 1; }, false); }
// Clearing both bits ties length and direction of the two handles together; NodeMakeFlat clears
// the direction bit alone and leaves the length bit as it was.
void NodeMakeSym(VirtualImage *vi) { CommonFrame(vi, [] { AlignHandles(NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS); return 1; }, false); }
void NodeMakeFlat(VirtualImage *vi) { CommonFrame(vi, [] { AlignHandles(NODE_FREE_DIRECTIONS); return 1; }, false); }

static void LinesOrCurves(int lines)
{
    const u32 free = NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS;
    ForSelected([&](NodeEditPath &e, i32 i) {
        ObjNode &n = e.np_nodes[i];
        const i32 p = Prev(e, i);
        if (!lines) {
            // The segment's two flags, here and on the previous node, are cleared together. The
            // handles stay put: a segment that LinesOrCurves had made a line begins its life as a
            // curve with both handles on its nodes, and looks the same until one is dragged.
            n.on_flags = (n.on_flags & ~(u32)NODE_LINE_IN) | free;
            if (p >= 0)
                e.np_nodes[p].on_flags = (e.np_nodes[p].on_flags & ~(u32)NODE_LINE_OUT) | free;
            return;
        }
        // A line has its handles on its end nodes, so the in handle is pulled onto the node. A
        // node already flagged is left alone.
        if (!(n.on_flags & NODE_LINE_IN)) {
            n.on_flags |= NODE_LINE_IN | free;
            n.on_inX = n.on_x;
            n.on_inY = n.on_y;
        }
        // Node 0 of an open path gets its own flag and handle set above, but there is no segment
        // before it to finish.
        if (p < 0)
            return;
        ObjNode &q = e.np_nodes[p];
        if (i == 0 || !(q.on_flags & NODE_LINE_OUT)) {
            q.on_flags |= NODE_LINE_OUT | free;
            q.on_outX = q.on_x;
            q.on_outY = q.on_y;
        }
    });
}

void NodeToLineOrCurve(int lines, VirtualImage *vi)
{
    CommonFrame(vi, [lines] { LinesOrCurves(lines); return 1; }, false);
}

// ==== add ==========================================================================

static i32 Half(i64 a, i64 b) { return (i32)((a + b) >> 1); }

// The nodes of the path with a new node before every selected one, or
// null after reporting.
static ObjNode *AddNodes(NodeEditPath &e, i32 *countOut)
{
    const i32 n = e.np_count;
    // The selected nodes are counted first because the result needs exactly one extra node for
    // each.
    i32 sel = 0;
    for (i32 i = 0; i < n; i++)
        sel += Selected(e.np_nodes[i]);
    ObjNode *src = NodesAlloc(n, 2611);
    if (!src)
        return nullptr;
    ObjNode *out = NodesAlloc(n + sel, 2619);
    if (!out) {
        MemFree(src);
        return nullptr;
    }
    // The halving works on a copy, so the table's nodes stay whole until NodeAdd has the new
    // arrays of all paths.
    std::memcpy(src, e.np_nodes, sizeof(ObjNode) * (size_t)n);
    ObjNode *made = NodesAlloc(n, 2619);
    if (!made) {
        MemFree(src);
        MemFree(out);
        return nullptr;
    }
    const u32 free = NODE_FREE_LENGTHS | NODE_FREE_DIRECTIONS;
    for (i32 i = 0; i < n; i++) {
        if (!Selected(src[i]))
            continue;
        ObjNode &p3 = src[i];
        const i32 p = Prev(e, i);
        if (p < 0) {
            // Node 0 of an open path has no segment to halve. The new node is laid on top of it
            // with both handles on the point, and the old node's in handle is pulled in, so the
            // added segment has no length.
            made[i] = { p3.on_x, p3.on_y, p3.on_x, p3.on_y, p3.on_x, p3.on_y, free };
            p3.on_inX = p3.on_x;
            p3.on_inY = p3.on_y;
            continue;
        }
        ObjNode &p0 = src[p];
        // Halves the curve at its middle by repeated midpoints, which keeps its shape up to
        // rounding. From (0,0) with handles (0,8) and (8,8) to (8,0): the first midpoints are
        // (0,4), (4,8), (8,4), the next (2,6) and (6,6), and the new node is (4,6) with those two
        // as its handles.
        const i32 m01x = Half(p0.on_x, p0.on_outX), m01y = Half(p0.on_y, p0.on_outY);
        const i32 m12x = Half(p0.on_outX, p3.on_inX), m12y = Half(p0.on_outY, p3.on_inY);
        const i32 m23x = Half(p3.on_inX, p3.on_x), m23y = Half(p3.on_inY, p3.on_y);
        const i32 m012x = Half(m01x, m12x), m012y = Half(m01y, m12y);
        const i32 m123x = Half(m12x, m23x), m123y = Half(m12y, m23y);
        made[i] = { Half(m012x, m123x), Half(m012y, m123y), m012x, m012y, m123x, m123y, free };
        // The outer handles shrink to the first midpoints. Only this segment's out and in handles
        // change, so neighbouring selected nodes can be halved in turn without disturbing each
        // other.
        p0.on_outX = m01x;
        p0.on_outY = m01y;
        p3.on_inX = m23x;
        p3.on_inY = m23y;
    }
    i32 k = 0;
    for (i32 i = 0; i < n; i++) {
        // The new node goes in front of the selected one. For node 0 of a closed path it becomes
        // index 0, which still lies between the last node and the old first one. Entries of made
        // for unselected nodes were never filled and are not read.
        if (Selected(e.np_nodes[i]))
            out[k++] = made[i];
        out[k++] = src[i];
    }
    MemFree(made);
    MemFree(src);
    *countOut = k;
    return out;
}

void NodeAdd(VirtualImage *vi)
{
    CommonFrame(vi, [] {
        // Every path's new nodes are made before any table array changes.
        const i32 n = NodeEditCount;
        ObjNode **made = (ObjNode **)ObjAlloc(sizeof(ObjNode *) * (size_t)(n > 0 ? n : 1));
        i32 *counts = (i32 *)ObjAlloc(sizeof(i32) * (size_t)(n > 0 ? n : 1));
        if (!made || !counts) {
            MemFree(made);
            MemFree(counts);
            ObjReportSourceError(SourceName, 2611);
            return 0;
        }
        for (i32 p = 0; p < n; p++) {
            made[p] = AddNodes(NodeEditTable[p], &counts[p]);
            // AddNodes has already freed its own arrays, so only those of the earlier paths are
            // dropped; the table is still unchanged.
            if (!made[p]) {
                for (i32 q = 0; q < p; q++)
                    MemFree(made[q]);
                MemFree(made);
                MemFree(counts);
                return 0;
            }
        }
        // Nothing can fail from here on, so the table takes over the new arrays; only the pointer
        // array and the counts are freed below.
        for (i32 p = 0; p < n; p++) {
            MemFree(NodeEditTable[p].np_nodes);
            NodeEditTable[p].np_nodes = made[p];
            NodeEditTable[p].np_count = counts[p];
        }
        MemFree(made);
        MemFree(counts);
        return 1;
    }, true);
}

// ==== delete ==========================================================================

static void WorldReplace(ObjList *list, ObjRecord *old, ObjRecord *now)
{
    // old must be in this list. With both its links null, head and tail would both be set to now
    // and the rest of the list would be lost, which is why callers ask InList first. old itself is
    // not freed.
    now->or_prev = old->or_prev;
    now->or_next = old->or_next;
    if (old->or_prev)
        old->or_prev->or_next = now;
    else
        list->ol_head = now;
    if (old->or_next)
        old->or_next->or_prev = now;
    else
        list->ol_tail = now;
    old->or_prev = old->or_next = nullptr;
}

static ObjList *WorldList(VirtualImage *vi)
{
    return vi && vi->vi_objWorld ? &vi->vi_objWorld->ow_active.os_objects : nullptr;
}

static bool InList(const ObjList *l, const ObjRecord *o)
{
    for (const ObjRecord *m = l->ol_head; m; m = m->or_next)
        if (m == o)
            return true;
    return false;
}

void NodeRemoveMember(ObjRecord *joined, ObjRecord *member, VirtualImage *vi)
{
    // The member must really be in this join, because it is unlinked from that list and freed.
    if (!joined || joined->or_kind != OBJ_JOINED || !InList(ObjMembers(joined), member))
        return;
    ObjList *members = ObjMembers(joined);
    ObjListUnlink(members, member);
    ObjFree(member);
    // Goes on only when exactly one member is left: a join of one is dissolved into its member.
    // With two or more members, or none, the join stays.
    if (!members->ol_head || members->ol_head != members->ol_tail)
        return;
    // last leaves the member list before it takes the join's place in the world list, since an
    // object has one pair of links for whichever list it is in.
    ObjRecord *last = members->ol_head;
    ObjListUnlink(members, last);
    ObjList *world = WorldList(vi);
    if (world && InList(world, joined))
        WorldReplace(world, joined, last);
    last->or_layer = joined->or_layer;
    if (NodeHost.nh_current() == joined)
        NodeHost.nh_setCurrent(last, 1);
    // The host has been moved on to last by now, so it doesn't keep a pointer to the freed join.
    ObjFree(joined);
    last->or_selected = 1;
}

void NodeDelete(VirtualImage *vi)
{
    i32 rect[4];
    // A table without entries (a join without members) has no node to
    // delete: "every path emptied" would otherwise free the object.
    if (NodeEditCount < 1 || !NodeChangeStart(vi, rect))
        return;
    Outlines(vi);
    const i32 n = NodeEditCount;
    // Every new geometry is made before any object changes.
    ObjPath **made = (ObjPath **)ObjAlloc(sizeof(ObjPath *) * (size_t)(n > 0 ? n : 1));
    // The null tests further down read an empty entry as "this path lost all its nodes", so they
    // count on ObjAlloc handing out zeroed memory.
    if (!made) {
        ObjReportSourceError(SourceName, 2795);
        Outlines(vi);
        return;
    }
    i32 emptied = 0;
    for (i32 p = 0; p < n; p++) {
        const NodeEditPath &e = NodeEditTable[p];
        i32 r = 0;
        for (i32 i = 0; i < e.np_count; i++)
            r += !Selected(e.np_nodes[i]);
        // A path with no node left gets no geometry; its null entry marks its object for removal
        // later.
        if (r < 1) {
            emptied++;
            continue;
        }
        // A single remaining node is stored as two, so that the path still has a segment.
        ObjNode *nodes = NodesAlloc(r == 1 ? 2 : r, 2805);
        ObjPath *path = nodes ? PathOwning(nodes, r == 1 ? 2 : r, 2795) : nullptr;
        if (!path) {
            FreeMade(made, p);
            MemFree(made);
            Outlines(vi);
            return;
        }
        // The kept nodes are copied with their handles and flags, so the segment that closes a gap
        // is shaped by the handles its two end nodes already had.
        i32 k = 0;
        for (i32 i = 0; i < e.np_count; i++)
            if (!Selected(e.np_nodes[i]))
                nodes[k++] = e.np_nodes[i];
        // Both copies have their handles on the point: a node left at (5, 7) gives a path from (5,
        // 7) to (5, 7).
        if (r == 1) {
            ObjNode &a = nodes[0];
            a.on_inX = a.on_outX = a.on_x;
            a.on_inY = a.on_outY = a.on_y;
            nodes[1] = a;
        }
        made[p] = path;
    }
    ObjRecord *cur = NodeHost.nh_current();
    // The table goes before any object it points at is freed.
    ObjRecord **owners = (ObjRecord **)ObjAlloc(sizeof(ObjRecord *) * (size_t)(n > 0 ? n : 1));
    if (!owners) {
        ObjReportSourceError(SourceName, 2795);
        FreeMade(made, n);
        MemFree(made);
        Outlines(vi);
        return;
    }
    for (i32 p = 0; p < n; p++)
        owners[p] = NodeEditTable[p].np_object;
    NodeTableFree();
    // With every path emptied the whole current object goes. It is unlinked and no longer current
    // before it is freed.
    if (emptied == n) {
        if (ObjList *world = WorldList(vi); world && cur && InList(world, cur))
            ObjListUnlink(world, cur);
        NodeHost.nh_setCurrent(nullptr, 0);
        ObjFree(cur);
        FreeMade(made, n);
    } else {
        for (i32 p = 0; p < n; p++) {
            if (!made[p])
                continue;
            ObjRecord *o = owners[p];
            // The new nodes are in object space, so NodeResetTransform has to follow the swap; the
            // old transform no longer fits them.
            ObjFreeGeometry(o);
            o->or_kind = o->or_kind == OBJ_OPEN_PATH ? (u8)OBJ_OPEN_PATH : (u8)OBJ_CLOSED_PATH;
            o->or_geometry = made[p];
            NodeResetTransform(o, vi);
        }
        // Emptied members go one by one. At least one path survives here, so with a table entry
        // for each member the join can only shrink to one member, and be freed, at the last
        // removal.
        if (cur && cur->or_kind == OBJ_JOINED)
            for (i32 p = 0; p < n; p++)
                if (!made[p])
                    NodeRemoveMember(cur, owners[p], vi);
        // Asked again, because NodeRemoveMember may have freed the join and made its last member
        // current.
        cur = NodeHost.nh_current();
        if (cur && cur->or_kind == OBJ_JOINED)
            NodeRefreshJoinedBounds(cur, vi);
        else if (cur)
            ObjComputeBounds(cur, cur->or_transform, vi);
        NodeKeepSelection = 1;
        NodeTableBuild();
        NodeKeepSelection = 0;
        NodeHost.nh_frameUpdate(vi);
        ObjRectUnion(rect, rect, NodeHost.nh_updateRect);
    }
    MemFree(owners);
    MemFree(made);
    Redraw(rect, vi);
    SetUndoRect(rect, vi);
    NodePickedCount = NodeBandedCount = 0;
    if (NodeHost.nh_current())
        Outlines(vi);
}

// ==== join ==========================================================================

static void Reverse(ObjNode *n, i32 count)
{
    // Turning the direction takes three steps: the order, the handles and the line flags. A line
    // from node A to B had LINE_OUT on A and LINE_IN on B; afterwards it runs from B to A and
    // needs LINE_OUT on B and LINE_IN on A.
    for (i32 i = 0, j = count - 1; i < j; i++, j--) {
        ObjNode t = n[i];
        n[i] = n[j];
        n[j] = t;
    }
    for (i32 i = 0; i < count; i++) {
        ObjNode &x = n[i];
        std::swap(x.on_inX, x.on_outX);
        std::swap(x.on_inY, x.on_outY);
        const u32 f = x.on_flags;
        x.on_flags = (f & ~(u32)(NODE_LINE_IN | NODE_LINE_OUT)) | ((f & NODE_LINE_IN) ? (u32)NODE_LINE_OUT : 0u) |
                     ((f & NODE_LINE_OUT) ? (u32)NODE_LINE_IN : 0u);
    }
}

void NodeJoin(VirtualImage *vi)
{
    i32 rect[4];
    if (!NodeChangeStart(vi, rect))
        return;
    i32 ends[2][2], found = 0;
    ForSelected([&](NodeEditPath &e, i32 i) {
        // Remembers table index and node index of the two selected ends. The walk goes up through
        // the table, so if both lie on one path, the first is node 0 and the second the last node.
        if (!Closed(e) && (i == 0 || i == e.np_count - 1)) {
            if (found < 2) {
                ends[found][0] = (i32)(&e - NodeEditTable);
                ends[found][1] = i;
            }
            found++;
        }
    });
    if (found != 2)
        return;
    Outlines(vi);
    const i32 pa = ends[0][0], pb = ends[1][0];
    NodeEditPath &A = NodeEditTable[pa];
    NodeEditPath &B = NodeEditTable[pb];
    const i32 n = NodeEditCount;
    ObjPath **made = (ObjPath **)ObjAlloc(sizeof(ObjPath *) * (size_t)n);
    if (!made) {
        ObjReportSourceError(SourceName, 1566);
        Outlines(vi);
        return;
    }
    auto fail = [&](i32 upto) {
        FreeMade(made, upto);
        MemFree(made);
        Outlines(vi);
    };
    // Two paths become one in the entry of the first; made[pb] stays null, and that marks the
    // second object as the one to remove.
    if (pa != pb) {
        const i32 ca = A.np_count, cb = B.np_count;
        ObjNode *nodes = NodesAlloc(ca + cb, 1441);
        made[pa] = nodes ? PathOwning(nodes, ca + cb, 1433) : nullptr;
        if (!made[pa]) {
            fail(0);
            return;
        }
        // The pieces are ordered, and one is reversed if need be, so that the first ends and the
        // second begins at a selected end. With a2 of a0 a1 a2 and b1 of b0 b1 selected the result
        // is a0 a1 a2 b1 b0.
        const bool aLast = ends[0][1] != 0, bLast = ends[1][1] != 0;
        ObjNode *first, *second;
        i32 c1, c2;
        bool rev1 = false, rev2 = false;
        if (aLast && !bLast) { first = A.np_nodes; c1 = ca; second = B.np_nodes; c2 = cb; }
        else if (!aLast && bLast) { first = B.np_nodes; c1 = cb; second = A.np_nodes; c2 = ca; }
        else if (aLast && bLast) { first = A.np_nodes; c1 = ca; second = B.np_nodes; c2 = cb; rev2 = true; }
        else { first = B.np_nodes; c1 = cb; second = A.np_nodes; c2 = ca; rev1 = true; }
        std::memcpy(nodes, first, sizeof(ObjNode) * (size_t)c1);
        std::memcpy(nodes + c1, second, sizeof(ObjNode) * (size_t)c2);
        if (rev1)
            Reverse(nodes, c1);
        if (rev2)
            Reverse(nodes + c1, c2);
        // The two ends are not merged: both nodes stay, and with the facing handles pulled onto
        // them the new segment between them is straight.
        nodes[c1 - 1].on_outX = nodes[c1 - 1].on_x;
        nodes[c1 - 1].on_outY = nodes[c1 - 1].on_y;
        nodes[c1].on_inX = nodes[c1].on_x;
        nodes[c1].on_inY = nodes[c1].on_y;
    }
    // The remaining paths are copied too, since the loop after the table is freed replaces the
    // geometry of each entry that has one made.
    for (i32 p = 0; p < n; p++) {
        if ((pa != pb && p == pb) || (pa != pb && p == pa))
            continue;
        const NodeEditPath &e = NodeEditTable[p];
        ObjNode *nodes = NodesAlloc(e.np_count, 1573);
        made[p] = nodes ? PathOwning(nodes, e.np_count, 1566) : nullptr;
        if (!made[p]) {
            fail(n);
            return;
        }
        std::memcpy(nodes, e.np_nodes, sizeof(ObjNode) * (size_t)e.np_count);
        // Both ends of one path: no node is added. Turning the path closed creates the segment
        // from last to first, and these handles make it straight.
        if (p == pa) {
            nodes[0].on_inX = nodes[0].on_x;
            nodes[0].on_inY = nodes[0].on_y;
            ObjNode &l = nodes[e.np_count - 1];
            l.on_outX = l.on_x;
            l.on_outY = l.on_y;
        }
    }
    ObjRecord *cur = NodeHost.nh_current();
    // A and B refer into the table, so their objects are fetched before NodeTableFree.
    ObjRecord *objA = A.np_object, *objB = B.np_object;
    ObjRecord **owners = (ObjRecord **)ObjAlloc(sizeof(ObjRecord *) * (size_t)n);
    if (!owners) {
        ObjReportSourceError(SourceName, 1566);
        fail(n);
        return;
    }
    for (i32 p = 0; p < n; p++)
        owners[p] = NodeEditTable[p].np_object;
    NodeTableFree();
    for (i32 p = 0; p < n; p++) {
        if (!made[p])
            continue;
        ObjRecord *o = owners[p];
        const bool close = pa == pb && p == pa;
        ObjFreeGeometry(o);
        o->or_kind = close ? (u8)OBJ_CLOSED_PATH : o->or_kind == OBJ_OPEN_PATH ? (u8)OBJ_OPEN_PATH : (u8)OBJ_CLOSED_PATH;
        o->or_geometry = made[p];
        NodeResetTransform(o, vi);
    }
    // The second object's nodes now live in the first, so it leaves the join; if only the merged
    // path is left, the join is dissolved as well.
    if (pa != pb && cur)
        NodeRemoveMember(cur, objB, vi);
    (void)objA;
    MemFree(owners);
    MemFree(made);
    cur = NodeHost.nh_current();
    if (cur && cur->or_kind == OBJ_JOINED)
        NodeRefreshJoinedBounds(cur, vi);
    else if (cur)
        ObjComputeBounds(cur, cur->or_transform, vi);
    NodeHost.nh_frameUpdate(vi);
    Redraw(NodeHost.nh_updateRect, vi);
    SetUndoRect(NodeHost.nh_updateRect, vi);
    NodePickedCount = NodeBandedCount = 0;
    NodeCurrentPath = NodeCurrentIndex = 0;
    Outlines(vi);
}

// ==== break ===========================================================================

// A geometry from the entry's own-coordinate nodes [from, from + count)
// (indices taken modulo the count), flags from the object-space nodes.
static ObjPath *Piece(const NodeEditPath &e, const i32 *order, i32 count, int line)
{
    ObjNode *nodes = NodesAlloc(count, line);
    if (!nodes)
        return nullptr;
    // The coordinates come from np_geom, the object's own ones, so its transform still holds and
    // needs no reset, unlike in delete and join. order may name a node twice, which is how a cut
    // node gets into both pieces.
    for (i32 k = 0; k < count; k++) {
        nodes[k] = e.np_geom[order[k]];
        nodes[k].on_flags = e.np_nodes[order[k]].on_flags;
    }
    return PathOwning(nodes, count, line);
}

static void SetOpen(ObjRecord *o, ObjPath *p)
{
    ObjFreeGeometry(o);
    o->or_kind = OBJ_OPEN_PATH;
    o->or_geometry = p;
    o->or_reflatten = 1;
}

static i32 FirstSelected(const NodeEditPath &e)
{
    for (i32 i = 0; i < e.np_count; i++)
        if (Selected(e.np_nodes[i]))
            return i;
    return -1;
}

static int NodeOpenClosed(NodeEditPath &e)
{
    // Without a selected node the path is opened at node 0.
    i32 s = FirstSelected(e);
    if (s < 0)
        s = 0;
    const i32 n = e.np_count;
    i32 *order = (i32 *)ObjAlloc(sizeof(i32) * (size_t)(n + 1));
    if (!order) {
        ObjReportSourceError(SourceName, 1645);
        return 0;
    }
    // The start node is repeated at the end, so the outline keeps its last segment: 4 nodes opened
    // at node 2 become 2, 3, 0, 1, 2.
    for (i32 k = 0; k <= n; k++)
        order[k] = (s + k) % n;
    ObjPath *p = Piece(e, order, n + 1, 1652);
    MemFree(order);
    if (!p)
        return 0;
    SetOpen(e.np_object, p);
    return 1;
}

// Cuts [from, to] into a duplicate appended to the list. 0 ends the split.
static int CutPiece(NodeEditPath &e, i32 from, i32 to, ObjList *list, int line)
{
    const i32 count = to - from + 1;
    i32 *order = (i32 *)ObjAlloc(sizeof(i32) * (size_t)count);
    if (!order) {
        ObjReportSourceError(SourceName, line);
        return 0;
    }
    // Both ends are included, so the next piece starts with the node this one ends on.
    for (i32 k = 0; k < count; k++)
        order[k] = from + k;
    ObjPath *p = Piece(e, order, count, line + 6);
    MemFree(order);
    if (!p)
        return 0;
    // The duplicate brings the object's other properties along; SetOpen then swaps its geometry
    // for the piece. Until the duplicate exists the piece has no owner and must be freed here on
    // failure.
    ObjRecord *d = ObjDuplicate(e.np_object);
    if (!d) {
        ObjNodeGeometryFree(p);
        return 0;
    }
    SetOpen(d, p);
    ObjListAppend(list, d);
    return 1;
}

static int NodeSplitClosed(NodeEditPath &e, ObjList *list)
{
    // Needs at least two selected nodes, which BreakAtNodes checks; one alone goes to
    // NodeOpenClosed.
    const i32 s = FirstSelected(e), n = e.np_count;
    i32 cut = s;
    for (i32 t = s + 1; t < n; t++) {
        if (!Selected(e.np_nodes[t]))
            continue;
        if (!CutPiece(e, cut, t, list, 1791))
            return 0;
        cut = t;
    }
    // The object itself keeps the part that runs from the last cut past the end to the first one.
    // With 6 nodes and 1, 3, 5 selected, duplicates get 1..3 and 3..5, and 6 - 5 + 1 + 1 = 3 nodes
    // stay: 5, 0, 1.
    const i32 keep = n - cut + s + 1;
    i32 *order = (i32 *)ObjAlloc(sizeof(i32) * (size_t)keep);
    if (!order) {
        ObjReportSourceError(SourceName, 1828);
        return 0;
    }
    for (i32 k = 0; k < keep; k++)
        order[k] = (cut + k) % n;
    ObjPath *p = Piece(e, order, keep, 1836);
    MemFree(order);
    if (!p)
        return 0;
    SetOpen(e.np_object, p);
    return 1;
}

static int NodeSplitOpen(NodeEditPath &e, ObjList *list)
{
    const i32 n = e.np_count;
    i32 cut = 0;
    // Only inner nodes cut. With 5 nodes and 0 and 2 selected, a duplicate gets 0..2 and the
    // object keeps 2..4.
    for (i32 t = 1; t + 1 < n; t++) {
        if (!Selected(e.np_nodes[t]))
            continue;
        if (!CutPiece(e, cut, t, list, 1703))
            return 0;
        cut = t;
    }
    // No inner node was selected: the path is left whole, and that counts as success so the caller
    // goes on to the next path.
    if (cut == 0)
        return 1;
    i32 *order = (i32 *)ObjAlloc(sizeof(i32) * (size_t)(n - cut));
    if (!order) {
        ObjReportSourceError(SourceName, 1737);
        return 0;
    }
    for (i32 k = 0; k < n - cut; k++)
        order[k] = cut + k;
    ObjPath *p = Piece(e, order, n - cut, 1737);
    MemFree(order);
    if (!p)
        return 0;
    SetOpen(e.np_object, p);
    return 1;
}

// A new joined object in the current object's place holding it as its
// only member; it becomes current. Null after reporting.
static ObjRecord *WrapInJoined(ObjRecord *cur, VirtualImage *vi)
{
    ObjRecord *j = ObjNew();
    if (!j)
        return nullptr;
    j->or_kind = OBJ_JOINED;
    // Both report their own failure.
    if (!ObjMembersSet(j) || !ObjAttrCopy(j->or_attr, cur->or_attr)) {
        ObjFree(j);
        return nullptr;
    }
    j->or_layer = cur->or_layer;
    const ObjRect base = { cur->or_baseBox[0], cur->or_baseBox[1], cur->or_baseBox[2], cur->or_baseBox[3] };
    XformInit(j->or_transform, &base);
    std::memcpy(j->or_displayBox, cur->or_displayBox, sizeof j->or_displayBox);
    std::memcpy(j->or_baseBox, cur->or_baseBox, sizeof j->or_baseBox);
    ObjList *world = WorldList(vi);
    // The join takes the object's place in the world list first; that clears the object's links,
    // and only then can it be appended to the member list.
    if (world && InList(world, cur))
        WorldReplace(world, cur, j);
    // The selection moves from the object to the join that now stands for it.
    cur->or_selected = 0;
    ObjListAppend(ObjMembers(j), cur);
    j->or_selected = 1;
    NodeHost.nh_setCurrent(j, 1);
    return j;
}

void BreakAtNodes(VirtualImage *vi)
{
    i32 rect[4];
    if (!NodeChangeStart(vi, rect))
        return;
    Feedback(vi);
    ObjRecord *cur = NodeHost.nh_current();
    ObjList *list = nullptr;
    // The pieces need a list to go into: an existing join gives its own, and an open path, or a
    // closed one with several nodes selected, is wrapped in a new join first. A closed path with a
    // single cut stays one object, so it is opened in place, and the null list skips the loop.
    if (cur->or_kind == OBJ_JOINED) {
        list = ObjMembers(cur);
    } else if (cur->or_kind == OBJ_OPEN_PATH || NodeBandedCount > 1) {
        ObjRecord *j = WrapInJoined(cur, vi);
        if (!j) {
            Feedback(vi);
            return;
        }
        list = ObjMembers(j);
    } else {
        NodeOpenClosed(NodeEditTable[0]);
    }
    for (i32 p = 0; list && p < NodeEditCount; p++) {
        NodeEditPath &e = NodeEditTable[p];
        i32 sel = 0;
        for (i32 i = 0; i < e.np_count; i++)
            sel += Selected(e.np_nodes[i]);
        int ok = 1;
        // Closed members without a selected node fall through unchanged.
        if (e.np_object->or_kind == OBJ_OPEN_PATH)
            ok = NodeSplitOpen(e, list);
        else if (sel == 1)
            ok = NodeOpenClosed(e);
        else if (sel >= 2)
            ok = NodeSplitClosed(e, list);
        // Pieces cut before a failure stay, so the bounds and the redraw below are still needed.
        if (!ok)
            break;
    }
    // Asked again, since WrapInJoined may have made a new join current. The members' bounds are
    // computed before those of the join.
    cur = NodeHost.nh_current();
    if (cur) {
        if (cur->or_kind == OBJ_JOINED)
            for (ObjRecord *m = ObjMembers(cur)->ol_head; m; m = m->or_next)
                ObjComputeBounds(m, m->or_transform, vi);
        cur->or_reflatten = 1;
        ObjComputeBounds(cur, cur->or_transform, vi);
    }
    NodeHost.nh_frameUpdate(vi);
    ObjRectUnion(rect, rect, NodeHost.nh_updateRect);
    Redraw(rect, vi);
    SetUndoRect(rect, vi);
    NodeTableFree();
    Feedback(vi);
}

// ==== by id ==========================================================================

void NodeCommand(int id, VirtualImage *vi)
{
    // Ids not listed here are ignored; 28310 and 28311 share one function, with 1 for lines and 0
    // for curves.
    switch (id) {
    case 28302: NodeDelete(vi); break;
    case 28303: NodeAdd(vi); break;
    case 28304: BreakAtNodes(vi); break;
    case 28305: NodeJoin(vi); break;
    case 28306: NodeMakeCusp(vi); break;
    case 28307: NodeMakeFlat(vi); break;
    case 28308: NodeMakeAsym(vi); break;
    case 28309: NodeMakeSym(vi); break;
    case 28310: NodeToLineOrCurve(1, vi); break;
    case 28311: NodeToLineOrCurve(0, vi); break;
    default: break;
    }
}
