// objects/render/objdisp.cpp - the object display pipeline.
#include "objects/render/objdisp.h"
#include <cstring>
#include "imagestore/vimage.h"
#include "imagestore/viewgeom.h"
#include "objects/render/objcurve.h"
#include "objects/model/objreport.h"
#include "objects/render/objrow.h"
#include "objects/render/objxor.h"
#include "objects/render/shade.h"
#include "objects/model/layertable.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"

// Draws a view's objects by walking the layer table from its last record to its first, once for
// background shadows and once for the objects themselves. Each object goes through ObjDisplayKind,
// which culls it against the world's clip and dispatches on its kind; composites and texts compose
// transforms and send their parts back through the same call until primitives reach the renderer
// as polygon lists. Per-thread state carries the joined queues, measure mode, glyph mode and
// shadow pass between these calls. Measuring takes the same path with rendering held back.
// Rendering into the image must be bracketed by ObjImageRenderBegin and ObjImageRenderEnd.
static const char SourceName[] = "objdisp";

// ==== services ==================================================================

static int  NoRowsBegin(VirtualImage *, const PolyRect *) { return 1; }
// The defaults let a display run with no window attached. Their return values matter: NoRowsBegin
// gives 1 because a 0 there ends the display before anything is drawn, while the plain answers
// give 0, which the callers read as no Escape, no text entry and no frame mode.
static void NoRows(VirtualImage *) {}
static void NoRect(VirtualImage *, const PolyRect *) {}
static int  NoAnswer(VirtualImage *) { return 0; }
static int  NoPending(void) { return 0; }
static void *NoCursor(void) { return nullptr; }
static void NoRestore(void *) {}
static void NoFeedback(VirtualImage *) {}
// The gradient mesh over the box, in the view's device pixels.
static int PlaceMesh(ObjAttributes *a, const i32 *box, const ObjTransform *t, int edgePass, VirtualImage *vi)
{
    ObjView view;
    ObjViewOf(vi, &view);
    return ShadePlaceMesh(a, edgePass, t, box, &view);
}
// Returns 1 because the callers pass the result to Stopped, which takes 0 as a failure and would
// abandon the whole text.
static int  NoBitmapFill(ObjRecord *, VirtualImage *, i32, i32) { return 1; }

// The entries are matched to the fields by position alone, so a new service must go in at the same
// place in the struct and here. Several neighbours share a signature, and swapping those would
// still compile.
static const ObjDisplayServices DefaultServices = {
    ObjRenderShadowed, ObjDisplayOutline, NoRowsBegin, NoRows, NoRows, NoRect, NoRect,
    NoAnswer, NoPending, NoCursor, NoRestore, NoFeedback, NoAnswer, NoAnswer, NoFeedback, NoPending,
    PlaceMesh, NoBitmapFill, NoFeedback,
};

// One table for the whole process, unlike the display state below, which is per thread. Services
// replaced here affect displays on every thread.
ObjDisplayServices ObjDisplay = DefaultServices;

void ObjDisplayServicesReset(void)
{
    ObjDisplay = DefaultServices;
}

// Thread-local because nesting, pass and mode are changed and put back around recursive calls;
// displays on two threads would otherwise disturb each other's queues.
static thread_local ObjDisplayState tlsDisplay;

ObjDisplayState *ObjDisplayStateGet(void)
{
    return &tlsDisplay;
}

// ==== boxes, views and culling ==================================================

void ObjRectUnion(i32 out[4], const i32 a[4], const i32 b[4])
{
    // Only element 0 marks a box as unset, so the other three may hold anything. The union of an
    // unset box and a set one is the set one; without this test the marker would take part in the
    // minimum.
    if (a[0] == OBJ_BOX_UNSET) {
        // memmove rather than memcpy, because callers accumulate with out equal to a, and the copy
        // may then be onto itself.
        std::memmove(out, b, sizeof(i32) * 4);
        return;
    }
    if (b[0] == OBJ_BOX_UNSET) {
        std::memmove(out, a, sizeof(i32) * 4);
        return;
    }
    // The result is built in a local first, since out may be one of the inputs. For example
    // {0,0,4,4} and {2,-1,9,3} give {0,-1,9,4}.
    i32 r[4] = { a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1],
                 a[2] > b[2] ? a[2] : b[2], a[3] > b[3] ? a[3] : b[3] };
    std::memcpy(out, r, sizeof r);
}

// Fits the image's own point mapping to the callback form of ObjView. The mapped point is written
// even when the result says it lies outside, so callers can still use the coordinates.
static int ImageToWindowMap(const ObjView *view, const i32 in[2], i32 out[2])
{
    const PvPoint p = { in[0], in[1] };
    PvPoint q;
    int inside = ImageToWindowPoint((const VirtualImage *)view->ov_image, &p, &q);
    out[0] = q.x;
    out[1] = q.y;
    return inside;
}

static int WindowToImageMap(const ObjView *view, const i32 in[2], i32 out[2])
{
    const PvPoint p = { in[0], in[1] };
    PvPoint q;
    int inside = WindowToImagePoint((const VirtualImage *)view->ov_image, &p, &q);
    out[0] = q.x;
    out[1] = q.y;
    return inside;
}

// Builds a snapshot of the image's zoom, origin and window edges. It also borrows pointers to the
// image and to its world's mapping, so the view must not outlive them, and it has to be built
// again after a scroll or zoom.
void ObjViewOf(const VirtualImage *vi, ObjView *v)
{
    ObjViewInit(v);
    v->ov_width = vi->vi_width;
    v->ov_height = vi->vi_height;
    // A zero numerator or denominator becomes 1, so a zoom that was never set, 0/0, reads as 1/1
    // and later scaling neither divides by zero nor collapses to nothing.
    v->ov_zoomXNum = vi->vi_zoomX.num ? vi->vi_zoomX.num : 1;
    v->ov_zoomXDen = vi->vi_zoomX.den ? vi->vi_zoomX.den : 1;
    v->ov_zoomYNum = vi->vi_zoomY.num ? vi->vi_zoomY.num : 1;
    v->ov_zoomYDen = vi->vi_zoomY.den ? vi->vi_zoomY.den : 1;
    v->ov_scrollX = vi->vi_origin.x;
    v->ov_scrollY = vi->vi_origin.y;
    v->ov_viewRect = { vi->vi_viewLeft, 0, vi->vi_viewRight, vi->vi_viewTop };
    v->ov_windowFlags = (vi->vi_windowFlags & VIWIN_DRAW) ? OBJ_WINDOW_DRAW : 0;
    v->ov_map = vi->vi_objWorld ? &vi->vi_objWorld->ow_mapping : nullptr;
    v->ov_image = vi;
    // Without its column and row maps the record maps by zoom and origin.
    if (vi->vi_columnMap && vi->vi_rowMap) {
        v->ov_imageToWindow = ImageToWindowMap;
        v->ov_windowToImage = WindowToImageMap;
    }
}

