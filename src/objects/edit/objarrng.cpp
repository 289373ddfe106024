// objects/edit/objarrng.cpp - the Arrange commands: restacking, group, join, union,
// crop, drill and their breaking apart.
#include "objects/edit/objarrng.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objnodes.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/model/layertable.h"

static const char Module[] = "objarrng";
enum { LINE_COMPOUND_MEMBERS = 390, LINE_JOIN_MEMBERS = 590 };

// {==== list helpers =======================================================================

static ObjWorld *World(const VirtualImage *vi) { return vi ? vi->vi_objWorld : nullptr; }
static ObjList *List(const VirtualImage *vi) { return &vi->vi_objWorld->ow_active.os_objects; }
static bool Outlines(const VirtualImage *vi) { return vi->vi_objWorld->ow_outlineView != 0; }
static bool Selection(const VirtualImage *vi, i32 least)
{
    return World(vi) && ObjSelectedCount >= least && ObjCurrent;
}

// Cuts the objects above o off the list into a list of their own.
static ObjList CutAbove(ObjList *l, ObjRecord *o)
{
    ObjList above = {};
    if (o->or_next) {
        above.ol_head = o->or_next;
        above.ol_tail = l->ol_tail;
        above.ol_head->or_prev = nullptr;
        o->or_next = nullptr;
        l->ol_tail = o;
    }
    return above;
}

ObjRecord *ObjNextUsableAbove(ObjRecord *o, VirtualImage *vi)
{
    for (ObjRecord *n = o ? o->or_next : nullptr; n; n = n->or_next)
        if (ObjLayerUsable(n->or_layer, vi))
            return n;
    return nullptr;
}

ObjRecord *ObjNextUsableBelow(ObjRecord *o, VirtualImage *vi)
{
    for (ObjRecord *n = o ? o->or_prev : nullptr; n; n = n->or_prev)
        if (ObjLayerUsable(n->or_layer, vi))
            return n;
    return nullptr;
}

void ObjInsertAfter(ObjRecord *o, ObjRecord *neighbour, VirtualImage *vi)
{
    ObjListInsertAfter(List(vi), o, neighbour);
}

void ObjInsertBefore(ObjRecord *o, ObjRecord *neighbour, VirtualImage *vi)
{
    ObjListInsertBefore(List(vi), o, neighbour);
}

// A layer id of -1 (the window has no usable layer, or no table) leaves
// the object on its own layer.
static void GiveLayer(ObjRecord *o, i32 layer)
{
    if (layer >= 0)
        ObjSetLayer(o, layer);
}

// Unlinks the selected objects, in their order, into a list of their own,
// each given the layer.
static ObjList TakeSelected(ObjList *l, i32 layer)
{
    ObjList side = {};
    for (ObjRecord *o = l->ol_head, *next; o; o = next) {
        next = o->or_next;
        if (!o->or_selected)
            continue;
        ObjListUnlink(l, o);
        GiveLayer(o, layer);
        ObjListAppend(&side, o);
    }
    return side;
}

// Copies the attributes over the object's own, which stay when the copy
// fails. 1, or 0 (reported by the copy).
static int AttrAssign(ObjAttributes *dst, const ObjAttributes *src)
{
    ObjAttributes copy;
    if (!ObjAttrCopy(&copy, src))
        return 0;
    ObjAttrFreeBuffers(dst);
    *dst = copy;
    return 1;
}

// }====

// {==== the command frame ===================================================================

// The checkpoint every command takes before it changes anything; the
// rectangle it records is the one the redraw starts from.
static bool Checkpoint(VirtualImage *vi, i32 before[4])
{
    for (int i = 0; i < 4; i++)
        before[i] = ObjUpdateRect[i];
    return ObjUndoCheckpoint(ObjUpdateRect, vi) != 0;
}

