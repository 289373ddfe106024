// objects/edit/objselect.cpp - selection, one-level object undo and the object
// clipboards of a window's object world.
#include "objects/edit/objselect.h"
#include <string.h>
#include "imagestore/vimage.h"
#include "objects/model/layertable.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objnodes.h"
#include "shell/config.h"
#include "shell/mem.h"

// Keeps one selection for the whole process, shared by the window commands, and builds picking,
// one-level undo and the object clipboards on it. The count and the current pointer must agree
// with the or_selected bytes in the window's list, so code here changes them together or recounts
// from the bytes. Picking walks the list from tail to head, so the tail counts as topmost. Editing
// commands take an undo checkpoint first and stop if it fails, then change the list, then rebuild
// and draw the frame. Undo exchanges the live list with the saved one, which makes a second call a
// redo.
i32 ObjSelectedCount;
ObjRecord *ObjCurrent;
ObjClipboard ObjDrawClipboard, ObjLassoClipboard;

// An empty default lets callers run the two hooks without a null test. LayerListHook has no such
// promise here and is tested before each call.
static void NoHook(VirtualImage *) {}
void (*ObjCaptionHook)(VirtualImage *) = NoHook;
void (*ObjSyncToolboxHook)(VirtualImage *) = NoHook;

static ObjWorld *WorldOf(const VirtualImage *vi) { return vi ? vi->vi_objWorld : nullptr; }
static ObjList *Objects(const VirtualImage *vi) { return &vi->vi_objWorld->ow_active.os_objects; }
static bool IsDraw(const VirtualImage *vi) { return (vi->vi_windowFlags & VIWIN_DRAW) != 0; }
static bool Outlines(const VirtualImage *vi) { return vi->vi_objWorld->ow_outlineView != 0; }

ObjClipboard *ObjClipboardOf(const VirtualImage *vi)
{
    return vi && IsDraw(vi) ? &ObjDrawClipboard : &ObjLassoClipboard;
}

static void Redraw(const i32 r[4], VirtualImage *vi)
{
    const ObjRect rect = { r[0], r[1], r[2], r[3] };
    ObjRedrawRect(&rect, vi);
}

// The view is synced first because the clip rectangle read next comes from the world. It is copied
// to a local, so the redraw works from a fixed rectangle.
void ObjRedrawView(VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    ObjWorldSyncView(vi);
    const PolyRect all = vi->vi_objWorld->ow_clip;
    ObjRedrawPixelRect(&all, vi);
}

i32 ObjActiveLayerId(const VirtualImage *vi)
{
    const LayerTable *t = LayerTableOf(vi);
    return t && t->lt_count > 0 ? (i32)t->lt_records[t->lt_active].lr_id : 0;
}

int ObjActiveLayerMakeUsable(VirtualImage *vi)
{
    LayerTable *t = LayerTableOf(vi);
    if (!t || t->lt_count < 1)
        return 0;
    LayerRecord &r = t->lt_records[t->lt_active];
    // Both bits must be set for the layer to count as usable. A layer that is visible but not
    // editable still gets both set, the list hook called and the view redrawn.
    if ((r.lr_flags & (LAYER_EDITABLE | LAYER_VISIBLE)) == (LAYER_EDITABLE | LAYER_VISIBLE))
        return 0;
    r.lr_flags |= LAYER_EDITABLE | LAYER_VISIBLE;
    if (LayerListHook)
        LayerListHook(vi, 0);
    ObjRedrawView(vi);
    return 1;
}

// {==== selection ==================================================================

void ObjSelectionDrop(ObjWorld *w)
{
    if (!w || !ObjCurrent)
        return;
    for (const ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next) {
        if (o == ObjCurrent) {
            ObjSelectedCount = 0;
            ObjCurrent = nullptr;
            return;
        }
    }
}