// While a redraw has narrowed the clip, the view does not widen it again.
static thread_local int tlsClipNarrowed;

// Brings the shared mapping and the clip in line with the window before a display. It does nothing
// while the world renders into the image, because it would overwrite the image mapping and clip
// that ObjImageRenderBegin installed.
void ObjWorldSyncView(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || w->ow_renderIntoImage)
        return;
    ObjView v;
    ObjViewOf(vi, &v);
    ObjSetViewMapping(&v);
    if (!tlsClipNarrowed)
        w->ow_clip = { vi->vi_viewLeft, 0, vi->vi_viewRight, vi->vi_viewTop };
}

// Switches the world from window to supersampled image coordinates and returns the clip it
// replaces. The caller keeps both that clip and v and hands them to ObjImageRenderEnd. The world
// must exist; it is not tested here.
PolyRect ObjImageRenderBegin(VirtualImage *vi, ObjView *v)
{
    ObjWorld *w = vi->vi_objWorld;
    ObjViewOf(vi, v);
    // The view is scaled before it is passed to ObjSetImageMapping, so the mapping is built from
    // supersampled measures.
    ObjMapSupersample(v);
    w->ow_renderIntoImage = 1;
    w->ow_mapping.om_renderIntoImage = 1;
    w->ow_supersample = 1;
    ObjSetImageMapping(v);
    // The screen clip has to be saved before the next line replaces it with the clip held in the
    // image mapping, as nothing else keeps it.
    const PolyRect screenClip = w->ow_clip;
    w->ow_clip = w->ow_mapping.om_clip;
    return screenClip;
}

// Undoes ObjImageRenderBegin with the same view. Until the flag is cleared ObjWorldSyncView stays
// inert and culling keeps working in image rows.
void ObjImageRenderEnd(VirtualImage *vi, const ObjView *v, const PolyRect &screenClip)
{
    ObjWorld *w = vi->vi_objWorld;
    w->ow_renderIntoImage = 0;
    w->ow_mapping.om_renderIntoImage = 0;
    w->ow_supersample = 0;
    ObjMapReset(v);
    ObjSetViewMapping(v);
    w->ow_clip = screenClip;
}

// The object's display box grown by its render margin misses the clip.
static bool Culled(ObjRecord *o, VirtualImage *vi)
{
    const ObjDisplayState &ds = tlsDisplay;
    // No culling while measuring, since the result is the new box itself, nor inside a joined
    // object, where a dropped member would change the combined shape. An unset box proves nothing
    // about where the object lies, so it is drawn.
    if (ds.ds_measureMode || ds.ds_joinedNesting > 0 || o->or_displayBox[0] == OBJ_BOX_UNSET)
        return false;
    ObjView v;
    ObjViewOf(vi, &v);
    i32 x0 = o->or_displayBox[0], y0 = o->or_displayBox[1];
    i32 x1 = o->or_displayBox[2], y1 = o->or_displayBox[3];
    // Rendering into the image, the clip is in image rows (row 0 at the
    // bottom), whatever the window shows.
    void (*map)(i32 *, i32 *, const ObjView *) = vi->vi_objWorld->ow_renderIntoImage ? ObjToImage : ObjToWindow;
    map(&x0, &y0, &v);
    map(&x1, &y1, &v);
    // The mapping can turn an axis round, which swaps low and high, so the corners are put in
    // order again before the comparison.
    if (y0 > y1) { i32 t = y0; y0 = y1; y1 = t; }
    if (x0 > x1) { i32 t = x0; x0 = x1; x1 = t; }
    // The margin is an object length, so it is scaled to the view before it is set against the
    // clip.
    i32 mx = ObjRenderMargin(o), my = mx;
    ObjLengthToView(&mx, &my, &v);
    const PolyRect &c = vi->vi_objWorld->ow_clip;
    // The sums are 64-bit because the margin can be as large as INT32_MAX. The edges count as
    // inside: with c.left at 100 and x1 at 90, a margin of 8 reaches 98 and is culled, while a
    // margin of 10 reaches 100 and is drawn.
    return (i64)x1 + mx < c.left || (i64)y1 + my < c.top || (i64)x0 - mx > c.right || (i64)y0 - my > c.bottom;
}

// ==== joined-object queues ======================================================

static int QueueAdd(ObjContourQueue *q, const ContourEntry &e)
{
    // One slot is kept for the end entry, so a queue of 4096 grows when it already holds 4095, to
    // 8192. The new block is obtained before the old one is freed, so a failed allocation leaves
    // the queue as it was.
    if (q->cq_count + 1 >= q->cq_capacity) {
        i32 capacity = q->cq_capacity ? q->cq_capacity * 2 : 4096;
        ContourEntry *n = (ContourEntry *)ObjAlloc(sizeof(ContourEntry) * (size_t)capacity);
        if (!n)
            return 0;
        if (q->cq_count)
            std::memcpy(n, q->cq_entries, sizeof(ContourEntry) * (size_t)q->cq_count);
        MemFree(q->cq_entries);
        q->cq_entries = n;
        q->cq_capacity = capacity;
    }
    q->cq_entries[q->cq_count++] = e;
    // The renderer receives the entries without a count, so the list is closed again after each
    // addition. The entry is copied by value but its points still belong to the object it came
    // from.
    q->cq_entries[q->cq_count] = ContourEntry();
    return 1;
}

static int QueueNew(ObjContourQueue *q, int line)
{
    *q = ObjContourQueue();
    q->cq_entries = (ContourEntry *)ObjAlloc(sizeof(ContourEntry) * 4096);
    if (!q->cq_entries) {
        ObjReportSourceError(SourceName, line);
        return 0;
    }
    q->cq_capacity = 4096;
    return 1;
}

static void QueueFree(ObjContourQueue *q)
{
    // Frees the entry array alone. The points are left to the objects that own them, which release
    // them through ObjFreePolygons.
    MemFree(q->cq_entries);
    *q = ObjContourQueue();
}