// After a change (the pick frame already erased): a new selection is
// measured and framed, the redraw covers what the selection covered before
// and after (the undo rectangle grows to match, so that undo repaints it
// all), and the frame is drawn again.
static void Finish(VirtualImage *vi, const i32 before[4], bool reframe, bool redraw)
{
    if (reframe && ObjSelectedCount > 0) {
        ObjComputeSelectedBounds(vi);
        SelectionFrameUpdate(0, vi);
    }
    i32 r[4];
    ObjRectUnion(r, before, ObjUpdateRect);
    i32 *undo = World(vi)->ow_active.os_undoRect;
    ObjRectUnion(undo, undo, r);
    if (redraw && !Outlines(vi)) {
        const ObjRect rect = { r[0], r[1], r[2], r[3] };
        ObjRedrawRect(&rect, vi);
    }
    FrameFeedback(vi);
}

// }====

// {==== restacking ==========================================================================

// Moves the selection above (or below) every other object, into the top
// (or bottom) usable layer.
static void Restack(VirtualImage *vi, bool front)
{
    if (!Selection(vi, 1))
        return;
    const i32 layer = front ? ObjTopUsableLayer(vi) : ObjBottomUsableLayer(vi);
    i32 before[4];
    if (!Checkpoint(vi, before))
        return;
    FrameFeedback(vi);
    ObjList *l = List(vi);
    ObjList side = TakeSelected(l, layer);
    if (front) {
        ObjListConcat(l, &side);
    } else {
        ObjListConcat(&side, l);
        *l = side;
    }
    Finish(vi, before, false, true);
}

void ObjToFront(VirtualImage *vi) { Restack(vi, true); }

void ObjToBack(VirtualImage *vi) { Restack(vi, false); }

// Walking from the top down for a pull (from the bottom up for a push),
// the next object to visit taken before the move, each selected object
// passes the nearest usable object above (below) it and takes its layer;
// so each moves at most once.
static void StepOne(VirtualImage *vi, bool up)
{
    if (!Selection(vi, 1))
        return;
    i32 before[4];
    if (!Checkpoint(vi, before))
        return;
    FrameFeedback(vi);
    ObjSortByLayer(vi);
    ObjList *l = List(vi);
    for (ObjRecord *o = up ? l->ol_tail : l->ol_head, *following; o; o = following) {
        following = up ? o->or_prev : o->or_next;
        if (!o->or_selected)
            continue;
        ObjRecord *passed = up ? ObjNextUsableAbove(o, vi) : ObjNextUsableBelow(o, vi);
        if (!passed)
            continue;
        ObjListUnlink(l, o);
        if (up)
            ObjListInsertAfter(l, o, passed);
        else
            ObjListInsertBefore(l, o, passed);
        ObjSetLayer(o, passed->or_layer);
    }
    Finish(vi, before, false, true);
}

void ObjPullOne(VirtualImage *vi) { StepOne(vi, true); }

void ObjPushOne(VirtualImage *vi) { StepOne(vi, false); }

// }====

// {==== compounds ===========================================================================

// A compound of the kind with an empty member list and the current
// object's attributes, or null (nothing linked; a failed member list is
// reported at the given line).
static ObjRecord *NewCompound(u8 kind, u32 subFlags, const ObjRecord *current, int line)
{
    ObjRecord *c = ObjNew();
    if (!c)
        return nullptr;
    ObjList *members = (ObjList *)ObjAlloc(sizeof(ObjList));
    if (!members) {
        ObjFree(c);
        ObjReportSourceError(Module, line);
        return nullptr;
    }
    c->or_kind = kind;
    c->or_subFlags = subFlags;
    c->or_geometry = members;
    if (!AttrAssign(c->or_attr, current->or_attr)) {
        ObjFree(c);
        return nullptr;
    }
    return c;
}