void ObjDeselectAll(VirtualImage *vi)
{
    // With no world or no selection there is no frame to draw, yet the globals and the node table
    // are still reset. This path accepts a null vi and leaves the or_selected bytes alone.
    if (!WorldOf(vi) || ObjSelectedCount <= 0) {
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        NodeTableFree();
        return;
    }
    // Must run before the flags are cleared, while the frame still describes the old selection.
    FrameFeedback(vi);
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next)
        o->or_selected = 0;
    ObjSelectedCount = 0;
    ObjCurrent = nullptr;
    // The node table points into the object that was selected.
    NodeTableFree();
}

// The frame is rebuilt before it is drawn, so the flags and count must already be final when this
// is called.
static void ShowSelection(VirtualImage *vi)
{
    SelectionFrameUpdate(0, vi);
    FrameFeedback(vi);
}

void ObjSelectAll(VirtualImage *vi)
{
    if (!WorldOf(vi) || !Objects(vi)->ol_head)
        return;
    ObjDeselectAll(vi);
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next) {
        // Objects on unusable layers are passed over. The last usable one in the list, which is
        // the topmost, ends up as ObjCurrent.
        if (!ObjLayerUsable(o->or_layer, vi))
            continue;
        o->or_selected = 1;
        ObjSelectedCount++;
        ObjCurrent = o;
    }
    if (ObjSelectedCount)
        ShowSelection(vi);
}

// Moves the selection one usable object along the list and wraps at the ends. With A, B, C in list
// order and C current, stepping up lands on A; if A's layer is unusable, it goes on to B.
static void SelectStep(VirtualImage *vi, bool up)
{
    ObjList *l = WorldOf(vi) ? Objects(vi) : nullptr;
    if (!l || !l->ol_head || l->ol_head == l->ol_tail || !ObjCurrent)
        return;
    // Saved before ObjDeselectAll, which sets ObjCurrent to null. It is also the stop mark: when
    // no other object is usable the loop comes back to it and selects it again.
    ObjRecord *start = ObjCurrent;
    ObjDeselectAll(vi);
    ObjRecord *o = start;
    do {
        o = up ? (o->or_next ? o->or_next : l->ol_head) : (o->or_prev ? o->or_prev : l->ol_tail);
    } while (o != start && !ObjLayerUsable(o->or_layer, vi));
    o->or_selected = 1;
    ObjSelectedCount = 1;
    ObjCurrent = o;
    ShowSelection(vi);
    ObjSyncToolboxHook(vi);
}

void ObjSelectNext(VirtualImage *vi) { SelectStep(vi, true); }
void ObjSelectPrev(VirtualImage *vi) { SelectStep(vi, false); }

// The band in order and the hit tolerance in object units.
struct Band {
    i32 x0, y0, x1, y1, tx, ty;
};

// Sorts the corners and converts the pixel tolerance to object units. Points (30, 5) and (10, 20)
// give x0 = 10, y0 = 5, x1 = 30, y1 = 20.
static Band BandOf(const i32 p[4], VirtualImage *vi)
{
    Band b = { p[0] < p[2] ? p[0] : p[2], p[1] < p[3] ? p[1] : p[3],
               p[0] < p[2] ? p[2] : p[0], p[1] < p[3] ? p[3] : p[1], ObjectMinFindRadius, ObjectMinFindRadius };
    ObjView v;
    ObjViewOf(vi, &v);
    ViewLengthToObj(&b.tx, &b.ty, &v);
    // The conversion can yield a negative length, and a negative tolerance would shrink the hit
    // area instead of widening it.
    if (b.tx < 0) b.tx = -b.tx;
    if (b.ty < 0) b.ty = -b.ty;
    return b;
}

// The whole display box must lie inside the band, edges included, and no tolerance applies. An
// object whose box is still unset never matches.
static bool Encloses(const Band &b, const ObjRecord *o)
{
    const i32 *d = o->or_displayBox;
    return d[0] != OBJ_BOX_UNSET && d[0] >= b.x0 && d[2] <= b.x1 && d[1] >= b.y0 && d[3] <= b.y1;
}