static int QueuesNew(void)
{
    // Both queues or neither: when the second allocation fails the first is given back, so a
    // caller that gets 0 has nothing to free.
    if (!QueueNew(&tlsDisplay.ds_closed, 696))
        return 0;
    if (!QueueNew(&tlsDisplay.ds_open, 705)) {
        QueueFree(&tlsDisplay.ds_closed);
        return 0;
    }
    return 1;
}

static void QueuesFree(void)
{
    QueueFree(&tlsDisplay.ds_closed);
    QueueFree(&tlsDisplay.ds_open);
}

// ==== primitives ================================================================

static bool OutlineView(const VirtualImage *vi)
{
    return vi->vi_objWorld && vi->vi_objWorld->ow_outlineView;
}

// Transforms the object's contours in place, refreshes both of its boxes on the way, then either
// queues the contours for an enclosing joined object or renders and frees them. Returns 1 when the
// object is culled or shown in outline view, since skipping is not a failure.
int ObjDisplayPolygons(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    ObjDisplayState &ds = tlsDisplay;
    double s = 0, c = 1;
    AngleSinCos(t->ot_angle, &s, &c);
    // The points are turned only when they are freshly flattened. A list kept without or_reflatten
    // is already in its final place, and applying the transform again would move it twice.
    if (o->or_reflatten && o->or_polygons) {
        bool first = true;
        for (ContourEntry *e = o->or_polygons; e->ce_points; e++) {
            PolyPoint *p = (PolyPoint *)e->ce_points;
            for (i32 i = 0; i < e->ce_count; i++) {
                // The first point replaces the old box instead of joining it; otherwise an object
                // that moved or shrank would keep its former extent. The base box is taken before
                // XformApply, the display box after it, because the same storage holds both
                // positions in turn.
                if (first) {
                    o->or_baseBox[0] = o->or_baseBox[2] = p[i].x;
                    o->or_baseBox[1] = o->or_baseBox[3] = p[i].y;
                }
                i32 base[4] = { p[i].x, p[i].y, p[i].x, p[i].y };
                ObjRectUnion(o->or_baseBox, o->or_baseBox, base);
                XformApply(t, &p[i].x, &p[i].y, s, c);
                if (first) {
                    o->or_displayBox[0] = o->or_displayBox[2] = p[i].x;
                    o->or_displayBox[1] = o->or_displayBox[3] = p[i].y;
                    first = false;
                }
                i32 disp[4] = { p[i].x, p[i].y, p[i].x, p[i].y };
                ObjRectUnion(o->or_displayBox, o->or_displayBox, disp);
            }
            // The queue shares the points with the object's own list. Open paths go to a separate
            // queue because they are stroked one at a time, while the closed contours are rendered
            // together as one shape.
            if (ds.ds_joinedNesting > 0 && e->ce_count > 0) {
                ObjContourQueue *q = o->or_kind == OBJ_OPEN_PATH ? &ds.ds_open : &ds.ds_closed;
                if (!QueueAdd(q, *e)) {
                    ObjReportSourceError(SourceName, q == &ds.ds_open ? 705 : 696);
                    return 0;
                }
            }
        }
    }
    // The points now hold transformed positions, so the next display has to flatten from the
    // geometry again.
    o->or_reflatten = 1;
    // Inside a joined object the polygons must stay alive, as the queue still points into them;
    // the outermost DisplayJoined or Measure deals with them later.
    if (ds.ds_joinedNesting > 0)
        return 1;
    int result = 1;
    // Culled again because the box is now fresh. The earlier test in ObjDisplayKind used the box
    // left by the previous display.
    if (!Culled(o, vi) && !OutlineView(vi) && o->or_polygons) {
        ObjWorld *w = vi->vi_objWorld;
        // The renderer gets a pointer to a copy, so whatever it does to the clip leaves the
        // world's own clip alone.
        PolyRect clip = w->ow_clip;
        result = ObjDisplay.ds_render(o->or_polygons, o->or_attr, w->ow_supersample, &clip, 0, 0, vi, o,
                                      ds.ds_glyphMode, t);
    }
    ObjPolyListFree(o->or_polygons);
    o->or_polygons = nullptr;
    return result;
}

// A new polygon list of one entry (and its end), or null after reporting.
static ContourEntry *PolyListNew(int line)
{
    ContourEntry *l = (ContourEntry *)ObjAlloc(sizeof(ContourEntry) * 2);
    if (!l)
        ObjReportSourceError(SourceName, line);
    return l;
}

static int DisplayPrimitive(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    // Measuring goes on to the polygons even in outline view, because the boxes are computed from
    // the flattened points.
    if (OutlineView(vi) && !tlsDisplay.ds_measureMode)
        return ObjDisplay.ds_outline(o, t, vi);
    if (o->or_reflatten) {
        // Indexed by or_kind, which is in range because KindDisplay sends only its first four
        // kinds here. The order must follow the kind values.
        static const int ListLines[4] = { 807, 917, 880, 843 };
        ObjPolyListFree(o->or_polygons);
        o->or_polygons = PolyListNew(ListLines[o->or_kind]);
        if (!o->or_polygons)
            return 0;
        int ok;
        switch (o->or_kind) {
        case OBJ_RECT:
            ok = ObjRectToPolygon(ObjBoxGeometry(o), &o->or_polygons[0]);
            break;
        case OBJ_OVAL:
            ok = ObjOvalToPolygon(ObjBoxGeometry(o), &o->or_polygons[0]);
            break;
        default:
            ok = ObjPathToPolygon(ObjPathOf(o), &o->or_polygons[0], o->or_kind == OBJ_CLOSED_PATH);
            if (!ok)
                ObjReportSourceError(SourceName, o->or_kind == OBJ_CLOSED_PATH ? 888 : 851);
            break;
        }
        if (!ok) {
            ObjPolyListFree(o->or_polygons);
            o->or_polygons = nullptr;
            return 0;
        }
    }
    // Set on every display rather than once, because the attributes may be lent by a text and
    // shared by many glyphs; a value left by an open path would otherwise carry over to the next
    // closed shape.
    o->or_attr->oa_outlineOnly = o->or_kind == OBJ_OPEN_PATH ? 1 : 0;
    return ObjDisplayPolygons(o, t, vi);
}

// ==== composites ================================================================