// The layer of a new compound: the top layer that holds any object, as
// long as it is visible and editable; else the top layer among the
// selected objects (all of which are usable), so that the compound never
// lands on a hidden or locked layer where it could not be seen or picked.
static i32 CompoundLayer(VirtualImage *vi)
{
    const i32 top = ObjTopUsedLayer(vi);
    if (top >= 0 && ObjLayerUsable(top, vi))
        return top;
    const LayerTable *t = LayerTableOf(vi);
    i32 best = ObjCurrent->or_layer, bestIndex = LayerIndexOf(vi, best);
    for (const ObjRecord *o = List(vi)->ol_head; o && t; o = o->or_next) {
        if (!o->or_selected)
            continue;
        const i32 index = LayerIndexOf(vi, o->or_layer);
        if (index >= 0 && (bestIndex < 0 || index < bestIndex)) {
            bestIndex = index;
            best = o->or_layer;
        }
    }
    return best;
}

// The new compound becomes the one selected object, framed.
static void SelectCompound(ObjRecord *c, const i32 box[4], VirtualImage *vi)
{
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    XformInit(c->or_transform, &r);
    c->or_reflatten = 1;
    for (int i = 0; i < 4; i++)
        c->or_displayBox[i] = c->or_baseBox[i] = box[i];
    if (box[0] == OBJ_BOX_UNSET)
        ObjComputeBounds(c, c->or_transform, vi);
    c->or_selected = 1;
    ObjSelectedCount = 1;
    ObjCurrent = c;
}

static void FlattenText(ObjList *dest, ObjRecord *text, const ObjTransform *t, i32 layer);

// How a selected object goes into a new compound's members.
typedef void (*TakeMember)(ObjList *members, ObjRecord *o, i32 layer);

static void TakeAsIs(ObjList *members, ObjRecord *o, i32 layer)
{
    GiveLayer(o, layer);
    ObjListAppend(members, o);
}

// Groups and texts are flattened into their members.
static void TakeFlattened(ObjList *members, ObjRecord *o, i32 layer)
{
    if (ObjIsComposite(o->or_kind)) {
        if (o->or_geometry)
            ObjFlattenInto(members, ObjMembers(o), o, o->or_transform, 0, layer);
        ObjFree(o);
    } else if (o->or_kind == OBJ_TEXT) {
        FlattenText(members, o, o->or_transform, layer);
    } else {
        TakeAsIs(members, o, layer);
    }
}

// Moves the selected objects through take into a new compound after the
// current object; the compound becomes the one selected. 0 when out of
// memory, else 1.
static int BuildCompound(VirtualImage *vi, u8 kind, u32 subFlags, int line, TakeMember take)
{
    i32 before[4];
    if (!Checkpoint(vi, before))
        return 1;
    ObjRecord *current = ObjCurrent;
    ObjRecord *c = NewCompound(kind, subFlags, current, line);
    if (!c)
        return 0;
    FrameFeedback(vi);
    const i32 layer = CompoundLayer(vi);
    GiveLayer(c, layer);
    ObjList *l = List(vi);
    ObjListInsertAfter(l, c, current);
    i32 box[4] = { current->or_displayBox[0], current->or_displayBox[1], current->or_displayBox[2],
                   current->or_displayBox[3] };
    ObjList *members = ObjMembers(c);
    for (ObjRecord *o = l->ol_head, *next; o; o = next) {
        next = o->or_next;
        if (!o->or_selected)
            continue;
        ObjListUnlink(l, o);
        o->or_selected = 0;
        ObjRectUnion(box, box, o->or_displayBox);
        take(members, o, layer);
    }
    SelectCompound(c, box, vi);
    SelectionFrameUpdate(0, vi);
    Finish(vi, before, false, true);
    return 1;
}

int ObjMakeCompound(VirtualImage *vi, int kind, int drill)
{
    if (!Selection(vi, 2) || (kind != OBJ_GROUP && kind != OBJ_CROPPED))
        return 1;
    return BuildCompound(vi, (u8)kind, drill ? (u32)OBJ_SUB_DRILL : 0u, LINE_COMPOUND_MEMBERS, TakeAsIs);
}

