// objects/model/objrec.cpp - making, copying and freeing object records, the object lists,
// the object world and the tool node buffer.
#include "objects/model/objrec.h"
#include "objects/edit/objselect.h"
#include <cstring>
#include "objects/model/objreport.h"
#include "objects/model/layertable.h"
#include "shell/config.h"
#include "shell/mem.h"

// Builds, deep-copies and frees the ownership tree behind Draw objects and lassos: a record owns
// its transform, attributes, geometry and polygon list, and the geometry of a composite or text
// owns further records. Copying and freeing recurse through the lists, ObjDuplicate calling itself
// by way of DuplicateList and ObjFree by way of ObjListFree. The kind byte decides how the untyped
// geometry pointer is read, so it has to be set before geometry is attached and must match until
// that geometry is freed. Replacement buffers are allocated before old ones are released, so a
// failed allocation leaves the object as it was.
static const char SourceName[] = "object";

// ==== allocation ================================================================

static thread_local int tlsFailAt;   // test seam: the nth allocation from now fails

// The counter is per thread and disarms itself. With nth 2, the next ObjAlloc lowers it to 1 and
// proceeds, the one after reaches 0 and returns null, and later calls succeed again because 0
// means off.
void ObjSetAllocFailure(int nth)
{
    tlsFailAt = nth;
}

void *ObjAlloc(size_t size)
{
    if (tlsFailAt > 0 && --tlsFailAt == 0)
        return nullptr;
    // The zero fill is relied on throughout: fresh records, paths and lists start with null
    // pointers and zero counts, which lets half-built objects be handed to ObjFree.
    return MemCalloc(1, size);
}

// Reports a failed allocation of this module and gives null.
static void *Failed(int line)
{
    ObjReportSourceError(SourceName, line);
    return nullptr;
}

// ==== the world =================================================================

// Lassos always show as outlines; Draw objects do exactly when
// ObjectEditMode is 0.
static void SetKind(ObjWorld *w, i32 lasso)
{
    w->ow_lasso = lasso;
    w->ow_outlineView = lasso ? 1 : (ObjectEditMode == 0 ? 1 : 0);
}

ObjWorld *ObjWorldNew(u32 lasso)
{
    ObjWorld *w = (ObjWorld *)ObjAlloc(sizeof(ObjWorld));
    if (!w)
        return (ObjWorld *)Failed(148);
    SetKind(w, lasso ? 1 : 0);
    return w;
}

void ObjWorldSetKind(ObjWorld *w, u32 lasso)
{
    // Acts only on a real change of kind, so a repeated call with the same kind does not reset the
    // outline view. Any nonzero argument counts as 1, to match the stored value.
    if (w && w->ow_lasso != (lasso ? 1 : 0))
        SetKind(w, lasso ? 1 : 0);
}

static void SetFree(ObjSet *s)
{
    ObjListFree(&s->os_objects);
    ObjListFree(&s->os_undo);
}

void ObjWorldFree(ObjWorld *w)
{
    if (!w)
        return;
    // The selection is dropped first, while the objects it concerns still exist.
    ObjSelectionDrop(w);
    SetFree(&w->ow_active);
    SetFree(&w->ow_parkedDraw);
    SetFree(&w->ow_parkedLasso);
    for (ObjList &l : w->ow_removedLassos)
        ObjListFree(&l);
    LayerTableFree(w->ow_undoLayers);
    MemFree(w);
}

// ==== attributes ================================================================

static void SetColour(ColorRec *c, u8 r, u8 g, u8 b, u8 a)
{
    *c = ColorRec();
    c->cr_red = r;
    c->cr_green = g;
    c->cr_blue = b;
    c->cr_alpha = a;
    ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
}