// Displays every member with the composition of t and its own transform;
// the display box becomes the union of the members'. 1 or 0.
static int DisplayMembers(ObjRecord *o, const ObjTransform *t, VirtualImage *vi, bool passReflatten)
{
    // Starts unset so that the first member's box is taken whole. A composite with no members ends
    // up with an unset box, which Culled never rejects.
    i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
    for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next) {
        // A group hands its own need to flatten down to its members. Joined objects pass false
        // here, as their members are marked by ObjFreePolygons once the queues have been rendered.
        if (passReflatten && o->or_reflatten)
            m->or_reflatten = 1;
        // The member's own transform is applied inside the parent's, and the composition lives on
        // the stack, so the stored transforms stay unchanged however deep the nesting goes.
        ObjTransform composed;
        ObjTransform inner = *m->or_transform;
        XformCompose(&composed, t, &inner);
        if (!ObjDisplayKind(m, &composed, vi))
            return 0;
        ObjRectUnion(box, box, m->or_displayBox);
    }
    std::memcpy(o->or_displayBox, box, sizeof box);
    return 1;
}

static int DisplayGroup(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    return DisplayMembers(o, t, vi, true);
}

static int DisplayOneMember(ObjRecord *m, const ObjTransform *t, VirtualImage *vi)
{
    ObjTransform composed;
    ObjTransform inner = *m->or_transform;
    XformCompose(&composed, t, &inner);
    return ObjDisplayKind(m, &composed, vi);
}

// Shows the first member through the shape of the second: the shape is displayed into a coverage
// mask, then the object is displayed against that mask. With one member there is nothing to crop
// by, so it is displayed plainly, and an empty list succeeds at once.
static int DisplayCropped(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    ObjRecord *object = ObjMembers(o)->ol_head;
    ObjRecord *shape = object ? object->or_next : nullptr;
    if (!shape)
        return object ? DisplayOneMember(object, t, vi) : 1;
    ObjRowState *rs = ObjRowStateGet();
    // The mask serves only a render: outlines and measuring draw nothing.
    const bool masked = !OutlineView(vi) && !tlsDisplay.ds_measureMode;
    if (masked && !ObjCoverageMaskAlloc(&vi->vi_objWorld->ow_clip))
        return 0;
    // The mask must be complete before the object uses it, so building and using are two separate
    // phases and the flags are never on together in this call.
    rs->ors_maskBuilding = masked;
    int ok = DisplayOneMember(shape, t, vi);
    rs->ors_maskBuilding = 0;
    if (ok) {
        rs->ors_masked = masked;
        // A drill object uses the mask inverted, so the object is kept outside the shape instead
        // of inside it.
        rs->ors_maskInverted = masked && (o->or_subFlags & OBJ_SUB_DRILL);
        ok = DisplayOneMember(object, t, vi);
        rs->ors_masked = rs->ors_maskInverted = 0;
    }
    // Released whether or not the members succeeded, which is why the failures above fall through
    // to here instead of returning.
    if (masked)
        ObjCoverageMaskFree();
    ObjRectUnion(o->or_displayBox, object->or_displayBox, shape->or_displayBox);
    return ok;
}

// Collects the contours of all its members, at any depth, into the two queues and renders them
// with this object's attributes instead of the members'. Nested joined objects add to the same
// queues, and the outermost one allocates, renders and frees them.
static int DisplayJoined(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    ObjDisplayState &ds = tlsDisplay;
    if (ds.ds_joinedNesting == 0 && !QueuesNew())
        return 0;
    // Raised before the members are displayed, because a count above zero is what makes
    // ObjDisplayPolygons queue contours instead of rendering them. It also turns culling off for
    // the members.
    ds.ds_joinedNesting++;
    int ok = DisplayMembers(o, t, vi, false);
    // An inner joined object stops here. Under Measure the count starts at 1, so even the
    // outermost one returns here and leaves the queues to Measure.
    if (--ds.ds_joinedNesting > 0)
        return ok;
    if (ok && !OutlineView(vi) && !ds.ds_measureMode) {
        ObjWorld *w = vi->vi_objWorld;
        ObjAttributes *a = o->or_attr;
        PolyRect clip = w->ow_clip;
        a->oa_outlineOnly = 0;
        if (ds.ds_closed.cq_count > 0)
            ok = ObjDisplay.ds_render(ds.ds_closed.cq_entries, a, w->ow_supersample, &clip, 0,
                                      (o->or_subFlags & OBJ_SUB_UNION) ? 1 : 0, vi, o, ds.ds_glyphMode, t);
        for (i32 i = 0; ok && i < ds.ds_open.cq_count; i++) {
            // Each open path is wrapped in its own closed list and rendered alone, with the
            // attributes set to outline only. The clip is copied afresh for every call, since the
            // previous call was given a pointer to it.
            ContourEntry one[2] = { ds.ds_open.cq_entries[i], ContourEntry() };
            a->oa_outlineOnly = 1;
            clip = w->ow_clip;
            ok = ObjDisplay.ds_render(one, a, w->ow_supersample, &clip, 0, 0, vi, o, ds.ds_glyphMode, t);
        }
        a->oa_outlineOnly = 0;
    }
    // The queues go first, then the members' polygons that their entries pointed into. This also
    // runs after a failure, so no contour list outlives the display.
    QueuesFree();
    for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
        ObjFreePolygons(m);
    return ok;
}

// ==== texts =====================================================================

static bool IsGradient(i32 kind)
{
    return kind != OBJ_FILL_NONE && kind != OBJ_FILL_SOLID && kind != OBJ_FILL_BITMAP;
}

// A text's bitmap fill holds a strip block in the world while it shows on
// the screen: give it back after the glyphs.
static void ReleaseStrip(VirtualImage *vi)
{
    // The condition leaves the block in place while rendering into the image; only a screen
    // display gives it back here.
    ObjWorld *w = vi->vi_objWorld;
    if (w->ow_render.rs_stripBlock && !w->ow_renderIntoImage)
        ObjDisplay.ds_releaseStrip(vi);
}

// A renderer failed or the user cancelled inside it.
static bool Stopped(int ok)
{
    // Both signs are needed: a service may return success and still have recorded a cancel code in
    // the display state, which DisplayPasses later picks up.
    return !ok || tlsDisplay.ds_cancelCode != 0;
}