// The reverse of Encloses: the box, grown by the tolerance, must hold the whole band. With a box
// from 10 to 20 and tx = 3, a click at x = 22 hits because 23 >= 22, while one at 24 misses.
static bool Contains(const Band &b, const ObjRecord *o)
{
    const i32 *d = o->or_displayBox;
    return d[0] != OBJ_BOX_UNSET && d[0] - b.tx <= b.x0 && d[2] + b.tx >= b.x1 && d[1] - b.ty <= b.y0 &&
           d[3] + b.ty >= b.y1;
}

// Rebuilds the count and the current object from the or_selected bytes after toggling. The walk
// starts at the tail, so the topmost selected object becomes current.
static void Recount(VirtualImage *vi)
{
    ObjSelectedCount = 0;
    ObjCurrent = nullptr;
    for (ObjRecord *o = Objects(vi)->ol_tail; o; o = o->or_prev) {
        if (!o->or_selected)
            continue;
        if (!ObjCurrent)
            ObjCurrent = o;
        ObjSelectedCount++;
    }
}

void ObjSelectEnclosed(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    const Band b = BandOf(pts, vi);
    bool found = false;
    for (ObjRecord *o = Objects(vi)->ol_tail; o; o = o->or_prev) {
        if (!ObjLayerUsable(o->or_layer, vi) || !Encloses(b, o))
            continue;
        // The old selection is dropped only once something is found, so an empty band leaves it as
        // it was. The first hit is the topmost object and stays current while later hits are only
        // added.
        if (!found) {
            ObjDeselectAll(vi);
            ObjCurrent = o;
            found = true;
        }
        o->or_selected = 1;
        ObjSelectedCount++;
    }
    if (found)
        ShowSelection(vi);
}

void ObjToggleEnclosed(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    const Band b = BandOf(pts, vi);
    bool flipped = false;
    for (ObjRecord *o = Objects(vi)->ol_tail; o; o = o->or_prev) {
        if (!ObjLayerUsable(o->or_layer, vi) || !Encloses(b, o))
            continue;
        // Runs once, before the first flag flips, because the frame must still match the old
        // selection at that point.
        if (!flipped && ObjSelectedCount > 0)
            FrameFeedback(vi);
        flipped = true;
        o->or_selected ^= 1;
    }
    Recount(vi);
    if (ObjSelectedCount > 0 && flipped)
        ShowSelection(vi);
}

static ObjRecord *TopAt(const Band &b, VirtualImage *vi)
{
    for (ObjRecord *o = Objects(vi)->ol_tail; o; o = o->or_prev)
        if (ObjLayerUsable(o->or_layer, vi) && Contains(b, o))
            return o;
    return nullptr;
}

static void SelectAlone(ObjRecord *o, VirtualImage *vi)
{
    ObjDeselectAll(vi);
    o->or_selected = 1;
    ObjSelectedCount = 1;
    ObjCurrent = o;
    ShowSelection(vi);
}

void ObjSelectAtPoint(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    if (ObjRecord *o = TopAt(BandOf(pts, vi), vi))
        SelectAlone(o, vi);
}

void ObjToggleAtPoint(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    ObjRecord *o = TopAt(BandOf(pts, vi), vi);
    if (o) {
        if (ObjSelectedCount > 0)
            FrameFeedback(vi);
        o->or_selected ^= 1;
    }
    Recount(vi);
    if (ObjSelectedCount > 0) {
        SelectionFrameUpdate(0, vi);
        // The frame was drawn before the toggle only if an object was hit, so it is drawn again
        // only in that case.
        if (o)
            FrameFeedback(vi);
    }
}