void ObjAttrInit(ObjAttributes *a)
{
    // Overwrites the ramp and mesh pointers without freeing them, so the block must be new or
    // already have passed through ObjAttrFreeBuffers.
    std::memset(a, 0, sizeof *a);
    a->oa_edgeOverFill = 1;
    a->oa_shadowOnBackground = 1;
    a->oa_shadowDistance = 5;
    // Tenths of a degree, so 450 is 45 degrees.
    a->oa_shadowAngle = 450;
    a->oa_shadowSoftness = 3;
    a->oa_shadowOpacity = 255;
    SetColour(&a->oa_shadowColour, 0, 0, 0, 255);
    a->oa_edgeOpacity = 255;
    a->oa_nibShape = OBJ_NIB_OVAL;
    a->oa_nibWidth = a->oa_nibHeight = 1;
    SetColour(&a->oa_edgeColour, 255, 255, 255, 255);
    a->oa_edgePaintKind = OBJ_FILL_SOLID;
    a->oa_edgePaint[52] = -1;
    a->oa_fillOpacity = 255;
    a->oa_fillKind = OBJ_FILL_SOLID;
    SetColour(&a->oa_points[0].gp_colour, 128, 128, 128, 255);
    // Zero would be a valid index into the bitmap-fill table, so "none" has to be set explicitly
    // after the memset.
    a->oa_bitmapFill = -1;
}

static bool HasRamp(i32 fillKind) { return fillKind == OBJ_FILL_CIRCULAR || fillKind == OBJ_FILL_LINEAR; }