// Displays the glyphs with the text's attributes lent to each.
static int DisplayTextGlyphs(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    ObjTextRecord *text = ObjTextOf(o);
    ObjDisplayState &ds = tlsDisplay;
    ObjAttributes *a = o->or_attr;
    const bool prepare = !OutlineView(vi) && !ds.ds_measureMode;
    // The mesh is placed once over the whole text's base box, so a gradient runs across the text
    // instead of starting again in every glyph. During the edge pass the fill kind is none, so
    // neither this nor the bitmap fill runs.
    if (prepare && IsGradient(a->oa_fillKind) && Stopped(ObjDisplay.ds_placeMesh(a, o->or_baseBox, t, 0, vi)))
        return 0;
    // Skipped in the shadow pass because DisplayText has then already prepared the bitmap fill
    // with the shadow's offset, and preparing it again at 0,0 would lose that offset.
    if (prepare && a->oa_fillKind == OBJ_FILL_BITMAP && !ds.ds_shadowPass &&
        Stopped(ObjDisplay.ds_bitmapFill(o, vi, 0, 0)))
        return 0;
    const int savedGlyph = ds.ds_glyphMode;
    ds.ds_glyphMode = 1;
    int ok = 1;
    const bool pollKeys = !ObjDisplay.ds_textEntryActive() && !OutlineView(vi);
    bool stop = false;
    for (i32 i = 0; ok && !stop && text && text->tr_lines && i < text->tr_lineCount; i++) {
        for (ObjRecord *g = text->tr_lines[i].tl_glyphs.ol_head; ok && g; g = g->or_next) {
            // A pending Escape ends the glyphs early but still returns success, so the caller
            // restores its attributes by the normal route and the text is not reported as failed.
            if (pollKeys && ObjDisplay.ds_escPending()) {
                stop = true;
                break;
            }
            // Spaces and joined glyphs without contours have nothing to draw. Skipping them also
            // keeps their boxes out of the text's display box.
            if (g->or_glyphChar == ' ' ||
                (g->or_kind == OBJ_JOINED && (!g->or_geometry || !ObjMembers(g)->ol_head)))
                continue;
            // The glyph borrows the text's attributes for one call and gets its own back straight
            // after, on failure too. Keeping the loan would leave two owners for the same
            // attributes.
            ObjAttributes *own = g->or_attr;
            g->or_attr = a;
            ok = DisplayOneMember(g, t, vi);
            g->or_attr = own;
            if (ok)
                ObjRectUnion(o->or_displayBox, o->or_displayBox, g->or_displayBox);
        }
    }
    if (!ds.ds_shadowPass)
        ReleaseStrip(vi);
    ds.ds_glyphMode = savedGlyph;
    return ok;
}

// The shadow's offset in device pixels: the distance turned by the angle,
// y turned round on the screen, a quarter while supersampling.
static void ShadowDeviceOffset(const ObjAttributes *a, VirtualImage *vi, i32 *dx, i32 *dy)
{
    AngleOffset(a->oa_shadowAngle, a->oa_shadowDistance, dx, dy);
    ObjView v;
    ObjViewOf(vi, &v);
    // The order matters: the length is scaled to device pixels first, then turned for the screen,
    // then divided. The division truncates toward zero, so a small offset can become 0 while
    // supersampling.
    ObjLengthToDevice(dx, dy, &v);
    const ObjWorld *w = vi->vi_objWorld;
    if (!w->ow_renderIntoImage)
        *dy = -*dy;
    if (w->ow_supersample) {
        *dx /= OBJ_SS_SIZE;
        *dy /= OBJ_SS_SIZE;
    }
}

// Splits a text into up to three runs over its glyphs: shadow, fill and edge. Each run switches
// attributes off for its duration and restores them afterwards, so the neighbouring glyphs' edges
// and shadows do not cover fills that are already drawn.
static int DisplayText(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    ObjDisplayState &ds = tlsDisplay;
    ObjAttributes *a = o->or_attr;
    const bool outline = OutlineView(vi), measure = ds.ds_measureMode != 0;
    // Cleared because the glyph boxes are added to it. If the background pass draws no shadow it
    // stays unset, and the object pass then does not cull the text.
    o->or_displayBox[0] = OBJ_BOX_UNSET;
    // Decides which of the two passes draws the shadow. With oa_shadowOnBackground set, the first
    // pass draws it below all objects and the second skips it. With it clear, the first pass draws
    // nothing and the second draws the shadow just before the text, over the objects beneath.
    if (a->oa_shadowOn && !measure && !outline && !a->oa_outlineOnly &&
        (ds.ds_shadowPass ? a->oa_shadowOnBackground : !a->oa_shadowOnBackground)) {
        if (a->oa_fillKind == OBJ_FILL_BITMAP) {
            i32 dx, dy;
            ShadowDeviceOffset(a, vi, &dx, &dy);
            if (Stopped(ObjDisplay.ds_bitmapFill(o, vi, dx, dy)))
                return 0;
        }
        const i32 savedPass = ds.ds_shadowPass;
        const u8 savedBack = a->oa_shadowOnBackground;
        // Both values are forced for this run so that the renderer treats it as a shadow pass even
        // when it happens within the object pass. They are put back before the result is tested.
        ds.ds_shadowPass = 1;
        a->oa_shadowOnBackground = 1;
        int ok = DisplayTextGlyphs(o, t, vi);
        ds.ds_shadowPass = savedPass;
        a->oa_shadowOnBackground = savedBack;
        if (a->oa_fillKind == OBJ_FILL_BITMAP)
            ReleaseStrip(vi);
        if (!ok)
            return 0;
    }
    // Tests the restored value: in the background pass the text is finished here, while in the
    // object pass its fill and edge still follow.
    if (ds.ds_shadowPass)
        return 1;
    const i32 nib = a->oa_nibShape, fill = a->oa_fillKind;
    const u8 shadow = a->oa_shadowOn;
    auto fillPass = [&]() {
        a->oa_nibShape = OBJ_NIB_NONE;
        a->oa_shadowOn = 0;
        int ok = DisplayTextGlyphs(o, t, vi);
        a->oa_nibShape = nib;
        a->oa_shadowOn = shadow;
        return ok;
    };
    auto edgePass = [&]() {
        // The fill run has already visited the glyphs, or will, so outline view needs no second
        // drawing and measuring no second set of boxes.
        if (outline || measure)
            return 1;
        a->oa_fillKind = OBJ_FILL_NONE;
        a->oa_shadowOn = 0;
        int ok = DisplayTextGlyphs(o, t, vi);
        a->oa_fillKind = fill;
        a->oa_shadowOn = shadow;
        return ok;
    };
    // The later run lies on top. The && also stops after a failed run, so the second one is not
    // started.
    if (a->oa_edgeOverFill)
        return fillPass() && edgePass();
    return edgePass() && fillPass();
}