// Whether the segment meets the rectangle (Liang-Barsky on doubles).
static bool SegmentMeets(double x0, double y0, double x1, double y1, const Band &b)
{
    // The band is widened by the tolerance on all sides, so a near miss still counts as a hit.
    const double l = b.x0 - b.tx, t = b.y0 - b.ty, r = b.x1 + b.tx, bt = b.y1 + b.ty;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // Each p and q pair is one edge: left, right, top, bottom. For a segment from (0, 5) to (10,
    // 5) and a widened band of 4 to 6 both ways, the left edge raises t0 to 0.4 and the right edge
    // lowers t1 to 0.6. The part between them is inside, so the result is true.
    const double p[4] = { -dx, dx, -dy, dy }, q[4] = { x0 - l, r - x0, y0 - t, bt - y0 };
    for (int i = 0; i < 4; i++) {
        // The segment runs parallel to this edge, so dividing would fail. It is either wholly
        // outside, when q is negative, or not limited by this edge.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double u = q[i] / p[i];
        if (p[i] < 0) { if (u > t1) return false; if (u > t0) t0 = u; }
        else          { if (u < t0) return false; if (u < t1) t1 = u; }
    }
    return true;
}

// Picks by the drawn line rather than the box, and only in outline view. Returns 1 after selecting
// the topmost hit alone; 0 leaves the selection untouched, so the caller can fall back to the box
// test.
int ObjPickByOutline(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi) || !Outlines(vi))
        return 0;
    const Band b = BandOf(pts, vi);
    for (ObjRecord *o = Objects(vi)->ol_tail; o; o = o->or_prev) {
        if (o->or_kind > OBJ_OPEN_PATH || !ObjLayerUsable(o->or_layer, vi))
            continue;
        // The contours are transient: flattened for the test, freed after.
        const bool built = o->or_reflatten || !o->or_polygons;
        if (built && !ObjComputeOutline(o, o->or_transform, vi))
            continue;
        bool meets = false;
        // The contour array ends at an entry with null points. A contour of n points gives n - 1
        // segments, so the inner loop stops one point early.
        for (const ContourEntry *c = o->or_polygons; !meets && c && c->ce_points; c++) {
            const PolyPoint *p = c->ce_points;
            for (i32 i = 0; !meets && i + 1 < c->ce_count; i++)
                meets = SegmentMeets(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, b);
        }
        // Only contours built for this test are freed; ones the object already had stay with it.
        if (built)
            ObjFreePolygons(o);
        if (meets) {
            SelectAlone(o, vi);
            return 1;
        }
    }
    return 0;
}

// The band in window pixels is smaller than the tolerance both ways.
static bool IsClick(const i32 pts[4], VirtualImage *vi)
{
    ObjView v;
    ObjViewOf(vi, &v);
    i32 x0 = pts[0], y0 = pts[1], x1 = pts[2], y1 = pts[3];
    ObjToWindow(&x0, &y0, &v);
    ObjToWindow(&x1, &y1, &v);
    const i32 w = x1 > x0 ? x1 - x0 : x0 - x1, h = y1 > y0 ? y1 - y0 : y0 - y1;
    return w < ObjectMinFindRadius && h < ObjectMinFindRadius;
}

void ObjSelectInRect(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    // Clearing first means that a click or band that hits nothing leaves nothing selected.
    ObjDeselectAll(vi);
    if (!IsClick(pts, vi))
        ObjSelectEnclosed(pts, vi);
    else if (!Outlines(vi) || !ObjPickByOutline(pts, vi))
        ObjSelectAtPoint(pts, vi);
    ObjSyncToolboxHook(vi);
}

void ObjSelectInRectAdd(const i32 pts[4], VirtualImage *vi)
{
    if (!WorldOf(vi))
        return;
    if (IsClick(pts, vi))
        ObjToggleAtPoint(pts, vi);
    else
        ObjToggleEnclosed(pts, vi);
    ObjSyncToolboxHook(vi);
}

// }====

// {==== undo =========================================================================

