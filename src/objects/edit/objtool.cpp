// objects/edit/objtool.cpp - rubber-band feedback of the drawing tools and the object
// made from the tool node buffer.
#include "objects/edit/objtool.h"
#include "objects/render/bitmapchoice.h"
#include <string.h>
#include "imagestore/vimage.h"
#include "objects/model/layertable.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objattr.h"
#include "objects/edit/objframe.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/render/objxor.h"
#include "shell/config.h"

// Draws the feedback of drawing gestures and turns the finished node buffer into an object. Box
// tools work from nodes 0 and 1; curves work from the placed nodes plus the moving point at index
// count, so the buffer needs room for one node more than the count. The feedback is XOR drawing,
// so state and nodes must match between the call that draws and the one that erases.
// ObjCreateFromTool builds the geometry, applies the attributes through a hook, takes an undo
// checkpoint and only then inserts the object.
i32 ObjToolNodeCount;
i32 ObjFillKind = OBJ_FILL_SOLID;
// Non-zero makes the handle functions lay the last node on the first and give both the same
// handles.
i32 CurveClosing;
// The equal sides make the bitmap constraint a square as long as no bitmap is chosen.
BitmapFillChoice BitmapFillCurrent = { -1, 10, 10, 0, 0 };

static void DefaultAttributes(ToolAttributes *a)
{
    *a = ToolAttributes();
    // With ta_settings left null, ApplyAttributes takes its plain branch: an opaque white fill and
    // an opaque black edge.
    a->ta_fill.cr_red = a->ta_fill.cr_green = a->ta_fill.cr_blue = 255;
    a->ta_fill.cr_alpha = a->ta_edge.cr_alpha = 255;
    a->ta_opacity = 255;
}
static void NoButtons(VirtualImage *) {}
// Both hooks are called without a null test, so a replacement must be a real function.
void (*ToolAttributesHook)(ToolAttributes *) = DefaultAttributes;
void (*LassoButtonsHook)(VirtualImage *) = NoButtons;

static i32 Abs(i32 v) { return v < 0 ? -v : v; }

// The constrained corner of a rectangle or oval drag into node 2.
static void Constrain(ObjNode *n, int lasso)
{
    // Nodes 0 and 1 stay as dragged; the result goes to node 2. ObjCreateFromTool reads nodes 0
    // and 1, so a constrained corner must be in node 1 by then.
    n[2] = n[1];
    const i32 x0 = n[0].on_x, y0 = n[0].on_y, x1 = n[1].on_x, y1 = n[1].on_y;
    const i32 dx = Abs(x0 - x1), dy = Abs(y0 - y1);
    if (ToolCtrlHeld) {
        // Ctrl makes a square of the longer side: from (10,10) to (50,20) dx is 40 and dy 10, so
        // the corner becomes (50,50).
        if (dy < dx)
            n[2].on_y = y0 < y1 ? y0 + dx : y0 - dx;
        else
            n[2].on_x = x1 > x0 ? x0 + dy : x0 - dy;
    } else if (!lasso && ObjFillKind == OBJ_FILL_BITMAP && BitmapFillCurrent.bf_width > 0 &&
               BitmapFillCurrent.bf_height > 0) {
        // The longer side is kept and the other follows the bitmap's proportions: a 200 by 100
        // bitmap dragged 60 wide gives 60 * 100 / 200 = 30 high. The product is taken in 64 bits
        // so that large coordinates do not overflow. A lasso gets no fill and skips this.
        const i32 bw = BitmapFillCurrent.bf_width, bh = BitmapFillCurrent.bf_height;
        if (dy < dx) {
            const i32 t = (i32)((i64)dx * bh / bw);
            n[2].on_y = y0 < y1 ? y0 + t : y0 - t;
        } else {
            const i32 t = (i32)((i64)dy * bw / bh);
            n[2].on_x = x1 > x0 ? x0 + t : x0 - t;
        }
    }
}