// ==== dispatch ==================================================================

typedef int (*DisplayFn)(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);

// Indexed by or_kind, so the order must follow the kind values, and a new kind needs its entry
// here.
static const DisplayFn KindDisplay[OBJ_KIND_COUNT] = {
    DisplayPrimitive, DisplayPrimitive, DisplayPrimitive, DisplayPrimitive,
    DisplayText, DisplayJoined, DisplayGroup, DisplayCropped,
};

// The common entry for top-level objects, members and glyphs; t is the full transform down to this
// object, not just its own. An unknown kind or an image without a world gives 0, while a culled or
// empty object gives 1, so that it does not fail the composite around it.
int ObjDisplayKind(ObjRecord *o, const ObjTransform *t, VirtualImage *vi)
{
    if (o->or_kind >= OBJ_KIND_COUNT || !vi || !vi->vi_objWorld)
        return 0;
    if (Culled(o, vi))
        return 1;
    if (!o->or_geometry)
        return 1;
    return KindDisplay[o->or_kind](o, t, vi);
}

void ObjFreePolygons(ObjRecord *o)
{
    ObjPolyListFree(o->or_polygons);
    o->or_polygons = nullptr;
    // Set together with the freeing, since an empty list with the flag clear would be taken as
    // ready to use and nothing would be drawn.
    o->or_reflatten = 1;
    if (!o->or_geometry)
        return;
    // Goes down to the members, and for a text to its glyphs, because the contours hang on the
    // primitives at the bottom and not on the object itself.
    if (ObjIsComposite(o->or_kind)) {
        for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
            ObjFreePolygons(m);
    } else if (o->or_kind == OBJ_TEXT) {
        ObjTextRecord *text = ObjTextOf(o);
        for (i32 i = 0; text->tr_lines && i < text->tr_lineCount; i++)
            for (ObjRecord *g = text->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
                ObjFreePolygons(g);
    }
}

// A measure of one object without drawing; the contours stay on the
// object when keep is set.
static int Measure(ObjRecord *o, const ObjTransform *t, VirtualImage *vi, bool keep)
{
    ObjDisplayState &ds = tlsDisplay;
    // A measure inside a joined collection keeps the collection's queues.
    ObjDisplayState saved = ds;
    // The new queues overwrite the pointers in ds, but saved still holds the outer ones, so
    // restoring it brings back a collection that was partly gathered.
    if (!QueuesNew()) {
        ds = saved;
        return 0;
    }
    ds.ds_measureMode = 1;
    // A nesting of 1 makes the primitives queue their contours and return before rendering or
    // freeing, so the boxes are refreshed and the polygons are still there for keep.
    ds.ds_joinedNesting = 1;
    int ok = ObjDisplayKind(o, t, vi);
    QueuesFree();
    // Done before the state is restored and also after a failure, when some parts may already hold
    // contours.
    if (!keep || !ok)
        ObjFreePolygons(o);
    ds = saved;
    return ok;
}

int ObjComputeBounds(ObjRecord *o, const ObjTransform *t, VirtualImage *vi) { return Measure(o, t, vi, false); }

// On success the transformed contours stay on the object and its parts. The caller reads them
// there and releases them with ObjFreePolygons; a later display of the object replaces them.
int ObjComputeOutline(ObjRecord *o, const ObjTransform *t, VirtualImage *vi) { return Measure(o, t, vi, true); }

int ObjComputeSelectedBounds(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return 0;
    // Stops at the first object that cannot be measured, so after a 0 some selected objects have
    // new boxes and others still have their old ones.
    for (ObjRecord *o = w->ow_active.os_objects.ol_tail; o; o = o->or_prev)
        if (o->or_selected && !ObjComputeBounds(o, o->or_transform, vi))
            return 0;
    return 1;
}

// ==== world displays ============================================================

// Both passes over the layers. Returns 0 to go on, or the code that ended
// the walk (-1 Escape, a renderer's cancel code, or PV_ERR_REPORTED for a
// failed object, reported through failLines when given).
static int DisplayPasses(VirtualImage *vi, const int *failLines)
{
    ObjWorld *w = vi->vi_objWorld;
    ObjDisplayState &ds = tlsDisplay;
    const LayerTable *lt = LayerTableOf(vi);
    const bool outline = w->ow_outlineView != 0;
    const bool poll = !outline && !ObjDisplay.ds_textEntryActive();
    int code = 0;
    // Pass 0 draws background shadows and pass 1 the objects, so such a shadow never covers an
    // object, not even one on a lower layer. Outline view has no shadows and starts at pass 1.
    for (int pass = outline ? 1 : 0; pass < 2 && !code; pass++) {
        ds.ds_shadowPass = pass == 0;
        // The last record is the bottom layer: with three records the order is 2, 1, 0, and record
        // 0 ends on top. Objects whose layer is hidden or not in the table are not reached.
        for (i32 li = lt ? lt->lt_count - 1 : -1; li >= 0 && !code; li--) {
            const LayerRecord &layer = lt->lt_records[li];
            if (!(layer.lr_flags & LAYER_VISIBLE))
                continue;
            for (ObjRecord *o = w->ow_active.os_objects.ol_head; o && !code; o = o->or_next) {
                if (o->or_layer != (i32)layer.lr_id)
                    continue;
                if (poll && ObjDisplay.ds_escPressed(vi)) {
                    code = PV_ERR_CANCELLED;
                    break;
                }
                // Cleared for each object, so a code left by an earlier one is not mistaken for
                // this one's. After the call it takes precedence over ok, because a cancelled
                // renderer may return either value.
                ds.ds_cancelCode = 0;
                int ok = ObjDisplayKind(o, o->or_transform, vi);
                if (ds.ds_cancelCode)
                    code = ds.ds_cancelCode;
                else if (!ok) {
                    if (failLines)
                        ObjReportSourceError(SourceName, failLines[pass]);
                    code = PV_ERR_REPORTED;
                }
            }
        }
    }
    ds.ds_shadowPass = 0;
    return code;
}

static bool NeedRows(const ObjWorld *w)
{
    // Row buffers serve filled drawing on the screen. A caller must take this answer once and use
    // it for both begin and end, so that the two stay paired.
    return !w->ow_outlineView && !w->ow_renderIntoImage;
}

void ObjInvalidateRect(const PolyRect *rect, VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return;
    // Limited to the clip first, and dropped when nothing is left. Edges are inclusive, so a
    // rectangle that shares a single row or column with the clip is still passed on.
    PolyRect r = { rect->left > w->ow_clip.left ? rect->left : w->ow_clip.left,
                   rect->top > w->ow_clip.top ? rect->top : w->ow_clip.top,
                   rect->right < w->ow_clip.right ? rect->right : w->ow_clip.right,
                   rect->bottom < w->ow_clip.bottom ? rect->bottom : w->ow_clip.bottom };
    if (r.left <= r.right && r.top <= r.bottom)
        ObjDisplay.ds_invalidate(vi, &r);
}

int ObjDisplayAll(VirtualImage *vi, int keepCursor)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return 0;
    ObjWorldSyncView(vi);
    // With no objects there is nothing to render, but the area still has to be refreshed and the
    // grid and guides drawn, so this counts as a complete display.
    if (!w->ow_active.os_objects.ol_head) {
        ObjInvalidateRect(&w->ow_clip, vi);
        ObjDisplay.ds_gridGuides(vi, &w->ow_clip);
        return 1;
    }
    const bool rows = NeedRows(w);
    if (rows) {
        // A failure here returns before the wait cursor is set, so nothing has to be undone.
        if (!ObjDisplay.ds_rowsBegin(vi, &w->ow_clip))
            return 0;
        ObjDisplay.ds_rowsShow(vi);
    }
    void *cursor = keepCursor ? nullptr : ObjDisplay.ds_waitCursor();
    int code = DisplayPasses(vi, nullptr);
    if (rows)
        ObjDisplay.ds_rowsEnd(vi);
    if (!keepCursor)
        ObjDisplay.ds_restoreCursor(cursor);
    // On the screen an Escape is the user's own choice and ends quietly with 0. When rendering
    // into the image it goes on to be reported, because the result would be incomplete.
    if (code == PV_ERR_CANCELLED && !w->ow_renderIntoImage)
        return 0;
    // PV_ERR_REPORTED is left out of the report but still gives 0.
    if (code && code != PV_ERR_REPORTED)
        ReportError(code, nullptr);
    return code ? 0 : 1;
}