static LayerTable *CopyLayers(const LayerTable *src)
{
    if (!src)
        return nullptr;
    LayerTable *t = (LayerTable *)ObjAlloc(sizeof(LayerTable));
    if (!t)
        return nullptr;
    // Room for at least one record is requested, so an empty table does not turn into a zero-size
    // allocation.
    t->lt_records = (LayerRecord *)ObjAlloc(sizeof(LayerRecord) * (size_t)(src->lt_count > 0 ? src->lt_count : 1));
    if (!t->lt_records) {
        MemFree(t);
        return nullptr;
    }
    memcpy(t->lt_records, src->lt_records, sizeof(LayerRecord) * (size_t)src->lt_count);
    t->lt_count = src->lt_count;
    t->lt_active = src->lt_active;
    return t;
}

// Copies the list in order, all or nothing: when a duplicate fails, the copies made so far are
// freed and false is returned.
static bool CopyList(const ObjList *src, ObjList *dst)
{
    *dst = {};
    for (const ObjRecord *o = src->ol_head; o; o = o->or_next) {
        ObjRecord *c = ObjDuplicate(o);
        if (!c) {
            ObjListFree(dst);
            return false;
        }
        // Copies start unselected, so a list swapped in by undo agrees with the cleared selection
        // globals.
        c->or_selected = 0;
        ObjListAppend(dst, c);
    }
    return true;
}

// Both copies are made before the old undo is given up, so a failure
// leaves the old undo lists and layer table as they were.
int ObjUndoCheckpoint(const i32 rect[4], VirtualImage *vi)
{
    ObjWorld *w = WorldOf(vi);
    if (!w)
        return 0;
    LayerTable *layers = nullptr;
    if (IsDraw(vi) && LayerTableOf(vi)) {
        layers = CopyLayers(LayerTableOf(vi));
        if (!layers)
            return 0;
    }
    ObjList copy;
    if (!CopyList(&w->ow_active.os_objects, &copy)) {
        LayerTableFree(layers);
        return 0;
    }
    memcpy(w->ow_savedFileName, w->ow_fileName, sizeof w->ow_savedFileName);
    // A draw window without a layer table stores null here, which makes ObjUndoSwap leave the
    // layers alone.
    if (IsDraw(vi)) {
        LayerTableFree(w->ow_undoLayers);
        w->ow_undoLayers = layers;
    }
    memcpy(w->ow_active.os_undoRect, rect, sizeof w->ow_active.os_undoRect);
    ObjListFree(&w->ow_active.os_undo);
    w->ow_active.os_undo = copy;
    w->ow_active.os_undoPresent = 1;
    if (IsDraw(vi))
        vi->vi_windowFlags |= VIWIN_OBJCHANGED | VIWIN_UNRENDERED;
    return 1;
}

int ObjUndoCheckpointAll(VirtualImage *vi)
{
    static const i32 All[4] = { -32768, -32768, 32768, 32768 };
    return ObjUndoCheckpoint(All, vi);
}

void ObjUndoSwap(VirtualImage *vi)
{
    ObjWorld *w = WorldOf(vi);
    if (!w || !w->ow_active.os_undoPresent)
        return;
    // The selection points into the live list, which is about to become the undo list, so it has
    // to go before the exchange.
    ObjDeselectAll(vi);
    if (IsDraw(vi) && w->ow_undoLayers) {
        LayerTable *t = vi->vi_layerTables[0];
        vi->vi_layerTables[0] = w->ow_undoLayers;
        w->ow_undoLayers = t;
        if (LayerListHook)
            LayerListHook(vi, 0);
    }
    if (Outlines(vi))
        Redraw(w->ow_active.os_undoRect, vi);
    // The list headers trade places and no object is copied, so undo needs no object allocation.
    // os_undoPresent stays set, and the next call swaps everything back.
    const ObjList live = w->ow_active.os_objects;
    w->ow_active.os_objects = w->ow_active.os_undo;
    w->ow_active.os_undo = live;
    Redraw(w->ow_active.os_undoRect, vi);
    char name[sizeof w->ow_fileName];
    memcpy(name, w->ow_fileName, sizeof name);
    memcpy(w->ow_fileName, w->ow_savedFileName, sizeof name);
    memcpy(w->ow_savedFileName, name, sizeof name);
    ObjCaptionHook(vi);
}