int ObjAttrCopy(ObjAttributes *dst, const ObjAttributes *src)
{
    *dst = *src;
    // The struct assignment has just copied the source's buffer pointers. Both are cleared before
    // anything can fail, otherwise freeing dst would also free buffers that src still owns.
    // Buffers dst held before the call are not freed here, so it must come in without any.
    dst->oa_rampTable = nullptr;
    dst->oa_mesh = nullptr;
    if (HasRamp(src->oa_fillKind) && src->oa_rampTable) {
        ColorRec *t = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
        if (!t) {
            Failed(333);
            return 0;
        }
        // The whole table is copied, whatever oa_rampCount says.
        std::memcpy(t, src->oa_rampTable, sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
        dst->oa_rampTable = t;
    }
    return 1;
}

void ObjAttrFreeBuffers(ObjAttributes *a)
{
    MemFree(a->oa_mesh);
    a->oa_mesh = nullptr;
    MemFree(a->oa_rampTable);
    a->oa_rampTable = nullptr;
}

void ObjAttrFree(ObjAttributes *a)
{
    if (!a)
        return;
    ObjAttrFreeBuffers(a);
    MemFree(a);
}

// ==== records ===================================================================

ObjRecord *ObjNew(void)
{
    ObjRecord *o = (ObjRecord *)ObjAlloc(sizeof(ObjRecord));
    if (!o)
        return (ObjRecord *)Failed(263);
    o->or_transform = (ObjTransform *)ObjAlloc(sizeof(ObjTransform));
    if (!o->or_transform) {
        MemFree(o);
        return (ObjRecord *)Failed(270);
    }
    o->or_attr = (ObjAttributes *)ObjAlloc(sizeof(ObjAttributes));
    if (!o->or_attr) {
        MemFree(o->or_transform);
        MemFree(o);
        return (ObjRecord *)Failed(278);
    }
    ObjAttrInit(o->or_attr);
    o->or_reflatten = 1;
    // A zeroed box would pass for a real one at the origin; the marker in the left edge says that
    // none has been computed.
    o->or_displayBox[0] = OBJ_BOX_UNSET;
    return o;
}

void ObjPolyListFree(ContourEntry *list)
{
    if (!list)
        return;
    // The array has no count: the walk ends at the first entry with null points, so a list under
    // construction needs that terminator before it can be freed.
    for (ContourEntry *e = list; e->ce_points; e++)
        MemFree((void *)e->ce_points);
    MemFree(list);
}

void ObjNodeGeometryFree(ObjPath *path)
{
    if (!path)
        return;
    MemFree(path->op_nodes);
    MemFree(path);
}

// Releases only the geometry block itself, plus the nodes of a path. Member objects and text lines
// are not followed, so they must be freed or moved elsewhere beforehand, as ObjFree does. The kind
// must still be the one the geometry was made for, or a path's nodes are missed.
void ObjFreeGeometry(ObjRecord *o)
{
    if (!o->or_geometry)
        return;
    if (o->or_kind == OBJ_CLOSED_PATH || o->or_kind == OBJ_OPEN_PATH)
        ObjNodeGeometryFree(ObjPathOf(o));
    else
        MemFree(o->or_geometry);
    o->or_geometry = nullptr;
}

// Frees the lines of a text record and the glyphs on them.
static void TextFreeLines(ObjTextRecord *t)
{
    if (t->tr_lines) {
        for (i32 i = 0; i < t->tr_lineCount; i++)
            ObjListFree(&t->tr_lines[i].tl_glyphs);
        MemFree(t->tr_lines);
    }
    t->tr_lines = nullptr;
}

void ObjFree(ObjRecord *o)
{
    if (!o)
        return;
    if (o->or_geometry) {
        // Members and glyphs go first, because the list heads that lead to them lie inside the
        // block ObjFreeGeometry releases.
        if (ObjIsComposite(o->or_kind))
            ObjListFree(ObjMembers(o));
        else if (o->or_kind == OBJ_TEXT)
            TextFreeLines(ObjTextOf(o));
    }
    ObjFreeGeometry(o);
    MemFree(o->or_transform);
    ObjAttrFree(o->or_attr);
    ObjPolyListFree(o->or_polygons);
    MemFree(o);
}

int ObjSetBoxGeometry(ObjRecord *o, const ObjRect *box)
{
    i32 *g = (i32 *)ObjAlloc(sizeof(i32) * 4);
    if (!g) {
        Failed(629);
        return 0;
    }
    g[0] = g[1] = -OBJ_BOX_HALF;
    g[2] = g[3] = OBJ_BOX_HALF;
    ObjFreeGeometry(o);
    o->or_geometry = g;
    const ObjRect square = { g[0], g[1], g[2], g[3] };
    // Resets the transform from the fixed square before size and position are filled in, so an
    // earlier rotation or other setting is not meant to survive this call.
    XformInit(o->or_transform, &square);
    o->or_transform->ot_width = (i32)((i64)box->right - box->left);
    o->or_transform->ot_height = (i32)((i64)box->bottom - box->top);
    // The centre is the halved sum, taken in 64 bits because two large coordinates can exceed 32.
    // Edges 100 and 301 give width 201 and centre 401 >> 1 = 200; the shift rounds down, so a sum
    // of -3 gives -2.
    o->or_transform->ot_transX = (i32)(((i64)box->left + box->right) >> 1);
    o->or_transform->ot_transY = (i32)(((i64)box->top + box->bottom) >> 1);
    return 1;
}

int ObjPathSet(ObjRecord *o, const ObjNode *nodes, i32 count)
{
    ObjPath *p = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    if (!p) {
        Failed(394);
        return 0;
    }
    if (count > 0) {
        p->op_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)count);
        if (!p->op_nodes) {
            MemFree(p);
            Failed(387);
            return 0;
        }
        std::memcpy(p->op_nodes, nodes, sizeof(ObjNode) * (size_t)count);
    }
    p->op_count = count > 0 ? count : 0;
    // The old geometry goes only after the nodes have been copied, so the caller may pass the
    // object's own node array.
    ObjFreeGeometry(o);
    o->or_geometry = p;
    return 1;
}

int ObjMembersSet(ObjRecord *o)
{
    ObjList *l = (ObjList *)ObjAlloc(sizeof(ObjList));
    if (!l) {
        Failed(461);
        return 0;
    }
    // Frees an old list head but not the objects on it; a composite that still has members must
    // have them moved or freed before this call.
    ObjFreeGeometry(o);
    o->or_geometry = l;
    return 1;
}

// Duplicates every object of `from` onto the end of `to`, each copy on
// the given layer (the source object's layer id is set too, as the copies
// must carry their parent's). 1, or 0 (the copies made so far stay in
// `to` for the caller to free).
static int DuplicateList(ObjList *to, const ObjList *from, i32 layer)
{
    for (ObjRecord *m = from->ol_head; m; m = m->or_next) {
        m->or_layer = layer;
        ObjRecord *c = ObjDuplicate(m);
        if (!c)
            return 0;
        c->or_layer = layer;
        ObjListAppend(to, c);
    }
    return 1;
}