// Narrows the clip to its meet with r for one redraw; false when they do
// not meet.
struct ClipNarrowing {
    ObjWorld *w;
    PolyRect saved;
    bool meets;
    ClipNarrowing(VirtualImage *vi, const PolyRect &r) : w(vi->vi_objWorld), saved(w->ow_clip)
    {
        // The clip is refreshed from the window first and only then saved, so what the destructor
        // puts back is the current view. Inside another narrowing the refresh leaves the clip
        // alone, and the saved one is the outer, already narrowed clip.
        ObjWorldSyncView(vi);
        saved = w->ow_clip;
        // The meet of the two rectangles: a clip from 0 to 639 and a request from 600 to 700 leave
        // 600 to 639.
        PolyRect n = { r.left > saved.left ? r.left : saved.left, r.top > saved.top ? r.top : saved.top,
                       r.right < saved.right ? r.right : saved.right,
                       r.bottom < saved.bottom ? r.bottom : saved.bottom };
        meets = n.left <= n.right && n.top <= n.bottom;
        if (meets) {
            w->ow_clip = n;
            // Counts rather than flags, so narrowings can nest. While it is above zero
            // ObjWorldSyncView, which ObjDisplayAll calls, cannot widen the clip back to the whole
            // view.
            tlsClipNarrowed++;
        }
    }
    ~ClipNarrowing()
    {
        // When the rectangles did not meet the constructor changed nothing, so there is nothing to
        // put back.
        if (meets) {
            tlsClipNarrowed--;
            w->ow_clip = saved;
        }
    }
};