// }====

// {==== clipboards ========================================================================

static void DisplayOutline(ObjRecord *o, VirtualImage *vi) { ObjDisplayKind(o, o->or_transform, vi); }

static void SelectedOutlines(VirtualImage *vi)
{
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next)
        if (o->or_selected)
            DisplayOutline(o, vi);
}

int ObjDeleteSelected(int cut, VirtualImage *vi)
{
    // The checkpoint duplicates the objects, so the originals can be freed or moved to the
    // clipboard without touching the undo copy.
    if (!WorldOf(vi) || ObjSelectedCount <= 0 || !ObjUndoCheckpoint(ObjUpdateRect, vi))
        return 0;
    if (Outlines(vi))
        SelectedOutlines(vi);
    ObjClipboard *clip = ObjClipboardOf(vi);
    if (cut) {
        ObjListFree(&clip->oc_objects);
        memcpy(clip->oc_rect, ObjUpdateRect, sizeof clip->oc_rect);
    }
    FrameFeedback(vi);
    ObjList *l = Objects(vi);
    for (ObjRecord *o = l->ol_head, *next; o; o = next) {
        // Read before the object is unlinked, since it may then be freed or have its links changed
        // by the clipboard list.
        next = o->or_next;
        if (!o->or_selected)
            continue;
        ObjListUnlink(l, o);
        // Cut hands the record itself to the clipboard, which owns it from here on; plain delete
        // frees it.
        if (cut)
            ObjListAppend(&clip->oc_objects, o);
        else
            ObjFree(o);
    }
    NodeTableFree();
    if (!Outlines(vi))
        Redraw(ObjUpdateRect, vi);
    ObjSelectedCount = 0;
    ObjCurrent = nullptr;
    return 1;
}

int ObjCopySelected(VirtualImage *vi)
{
    if (!WorldOf(vi) || ObjSelectedCount <= 0 || !ObjUndoCheckpoint(ObjUpdateRect, vi))
        return 0;
    ObjClipboard *clip = ObjClipboardOf(vi);
    memcpy(clip->oc_rect, ObjUpdateRect, sizeof clip->oc_rect);
    ObjListFree(&clip->oc_objects);
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next) {
        if (!o->or_selected)
            continue;
        ObjRecord *c = ObjDuplicate(o);
        if (!c)
            return 0;
        ObjListAppend(&clip->oc_objects, c);
    }
    return 1;
}

int ObjPaste(VirtualImage *vi)
{
    ObjClipboard *clip = ObjClipboardOf(vi);
    if (!WorldOf(vi) || !clip->oc_objects.ol_head)
        return 0;
    if (!ObjUndoCheckpoint(clip->oc_rect, vi)) {
        ObjSortByLayer(vi);
        return 0;
    }
    ObjDeselectAll(vi);
    // Comes after the checkpoint, which in a draw window has saved the layer table, so undo also
    // restores the layer's earlier flags.
    ObjActiveLayerMakeUsable(vi);
    const i32 layer = ObjActiveLayerId(vi);
    int result = 1;
    for (ObjRecord *o = clip->oc_objects.ol_head; o; o = o->or_next) {
        ObjSetLayer(o, layer);
        // A duplicate goes into the window and the original stays on the clipboard, so the same
        // content can be pasted again.
        ObjRecord *c = ObjDuplicate(o);
        if (!c) {
            result = 0;
            break;
        }
        c->or_selected = 1;
        ObjSetLayer(c, layer);
        ObjListAppend(Objects(vi), c);
        if (Outlines(vi))
            DisplayOutline(c, vi);
        ObjSelectedCount++;
        ObjCurrent = c;
    }
    if (!Outlines(vi))
        Redraw(clip->oc_rect, vi);
    if (ObjSelectedCount > 0)
        ShowSelection(vi);
    // Pasted objects were appended at the tail whatever their layer, so the list is put back in
    // layer order.
    ObjSortByLayer(vi);
    return result;
}