// Sorts the corners into left, top, right, bottom, whichever way the drag went.
static void BoxOf(const ObjNode &a, const ObjNode &b, i32 box[4])
{
    box[0] = a.on_x < b.on_x ? a.on_x : b.on_x;
    box[1] = a.on_y < b.on_y ? a.on_y : b.on_y;
    box[2] = a.on_x < b.on_x ? b.on_x : a.on_x;
    box[3] = a.on_y < b.on_y ? b.on_y : a.on_y;
}

// Uses a temporary object that never enters the world's lists and is freed here, so the feedback
// follows the same path as a displayed oval.
static void OvalOutline(const i32 box[4], VirtualImage *vi)
{
    ObjRecord *o = ObjNew();
    if (!o)
        return;
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    o->or_kind = OBJ_OVAL;
    if (ObjSetBoxGeometry(o, &r)) {
        ObjWorld *w = vi->vi_objWorld;
        ObjComputeBounds(o, o->or_transform, vi);
        o->or_reflatten = 1;
        // Outline view is forced for this one display and then put back, so the user's view mode
        // survives.
        const i32 saved = w->ow_outlineView;
        w->ow_outlineView = 1;
        ObjDisplayKind(o, o->or_transform, vi);
        w->ow_outlineView = saved;
    }
    ObjFree(o);
}

void ToolRubberBand(ObjNode *n, i32, i32 tool, int lasso, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    // In drag mode these two tools move something that exists: the feedback gets only the offset
    // from node 0 to node 1. Outside drag mode they fall through to the plain rectangle.
    if ((tool == 2121 || tool == 2120) && ObjDragMode) {
        ObjDragDelta[0] = n[1].on_x - n[0].on_x;
        ObjDragDelta[1] = n[1].on_y - n[0].on_y;
        if (tool == 2120)
            FrameFeedback(vi);
        else
            NodeDragFeedback(vi);
        return;
    }
    i32 box[4];
    if (tool == 2108 || tool == 2106) {
        Constrain(n, lasso);
        BoxOf(n[0], n[2], box);
    } else {
        BoxOf(n[0], n[1], box);
    }
    if (tool == 2106) {
        OvalOutline(box, vi);
        return;
    }
    ObjView v;
    ObjViewOf(vi, &v);
    ObjToWindow(&box[0], &box[1], &v);
    ObjToWindow(&box[2], &box[3], &v);
    XorRect(box[0], box[1], box[2], box[3], -1, vi);
}

// {==== curves ==========================================================================

static void Segment(const ObjNode &a, const ObjNode &b, VirtualImage *vi)
{
    // The curve leaves a along its outgoing handle and reaches b along its incoming one.
    ObjXorBezier(a.on_x, a.on_y, a.on_outX, a.on_outY, b.on_inX, b.on_inY, b.on_x, b.on_y, -1, 1, vi);
}

static void LineObj(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    ObjToWindow(&x0, &y0, &v);
    ObjToWindow(&x1, &y1, &v);
    XorLine(x0, y0, x1, y1, -1, vi);
}

void CurveXorToPoint(ObjNode *n, i32 count, i32 x, i32 y, VirtualImage *vi)
{
    // The point is passed by value, so snapping does not move the caller's copy.
    ObjSnapPoint(&x, &y, vi);
    if (count < 1)
        return;
    const ObjNode &a = n[count - 1];
    // The end has no handle yet, so its control point is laid on the end itself.
    ObjXorBezier(a.on_x, a.on_y, a.on_outX, a.on_outY, x, y, x, y, -1, 1, vi);
}

void CurveXorNodes(ObjNode *n, i32 count, const i32 rect[4], VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld || count < 2)
        return;
    ObjWorld *w = vi->vi_objWorld;
    const PolyRect r = { rect[0], rect[1], rect[2], rect[3] };
    PolyRect meet;
    // The given rectangle is cut with the world's clip: 0..100 across against 50..300 leaves
    // 50..100. An empty result draws nothing.
    meet.left = r.left > w->ow_clip.left ? r.left : w->ow_clip.left;
    meet.top = r.top > w->ow_clip.top ? r.top : w->ow_clip.top;
    meet.right = r.right < w->ow_clip.right ? r.right : w->ow_clip.right;
    meet.bottom = r.bottom < w->ow_clip.bottom ? r.bottom : w->ow_clip.bottom;
    if (meet.left > meet.right || meet.top > meet.bottom)
        return;
    // The narrowed clip must be put back after the loop, or later drawing would stay limited to
    // it.
    const PolyRect saved = w->ow_clip;
    w->ow_clip = meet;
    for (i32 i = 0; i + 1 < count; i++)
        Segment(n[i], n[i + 1], vi);
    w->ow_clip = saved;
}