static bool AnySelected(const ObjWorld *w)
{
    for (const ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (o->or_selected)
            return true;
    return false;
}

// Redraws a rectangle given in the clip's own coordinates. The narrowing lasts to the end of the
// function, so the frame feedback is also drawn under the reduced clip.
void ObjRedrawPixelRect(const PolyRect *rect, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    ClipNarrowing narrow(vi, *rect);
    if (!narrow.meets)
        return;
    ObjWorld *w = vi->vi_objWorld;
    // In frame mode the objects are not drawn again and only the feedback is. Otherwise the
    // feedback follows the objects, so that it lies on top, and just when this is the active
    // window and something is selected.
    if (!ObjDisplay.ds_frameModeActive(vi)) {
        const bool rows = NeedRows(w);
        if (rows && !ObjDisplay.ds_rowsBegin(vi, &w->ow_clip))
            return;
        void *cursor = ObjDisplay.ds_waitCursor();
        // Indexed by pass: the first for a failure among the shadows, the second for one among the
        // objects.
        static const int FailLines[2] = { 1449, 1483 };
        DisplayPasses(vi, FailLines);
        if (rows)
            ObjDisplay.ds_rowsEnd(vi);
        ObjDisplay.ds_restoreCursor(cursor);
        if (!ObjDisplay.ds_isActiveWindow(vi) || !AnySelected(w))
            return;
    }
    ObjDisplay.ds_frameFeedback(vi);
}

void ObjRedrawRect(const ObjRect *rect, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    // The mapping must be current before the corners are converted, otherwise a scroll or zoom
    // since the last display would put the rectangle in the wrong place.
    ObjWorldSyncView(vi);
    ObjView v;
    ObjViewOf(vi, &v);
    i32 x0 = rect->left, y0 = rect->top, x1 = rect->right, y1 = rect->bottom;
    // Rendering into the image, the clip is in image rows (row 0 at the
    // bottom), whatever the window shows.
    void (*map)(i32 *, i32 *, const ObjView *) = vi->vi_objWorld->ow_renderIntoImage ? ObjToImage : ObjToWindow;
    map(&x0, &y0, &v);
    map(&x1, &y1, &v);
    // The vertical axis may run the other way in the window, so top and bottom can change places;
    // an unsorted rectangle would look empty to the narrowing.
    if (y0 > y1) { i32 t = y0; y0 = y1; y1 = t; }
    if (x0 > x1) { i32 t = x0; x0 = x1; x1 = t; }
    ClipNarrowing narrow(vi, { x0, y0, x1, y1 });
    if (narrow.meets)
        ObjDisplayAll(vi, 0);
}

// ==== layers ====================================================================

static const LayerRecord *LayerById(i32 layer, const VirtualImage *vi)
{
    const LayerTable *t = LayerTableOf(vi);
    for (i32 i = 0; t && i < t->lt_count; i++)
        if ((i32)t->lt_records[i].lr_id == layer)
            return &t->lt_records[i];
    return nullptr;
}

int ObjLayerVisible(i32 layer, const VirtualImage *vi)
{
    const LayerRecord *r = LayerById(layer, vi);
    return r && (r->lr_flags & LAYER_VISIBLE) ? 1 : 0;
}

int ObjLayerUsable(i32 layer, const VirtualImage *vi)
{
    const LayerRecord *r = LayerById(layer, vi);
    const u32 both = LAYER_VISIBLE | LAYER_EDITABLE;
    return r && (r->lr_flags & both) == both ? 1 : 0;
}

// Finds the first layer that is both visible and editable, from either end of the table. Record 0
// is the top one, so the search from the bottom reads index lt_count - 1 - k. Returns -1 when no
// layer qualifies.
static i32 UsableLayer(const VirtualImage *vi, bool top)
{
    const LayerTable *t = LayerTableOf(vi);
    const u32 both = LAYER_VISIBLE | LAYER_EDITABLE;
    for (i32 k = 0; t && k < t->lt_count; k++) {
        const LayerRecord &r = t->lt_records[top ? k : t->lt_count - 1 - k];
        if ((r.lr_flags & both) == both)
            return (i32)r.lr_id;
    }
    return -1;
}

i32 ObjTopUsableLayer(const VirtualImage *vi) { return UsableLayer(vi, true); }
i32 ObjBottomUsableLayer(const VirtualImage *vi) { return UsableLayer(vi, false); }

// Goes by position in the table, not by layer id: the smallest index is the topmost. Hidden layers
// count too, objects with an unknown layer are passed over, and -1 means no object lies on a known
// layer.
i32 ObjTopUsedLayer(const VirtualImage *vi)
{
    const ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    const LayerTable *t = LayerTableOf(vi);
    i32 best = -1, bestIndex = INT32_MAX;
    for (const ObjRecord *o = w ? w->ow_active.os_objects.ol_head : nullptr; o && t; o = o->or_next) {
        i32 index = LayerIndexOf(vi, o->or_layer);
        if (index >= 0 && index < bestIndex) {
            bestIndex = index;
            best = o->or_layer;
        }
    }
    return best;
}

void ObjDeselectHiddenLayers(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    // One selected object on a hidden or locked layer clears the whole selection, not just that
    // object, so the walk can end at the first one found.
    for (ObjRecord *o = w ? w->ow_active.os_objects.ol_head : nullptr; o; o = o->or_next)
        if (o->or_selected && !ObjLayerUsable(o->or_layer, vi)) {
            ObjDisplay.ds_deselectAll(vi);
            return;
        }
}

void ObjSortByLayer(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    const LayerTable *t = LayerTableOf(vi);
    if (!w || !t)
        return;
    ObjList &list = w->ow_active.os_objects;
    ObjList sorted = {};
    // Takes the layers from bottom to top and keeps the order within each, so the list ends up in
    // drawing order. With table ids 7 and 3, the objects of layer 3 come first and those of 7
    // after them.
    for (i32 li = t->lt_count - 1; li >= 0; li--) {
        const i32 id = (i32)t->lt_records[li].lr_id;
        for (ObjRecord *o = list.ol_head; o;) {
            // Read before the record is moved, because appending it to the other list changes its
            // or_next.
            ObjRecord *next = o->or_next;
            if (o->or_layer == id) {
                ObjListUnlink(&list, o);
                ObjListAppend(&sorted, o);
            }
            o = next;
        }
    }
    // Objects whose layer is not in the table keep their order on top
    // rather than being lost.
    for (ObjRecord *o = list.ol_head; o;) {
        ObjRecord *next = o->or_next;
        ObjListUnlink(&list, o);
        ObjListAppend(&sorted, o);
        o = next;
    }
    list = sorted;
}

int ObjLassoMaskRasterise(int, VirtualImage *)
{
    return 0;
}

int LassoMaskRow(u8 *row, i32 width, VirtualImage *vi)
{
    if (row && width > 0) std::memset(row, 0, (size_t)width);
    return ObjLassoMaskRasterise(0, vi);
}

// ==== render margin =============================================================

i32 ObjRenderMargin(const ObjRecord *o)
{
    const ObjAttributes *a = o->or_attr;
    i64 m = 2;
    if (a->oa_nibShape != OBJ_NIB_NONE) {
        // With a nib of 10 by 4 and an edge softness of 3 this gives 12 + 3 + 2 = 17. A fill
        // softness of 20 would then raise it to 22. The sums are 64-bit so that large attributes
        // cannot wrap round.
        i64 w = (i64)a->oa_nibWidth + 2, h = (i64)a->oa_nibHeight + 2;
        m = (w > h ? w : h) + a->oa_edgeSoftness + 2;
    }
    if (a->oa_fillKind != OBJ_FILL_NONE && (i64)a->oa_fillSoftness + 2 > m)
        m = (i64)a->oa_fillSoftness + 2;
    if (a->oa_shadowOn) {
        // The distance may be negative and is widened before its sign is changed, since the lowest
        // 32-bit value has no positive counterpart.
        i64 d = a->oa_shadowDistance < 0 ? -(i64)a->oa_shadowDistance : a->oa_shadowDistance;
        if (d + a->oa_shadowSoftness + 2 > m)
            m = d + a->oa_shadowSoftness + 2;
    }
    // Members of these kinds are drawn with their own attributes, so the widest member counts. A
    // joined object is drawn with its own attributes, and its members are therefore not asked.
    if ((o->or_kind == OBJ_GROUP || o->or_kind == OBJ_CROPPED) && o->or_geometry)
        for (const ObjRecord *mem = ((const ObjList *)o->or_geometry)->ol_head; mem; mem = mem->or_next) {
            i32 mm = ObjRenderMargin(mem);
            if (mm > m)
                m = mm;
        }
    return (i32)(m > INT32_MAX ? INT32_MAX : m < 0 ? 0 : m);
}