static int DuplicateText(ObjRecord *dst, const ObjRecord *src)
{
    const ObjTextRecord *st = (const ObjTextRecord *)src->or_geometry;
    ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
    if (!t) {
        Failed(407);
        return 0;
    }
    *t = *st;
    // Drops the source's line array taken over by the struct copy. The record is then attached to
    // dst at once, so that on a later failure ObjFree in ObjDuplicate finds and frees whatever has
    // been built.
    t->tr_lines = nullptr;
    dst->or_geometry = t;
    if (st->tr_lineCount > 0 && st->tr_lines) {
        t->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * (size_t)st->tr_lineCount);
        if (!t->tr_lines) {
            t->tr_lineCount = 0;
            Failed(416);
            return 0;
        }
        for (i32 i = 0; i < st->tr_lineCount; i++) {
            t->tr_lines[i] = st->tr_lines[i];
            // The line copy brought along the source's glyph list. Without this reset, new glyphs
            // would be appended behind the source's tail, and freeing the copy would free the
            // source's glyphs.
            t->tr_lines[i].tl_glyphs = ObjList();
        }
        for (i32 i = 0; i < st->tr_lineCount; i++)
            if (!DuplicateList(&t->tr_lines[i].tl_glyphs, &st->tr_lines[i].tl_glyphs, src->or_layer))
                return 0;
    } else {
        t->tr_lineCount = 0;
    }
    return 1;
}

static int DuplicateGeometry(ObjRecord *dst, const ObjRecord *src)
{
    switch (src->or_kind) {
    case OBJ_RECT:
    case OBJ_OVAL: {
        // The box only serves to create the square; the transform it produces is replaced when
        // ObjDuplicate copies the source's.
        const ObjRect square = { -OBJ_BOX_HALF, -OBJ_BOX_HALF, OBJ_BOX_HALF, OBJ_BOX_HALF };
        return ObjSetBoxGeometry(dst, &square);
    }
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: {
        const ObjPath *p = (const ObjPath *)src->or_geometry;
        return p ? ObjPathSet(dst, p->op_nodes, p->op_count) : 1;
    }
    case OBJ_TEXT:
        return src->or_geometry ? DuplicateText(dst, src) : 1;
    default:
        if (!ObjIsComposite(src->or_kind) || !src->or_geometry)
            return 1;
        if (!ObjMembersSet(dst))
            return 0;
        return DuplicateList(ObjMembers(dst), (const ObjList *)src->or_geometry, src->or_layer);
    }
}

ObjRecord *ObjDuplicate(const ObjRecord *src)
{
    ObjRecord *o = ObjNew();
    if (!o)
        return nullptr;
    o->or_kind = src->or_kind;
    o->or_glyphChar = src->or_glyphChar;
    std::memcpy(o->or_glyphBox, src->or_glyphBox, sizeof o->or_glyphBox);
    o->or_subFlags = src->or_subFlags;
    o->or_layer = src->or_layer;
    // The kind was set above, which both DuplicateGeometry and the cleanup by ObjFree depend on.
    // The transform is copied only afterwards, since ObjSetBoxGeometry rewrites it for rectangles
    // and ovals.
    if (!DuplicateGeometry(o, src) || !ObjAttrCopy(o->or_attr, src->or_attr)) {
        ObjFree(o);
        return nullptr;
    }
    *o->or_transform = *src->or_transform;
    std::memcpy(o->or_displayBox, src->or_displayBox, sizeof o->or_displayBox);
    std::memcpy(o->or_baseBox, src->or_baseBox, sizeof o->or_baseBox);
    return o;
}

// ==== lists =====================================================================

void ObjListAppend(ObjList *list, ObjRecord *o)
{
    // Existing links are overwritten, so an object still in another list must be unlinked from it
    // first.
    o->or_next = nullptr;
    o->or_prev = list->ol_tail;
    if (list->ol_tail)
        list->ol_tail->or_next = o;
    else
        list->ol_head = o;
    list->ol_tail = o;
}