int ObjDupeSelected(VirtualImage *vi)
{
    if (!WorldOf(vi) || ObjSelectedCount <= 0 || !ObjUndoCheckpoint(ObjUpdateRect, vi))
        return 0;
    // Copies gather in a separate list, so the walk never meets them and a failed duplicate leaves
    // the live list unchanged.
    ObjList dupes = {};
    ObjRecord *topCopy = nullptr;
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next) {
        if (!o->or_selected)
            continue;
        ObjRecord *c = ObjDuplicate(o);
        if (!c) {
            ObjListFree(&dupes);
            return 0;
        }
        ObjListAppend(&dupes, c);
        topCopy = c;
    }
    ObjDeselectAll(vi);
    i32 dx = ObjectDupeOffsetX, dy = ObjectDupeOffsetY;
    ObjView v;
    ObjViewOf(vi, &v);
    ImageToObj(&dx, &dy, &v);
    while (ObjRecord *c = dupes.ol_head) {
        // Taking from the head and appending to the window's tail keeps the copies in their
        // original order above the existing objects.
        ObjListUnlink(&dupes, c);
        c->or_reflatten = 1;
        c->or_transform->ot_transX += dx;
        c->or_transform->ot_transY += dy;
        if (Outlines(vi) && !ObjDisplayKind(c, c->or_transform, vi)) {
            ObjFree(c);
            ObjListFree(&dupes);
            break;
        }
        c->or_selected = 1;
        ObjListAppend(Objects(vi), c);
        // Shifting an unset box would destroy the marker value that the hit tests look for.
        if (c->or_displayBox[0] != OBJ_BOX_UNSET) {
            c->or_displayBox[0] += dx; c->or_displayBox[2] += dx;
            c->or_displayBox[1] += dy; c->or_displayBox[3] += dy;
        }
        ObjComputeBounds(c, c->or_transform, vi);
        ObjSelectedCount++;
        ObjCurrent = c;
        if (c == topCopy)
            break;
    }
    ObjListFree(&dupes);
    SelectionFrameUpdate(0, vi);
    ObjWorld *w = vi->vi_objWorld;
    // The checkpoint recorded the rectangle from before the copies existed. It is widened to take
    // in their new place, so an undo redraws that area too.
    ObjRectUnion(w->ow_active.os_undoRect, w->ow_active.os_undoRect, ObjUpdateRect);
    if (!Outlines(vi))
        Redraw(ObjUpdateRect, vi);
    FrameFeedback(vi);
    return 1;
}

// }====

void ObjDeleteLayerObjects(VirtualImage *vi, i32 layer)
{
    if (!WorldOf(vi))
        return;
    // Deselecting comes first because ObjCurrent and the node table could point into an object
    // freed below. No checkpoint is taken and nothing is redrawn here.
    ObjDeselectAll(vi);
    ObjList *l = Objects(vi);
    for (ObjRecord *o = l->ol_head, *next; o; o = next) {
        next = o->or_next;
        if (o->or_layer == layer) {
            ObjListUnlink(l, o);
            ObjFree(o);
        }
    }
}

void ObjMoveLayerObjects(VirtualImage *vi, i32 layer)
{
    if (!WorldOf(vi))
        return;
    ObjDeselectAll(vi);
    // Read once before the loop; it is 0 when the window has no layer table. Objects keep their
    // place in the list, as no sort by layer follows.
    const i32 active = ObjActiveLayerId(vi);
    for (ObjRecord *o = Objects(vi)->ol_head; o; o = o->or_next)
        if (o->or_layer == layer)
            ObjSetLayer(o, active);
}