int ObjGroup(VirtualImage *vi) { return ObjMakeCompound(vi, OBJ_GROUP, 0); }
int ObjCropDrill(VirtualImage *vi, int drill) { return ObjMakeCompound(vi, OBJ_CROPPED, drill); }

static bool IsSpaceGlyph(const ObjRecord *o) { return o->or_glyphChar == ' '; }

// Each line of a text flattened into dest (glyph mode), then the text freed.
static void FlattenText(ObjList *dest, ObjRecord *text, const ObjTransform *t, i32 layer)
{
    ObjTextRecord *tr = ObjTextOf(text);
    for (i32 i = 0; tr && tr->tr_lines && i < tr->tr_lineCount; i++)
        ObjFlattenInto(dest, &tr->tr_lines[i].tl_glyphs, text, t, 1, layer);
    ObjFree(text);
}

void ObjFlattenInto(ObjList *dest, ObjList *source, ObjRecord *, const ObjTransform *t, int glyphMode,
                    i32 layer)
{
    while (ObjRecord *m = source->ol_head) {
        ObjListUnlink(source, m);
        ObjTransform x = *m->or_transform;
        if (t)
            XformCompose(&x, t, &x);
        if (ObjIsComposite(m->or_kind)) {
            if (!(glyphMode && IsSpaceGlyph(m)) && m->or_geometry)
                ObjFlattenInto(dest, ObjMembers(m), m, &x, 0, layer);
            ObjFree(m);
        } else if (m->or_kind == OBJ_TEXT) {
            FlattenText(dest, m, &x, layer);
        } else if (glyphMode && IsSpaceGlyph(m)) {
            ObjFree(m);
        } else {
            *m->or_transform = x;
            m->or_reflatten = 1;
            m->or_selected = 0;
            GiveLayer(m, layer);
            ObjListAppend(dest, m);
        }
    }
}

int ObjJoinUnion(int unite, VirtualImage *vi)
{
    if (!Selection(vi, 2))
        return 1;
    return BuildCompound(vi, OBJ_JOINED, unite ? (u32)OBJ_SUB_UNION : 0u, LINE_JOIN_MEMBERS, TakeFlattened);
}

// }====

// {==== breaking apart ======================================================================

// After a break: a selection of none leaves nothing flagged, so that the
// count and the flags agree.
static void SettleSelection(VirtualImage *vi)
{
    if (ObjSelectedCount > 0)
        return;
    for (ObjRecord *o = List(vi)->ol_head; o; o = o->or_next)
        o->or_selected = 0;
    ObjCurrent = nullptr;
}

// The start of a break: the objects above owner are set aside (returned)
// and owner leaves l; nothing is selected.
static ObjList BreakStart(ObjList *l, ObjRecord *owner)
{
    ObjList aside = CutAbove(l, owner);
    ObjListUnlink(l, owner);
    ObjSelectedCount = 0;
    ObjCurrent = nullptr;
    return aside;
}

// A member taken out of owner into l: its transform composed with the
// owner's, selected (the last so taken is the current object) when select
// is set.
static void BreakLift(ObjList *l, ObjRecord *m, const ObjRecord *owner, bool select)
{
    m->or_reflatten = 1;
    m->or_selected = 0;
    if (select) {
        m->or_selected = 1;
        ObjCurrent = m;
        ObjSelectedCount++;
    }
    XformCompose(m->or_transform, owner->or_transform, m->or_transform);
    ObjListAppend(l, m);
}

// The end of a break: owner is freed when every member left it, else it
// goes back unselected, above the members taken out; the objects set
// aside return on top.
static void BreakEnd(ObjList *l, ObjRecord *owner, int result, ObjList *aside)
{
    if (result) {
        ObjFree(owner);
    } else {
        owner->or_selected = 0;
        ObjListAppend(l, owner);
    }
    ObjListConcat(l, aside);
}