// The object must be in this very list: at either end, the head or tail of the list passed in is
// what gets changed. The cleared links leave it ready for another list.
void ObjListUnlink(ObjList *list, ObjRecord *o)
{
    if (o->or_prev)
        o->or_prev->or_next = o->or_next;
    else
        list->ol_head = o->or_next;
    if (o->or_next)
        o->or_next->or_prev = o->or_prev;
    else
        list->ol_tail = o->or_prev;
    o->or_prev = o->or_next = nullptr;
}

void ObjListFree(ObjList *list)
{
    ObjRecord *o = list->ol_head;
    while (o) {
        // The successor is read before ObjFree releases the record that holds it.
        ObjRecord *next = o->or_next;
        ObjFree(o);
        o = next;
    }
    list->ol_head = list->ol_tail = nullptr;
}

void ObjListInsertAfter(ObjList *list, ObjRecord *o, ObjRecord *n)
{
    o->or_prev = n;
    o->or_next = n->or_next;
    if (n->or_next)
        n->or_next->or_prev = o;
    else
        list->ol_tail = o;
    // Done last, because the lines above still need n's old successor.
    n->or_next = o;
}

void ObjListInsertBefore(ObjList *list, ObjRecord *o, ObjRecord *n)
{
    o->or_next = n;
    o->or_prev = n->or_prev;
    if (n->or_prev)
        n->or_prev->or_next = o;
    else
        list->ol_head = o;
    n->or_prev = o;
}

// Constant time, as only the ends are joined. The two lists must be different: joined to itself, a
// list would become a ring and then lose its head and tail.
void ObjListConcat(ObjList *to, ObjList *from)
{
    if (!from->ol_head)
        return;
    if (to->ol_tail) {
        to->ol_tail->or_next = from->ol_head;
        from->ol_head->or_prev = to->ol_tail;
    } else {
        to->ol_head = from->ol_head;
    }
    to->ol_tail = from->ol_tail;
    from->ol_head = from->ol_tail = nullptr;
}

void ObjSetLayer(ObjRecord *o, i32 layer)
{
    o->or_layer = layer;
    if (!o->or_geometry)
        return;
    if (ObjIsComposite(o->or_kind)) {
        for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
            ObjSetLayer(m, layer);
    } else if (o->or_kind == OBJ_TEXT) {
        ObjTextRecord *t = ObjTextOf(o);
        // A text may have no line array, so the pointer is tested along with the count.
        for (i32 i = 0; t->tr_lines && i < t->tr_lineCount; i++)
            for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
                ObjSetLayer(g, layer);
    }
}

// ==== the tool node buffer ======================================================

ObjNode *ObjToolNodes;
i32 ObjToolNodeCapacity;

// Growth may move the buffer, so node pointers taken before the call must be fetched again from
// ObjToolNodes. Added nodes are zeroed.
int ObjToolNodesReserve(i32 count)
{
    if (count <= ObjToolNodeCapacity)
        return 1;
    // Rounds the shortfall up to whole steps: from capacity 256, a count of 600 lacks 344, giving
    // 599 / 256 = 2 steps and a new capacity of 768. The 64-bit arithmetic lets a result beyond
    // INT32_MAX be detected below and treated as a failed allocation.
    i64 grow = ((i64)count - ObjToolNodeCapacity + OBJ_TOOL_NODE_STEP - 1) / OBJ_TOOL_NODE_STEP * OBJ_TOOL_NODE_STEP;
    i64 capacity = ObjToolNodeCapacity + grow;
    ObjNode *n = capacity <= INT32_MAX ? (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)capacity) : nullptr;
    if (!n) {
        Failed(240);
        return 0;
    }
    if (ObjToolNodes)
        std::memcpy(n, ObjToolNodes, sizeof(ObjNode) * (size_t)ObjToolNodeCapacity);
    MemFree(ObjToolNodes);
    ObjToolNodes = n;
    ObjToolNodeCapacity = (i32)capacity;
    return 1;
}