// Compares in view units, so the reach on screen does not change with the zoom. Both axes must lie
// strictly below the radius.
static bool Near(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    i32 dx = x1 - x0, dy = y1 - y0;
    ObjLengthToView(&dx, &dy, &v);
    return Abs(dx) < ObjectMinFindRadius && Abs(dy) < ObjectMinFindRadius;
}

int CurveXorCloseTest(ObjNode *n, i32 count, VirtualImage *vi)
{
    if (count < 2)
        return 0;
    // Works on a copy, so the test leaves the moving node unsnapped.
    ObjNode c = n[count];
    ObjSnapPoint(&c.on_x, &c.on_y, vi);
    if (!Near(c.on_x, c.on_y, n[0].on_x, n[0].on_y, vi))
        return 0;
    // Closing gives node 0 new handles, so its first segment is XORed here with the old ones;
    // CurveSetHandles draws it again with the new.
    Segment(n[0], n[1], vi);
    return 1;
}

// Steps 1 and 2 of setting the handles: the offset d of the controls.
static void HandleOffset(ObjNode *n, i32 count, i32 px, i32 py, VirtualImage *vi, i32 *dx, i32 *dy)
{
    ObjNode &last = n[count - 1];
    // An exact copy is needed, as CurveGeometry recognises a closed path only by equal
    // coordinates.
    if (CurveClosing) {
        last.on_x = n[0].on_x;
        last.on_y = n[0].on_y;
    }
    *dx = n[count].on_x - last.on_x;
    *dy = n[count].on_y - last.on_y;
    // A move smaller than the find radius counts as none: the handles fall onto the node and it
    // becomes a corner.
    if (Near(px, py, n[count].on_x, n[count].on_y, vi))
        *dx = *dy = 0;
}

void CurveSetHandles(ObjNode *n, i32 count, i32 px, i32 py, VirtualImage *vi)
{
    if (count < 1)
        return;
    i32 dx, dy;
    HandleOffset(n, count, px, py, vi, &dx, &dy);
    ObjNode &last = n[count - 1];
    // The handles mirror each other about the node: a node at (100,100) with the moving point at
    // (120,110) gets out (120,110) and in (80,90).
    last.on_outX = last.on_x + dx;
    last.on_outY = last.on_y + dy;
    last.on_inX = last.on_x - dx;
    last.on_inY = last.on_y - dy;
    LineObj(last.on_outX, last.on_outY, last.on_inX, last.on_inY, vi);
    if (count > 1) {
        if (CurveClosing) {
            n[0].on_inX = last.on_inX; n[0].on_inY = last.on_inY;
            n[0].on_outX = last.on_outX; n[0].on_outY = last.on_outY;
            Segment(n[0], n[1], vi);
        }
        if (ObjectDrawMode)
            Segment(n[count - 2], last, vi);
    }
}

// Draws the same handle line as CurveSetHandles but stores no handles. While closing it still
// moves the last node, through HandleOffset.
void CurveXorHandle(ObjNode *n, i32 count, i32 px, i32 py, VirtualImage *vi)
{
    if (count < 1)
        return;
    i32 dx, dy;
    HandleOffset(n, count, px, py, vi, &dx, &dy);
    const ObjNode &last = n[count - 1];
    LineObj(last.on_x + dx, last.on_y + dy, last.on_x - dx, last.on_y - dy, vi);
}

void CurveHandleFeedback(ObjNode *n, i32 count, i32 px, i32 py, VirtualImage *vi)
{
    if (count < 1)
        return;
    // Snapping comes before the handles are set, since their offset is the difference of these two
    // nodes.
    if (ObjectDrawMode && !ToolDragging) {
        ObjSnapPoint(&n[count - 1].on_x, &n[count - 1].on_y, vi);
        ObjSnapPoint(&n[count].on_x, &n[count].on_y, vi);
    }
    CurveSetHandles(n, count, px, py, vi);
}