int ObjBreakCompound(int kind, VirtualImage *vi)
{
    ObjRecord *c = ObjCurrent;
    if (!Selection(vi, 1) || !ObjIsComposite(c->or_kind) || !c->or_geometry)
        return 1;
    i32 before[4];
    if (!Checkpoint(vi, before))
        return 1;
    FrameFeedback(vi);
    ObjList *l = List(vi);
    ObjList aside = BreakStart(l, c);
    int result = 1;
    ObjList *members = ObjMembers(c);
    while (ObjRecord *m = members->ol_head) {
        // The copy comes first so that a failure leaves this member whole
        // in the compound.
        if (kind == OBJ_JOINED && !AttrAssign(m->or_attr, c->or_attr)) {
            result = 0;
            break;
        }
        ObjListUnlink(members, m);
        BreakLift(l, m, c, true);
    }
    // The members not yet handled stay in the compound, above the ones
    // that were, and below the objects set aside.
    BreakEnd(l, c, result, &aside);
    NodeTableFree();
    SettleSelection(vi);
    // A group's members look as the group did: only joins and crops change
    // on the screen.
    Finish(vi, before, true, kind == OBJ_JOINED || kind == OBJ_CROPPED);
    return result;
}

static bool DroppedGlyph(const ObjRecord *g)
{
    return IsSpaceGlyph(g) || (g->or_kind == OBJ_JOINED && (!g->or_geometry || !((const ObjList *)g->or_geometry)->ol_head));
}

int ObjBreakText(int select, VirtualImage *vi)
{
    ObjRecord *t = ObjCurrent;
    if (!World(vi) || !t || t->or_kind != OBJ_TEXT || !t->or_geometry)
        return 1;
    ObjList *l = List(vi);
    ObjList aside = BreakStart(l, t);
    int result = 1;
    ObjTextRecord *tr = ObjTextOf(t);
    for (i32 i = 0; result && tr->tr_lines && i < tr->tr_lineCount; i++) {
        ObjList *glyphs = &tr->tr_lines[i].tl_glyphs;
        while (ObjRecord *g = glyphs->ol_head) {
            const bool dropped = DroppedGlyph(g);
            if (!dropped && !AttrAssign(g->or_attr, t->or_attr)) {
                result = 0;
                break;
            }
            ObjListUnlink(glyphs, g);
            if (dropped) {
                ObjFree(g);
                continue;
            }
            BreakLift(l, g, t, select == 0);
        }
    }
    BreakEnd(l, t, result, &aside);
    SettleSelection(vi);
    return result;
}

int ObjBreakApartText(VirtualImage *vi)
{
    if (!Selection(vi, 1) || ObjCurrent->or_kind != OBJ_TEXT)
        return 1;
    i32 before[4];
    if (!Checkpoint(vi, before))
        return 1;
    FrameFeedback(vi);
    const int r = ObjBreakText(0, vi);
    NodeTableFree();
    Finish(vi, before, true, r == 1);
    return r;
}

// }====

void ObjArrangeCommand(int id, VirtualImage *vi)
{
    switch (id) {
    case 6600: ObjToFront(vi); break;
    case 6601: ObjToBack(vi); break;
    case 6602: ObjPullOne(vi); break;
    case 6603: ObjPushOne(vi); break;
    case 6604: ObjGroup(vi); break;
    case 6605: ObjBreakCompound(OBJ_GROUP, vi); break;
    case 6606: ObjJoinUnion(0, vi); break;
    case 6607:
        if (ObjCurrent && ObjCurrent->or_kind == OBJ_TEXT)
            ObjBreakApartText(vi);
        else
            ObjBreakCompound(OBJ_JOINED, vi);
        break;
    case 6608: ObjJoinUnion(1, vi); break;
    case 6609: ObjCropDrill(vi, 0); break;
    case 6610: ObjBreakCompound(OBJ_CROPPED, vi); break;
    case 6611: ObjCropDrill(vi, 1); break;
    default: break;
    }
}