// }====

// {==== the new object ====================================================================

static int CurveGeometry(ObjRecord *o, ObjNode *n, i32 count, VirtualImage *vi, bool *closed)
{
    ObjWorld *w = vi->vi_objWorld;
    const i32 clip[4] = { w->ow_clip.left, w->ow_clip.top, w->ow_clip.right, w->ow_clip.bottom };
    // Repeats the curve in XOR to take the feedback off the screen. This must precede the count
    // change below, or the closing segment would be left out.
    CurveXorNodes(n, count, clip, vi);
    *closed = n[count - 1].on_x == n[0].on_x && n[count - 1].on_y == n[0].on_y;
    // The repeated end node is dropped, as the closed kind implies the last segment: four nodes
    // with the fourth on the first are stored as three.
    if (*closed && count > 2)
        count--;
    ObjPath *path = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    if (!path) {
        ObjReportSourceError("objdraw", 498);
        return 0;
    }
    path->op_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)count);
    if (!path->op_nodes) {
        ObjNodeGeometryFree(path);
        ObjReportSourceError("objdraw", 504);
        return 0;
    }
    path->op_count = count;
    i32 box[4] = { n[0].on_x, n[0].on_y, n[0].on_x, n[0].on_y };
    for (i32 i = 0; i < count; i++) {
        ObjNode c = n[i];
        // The flags are derived afresh: a handle lying on its node marks that side as straight.
        c.on_flags = 0;
        if (c.on_inX == c.on_x && c.on_inY == c.on_y)
            c.on_flags |= NODE_LINE_IN;
        if (c.on_outX == c.on_x && c.on_outY == c.on_y)
            c.on_flags |= NODE_LINE_OUT;
        path->op_nodes[i] = c;
        if (c.on_x < box[0]) box[0] = c.on_x;
        if (c.on_y < box[1]) box[1] = c.on_y;
        if (c.on_x > box[2]) box[2] = c.on_x;
        if (c.on_y > box[3]) box[3] = c.on_y;
    }
    // Attached only when complete, so after a failure the caller's ObjFree does not meet a path
    // that was already released.
    o->or_geometry = path;
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    XformInit(o->or_transform, &r);
    return 1;
}

static int ApplyAttributes(ObjRecord *o, VirtualImage *vi)
{
    ToolAttributes ta;
    // ta is not initialised, so the hook must fill in every field.
    ToolAttributesHook(&ta);
    ObjAttributes *a = o->or_attr;
    if (const SettingsBlock *s = ta.ta_settings) {
        // The edge style in the second colour, the fill of the chosen kind,
        // the shadow style: what the toolbox and the style dialogs show.
        EdgeStyle edge = s->sb_edgeStyle;
        edge.es_colour = ta.ta_edge;
        ObjSetEdgeStyle(o, &edge, vi, &ta.ta_edge, 0);
        // A failure leaves the object partly changed; ObjCreateFromTool then frees it.
        if (!ObjSetFill(&s->sb_ramp, a, ObjFillKind, ta.ta_opacity, &ta.ta_fill))
            return 0;
        ObjSetShadowStyle(o, &s->sb_shadowStyle, vi);
    } else {
        a->oa_edgeColour = ta.ta_edge;
        a->oa_fillKind = ObjFillKind;
        a->oa_fillOpacity = ta.ta_opacity;
        a->oa_points[0].gp_colour = ta.ta_fill;
        a->oa_fillTranslucent = ta.ta_opacity < 255 ? 1 : 0;
    }
    if (ObjFillKind == OBJ_FILL_BITMAP) {
        // Only a loaded bitmap is ever the current choice.
        if (BitmapFillCurrent.bf_index < 0)
            a->oa_fillKind = OBJ_FILL_NONE;
        a->oa_bitmapFill = BitmapFillCurrent.bf_index;
        a->oa_maskWord = BitmapSelectionMergeWord((u32)BitmapFillCurrent.bf_maskControl,
                                                  (u32)BitmapFillCurrent.bf_mergeMode);
    }
    // ImageToObj converts a pair, so the softness in pixels goes with a dummy second value.
    i32 soft = ta.ta_softness, unused = 0;
    ObjView v;
    ObjViewOf(vi, &v);
    ImageToObj(&soft, &unused, &v);
    a->oa_fillSoftness = soft;
    return 1;
}

int ObjCreateFromTool(ObjNode *n, i32 count, i32 tool, int lasso, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return 0;
    if (tool == 2122 && count < 2)
        return 1;
    ObjWorld *w = vi->vi_objWorld;
    int result = 0;
    // Starting a new lasso gives up the removed ones, even if making the object fails later.
    if (lasso)
        for (ObjList &l : w->ow_removedLassos)
            ObjListFree(&l);
    ObjRecord *o = ObjNew();
    if (o) {
        o->or_layer = ObjActiveLayerId(vi);
        bool ok, closed = false;
        if (tool == 2122) {
            ok = CurveGeometry(o, n, count, vi, &closed) != 0;
        } else {
            i32 box[4];
            BoxOf(n[0], n[1], box);
            const ObjRect r = { box[0], box[1], box[2], box[3] };
            ok = ObjSetBoxGeometry(o, &r) != 0;
        }
        // A lasso takes no edge, fill or shadow from the settings.
        if (ok && !lasso)
            ok = ApplyAttributes(o, vi) != 0;
        if (!ok) {
            ObjFree(o);
        } else {
            o->or_kind = tool == 2108 ? OBJ_RECT : tool == 2106 ? OBJ_OVAL : closed ? OBJ_CLOSED_PATH : OBJ_OPEN_PATH;
            ObjComputeBounds(o, o->or_transform, vi);
            o->or_reflatten = 1;
            // The first transform came from the node positions alone. It is set up again from the
            // base box, and the bounds must then be computed anew for it.
            if (tool == 2122) {
                const ObjRect base = { o->or_baseBox[0], o->or_baseBox[1], o->or_baseBox[2], o->or_baseBox[3] };
                XformInit(o->or_transform, &base);
                ObjComputeBounds(o, o->or_transform, vi);
                o->or_reflatten = 1;
            }
            const i32 m = ObjRenderMargin(o);
            const i32 *d = o->or_displayBox;
            // The margin widens the box on all sides: 10,20,50,60 with a margin of 3 becomes
            // 7,17,53,63. The checkpoint and the redraw use the same area.
            const i32 update[4] = { d[0] - m, d[1] - m, d[2] + m, d[3] + m };
            // The checkpoint comes before the insertion, so undo returns to a world without the
            // object. On failure no list holds it yet and it can be freed here.
            if (!ObjUndoCheckpoint(update, vi)) {
                ObjFree(o);
            } else {
                result = 1;
                ObjDeselectAll(vi);
                ObjListAppend(&w->ow_active.os_objects, o);
                ObjSortByLayer(vi);
                if (ObjActiveLayerMakeUsable(vi)) {
                    // made visible and editable: the whole view was redrawn
                } else if (w->ow_outlineView) {
                    // In outline view the new outline is simply drawn on top, and its success
                    // becomes the result.
                    result = ObjDisplayKind(o, o->or_transform, vi);
                } else {
                    const ObjRect r = { update[0], update[1], update[2], update[3] };
                    ObjRedrawRect(&r, vi);
                }
                if (!lasso) {
                    // Everything was deselected above, so the count is exactly 1. A lasso stays
                    // unselected.
                    o->or_selected = 1;
                    ObjCurrent = o;
                    ObjSelectedCount = 1;
                    SelectionFrameUpdate(0, vi);
                    FrameFeedback(vi);
                }
            }
        }
    }
    // Reached after a failure too, so the buttons are brought up to date either way.
    LassoButtonsHook(vi);
    return result;
}

// }====

// The attributes a new object takes from the settings, for objects made
// outside the drawing tools (finished text). 1, or 0 on failure.
int ObjToolApplyAttributes(ObjRecord *o, VirtualImage *vi) { return ApplyAttributes(o, vi); }
