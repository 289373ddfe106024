// objects/edit/objai.cpp - Illustrator import: the line reader, the 24 operators, the
// path emitter, compound paths and the placing of the imported group.
#include "objects/edit/objai.h"
#include <cmath>
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/objreport.h"
#include "objects/edit/objundo.h"
#include "objects/model/layertable.h"
#include "platform/fileio.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"

// Turns operator lines into object records. ReadSource cuts the input into lines, and AiRunLine
// finds the operator and calls its handler from AiOperators. Handlers share one AiState: path
// operators fill the node buffer, and paint operators copy it into a new record on as_compound.
// Records move from there to as_imported, singly or joined, and at the end AiPlaceImport wraps
// them in one group on the image. The node buffer must be allocated before AiInitState, and
// AiFreeState releases what is left.
static const char Module[] = "objai";

// {==== numbers and clamps ====

double AiNumber(const char *text, i32 length)
{
    i32 i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Up to 18 significant digits in an integer; the rest only move the
    // decimal exponent.
    u64 mantissa = 0;
    // Leading zeros do not use up the 18 digits, since counting starts once the mantissa is
    // nonzero: "0.05" gives mantissa 5, one digit and exponent -2.
    i32 digits = 0, exponent = 0;
    bool any = false;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; i++, any = true) {
        if (digits < 18) {
            mantissa = mantissa * 10 + (u64)(text[i] - '0');
            if (mantissa)
                digits++;
        } else
            exponent++;
    }
    if (i < length && text[i] == '.') {
        for (i++; i < length && text[i] >= '0' && text[i] <= '9'; i++, any = true)
            if (digits < 18) {
                // Each digit kept here lowers the exponent, so "12.50" becomes 1250 with exponent
                // -2. Digits past the limit are dropped with no correction, as they lie below the
                // precision kept.
                mantissa = mantissa * 10 + (u64)(text[i] - '0');
                if (mantissa)
                    digits++;
                exponent--;
            }
    }
    if (!any)
        return 0.0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        i32 j = i + 1;
        bool expNegative = false;
        if (j < length && (text[j] == '-' || text[j] == '+'))
            expNegative = text[j++] == '-';
        i32 e = 0;
        bool expAny = false;
        // The cap holds e to 999999 at most, so a long exponent cannot overflow while its digits
        // are still consumed.
        for (; j < length && text[j] >= '0' && text[j] <= '9'; j++, expAny = true)
            if (e < 100000)
                e = e * 10 + (text[j] - '0');
        // An "e" without digits after it is ignored: "5e+" reads as 5.
        if (expAny)
            exponent += expNegative ? -e : e;
    }
    // Scale by whole powers of ten: the same operations in the same order
    // give the same bits in both builds.
    double v = (double)mantissa;
    // The clamp bounds the loops without changing a result: a nonzero mantissa overflows a double
    // at 400, and one below 10^18 underflows to 0 at -400.
    if (exponent > 400)
        exponent = 400;
    if (exponent < -400)
        exponent = -400;
    for (; exponent > 0 && std::isfinite(v); exponent--)
        v *= 10.0;
    for (; exponent < 0 && v != 0.0; exponent++)
        v /= 10.0;
    // Overflow yields 0, not the largest value, so "1e400" reads as 0.
    if (!std::isfinite(v))
        return 0.0;
    return negative ? -v : v;
}

// trunc(value x scale) held to the limits (a product too large for a
// double is held like any other; none is NaN, but 0 would stand for it).
static i32 Scaled(double value, double scale, i32 low, i32 high)
{
    double v = value * scale;
    if (std::isnan(v))
        v = 0.0;
    // The limits are compared as doubles before the cast, because converting an out-of-range
    // double to an integer is undefined.
    if (v <= (double)low)
        return low;
    if (v >= (double)high)
        return high;
    return (i32)v;
}

static double Operand(const AiOperands *ops, i32 index)
{
    // The index is not checked; handlers may ask only for operands that their AiOperators entry
    // declares.
    return AiNumber(ops->ao_text[index], ops->ao_length[index]);
}

static i32 Coord(const AiOperands *ops, i32 index, const AiState *st)
{
    // At the initial scale of 32, "10.5" becomes 336. Fractions are cut towards zero, so -0.99
    // gives -31.
    return Scaled(Operand(ops, index), st->as_scale, -AI_COORD_LIMIT, AI_COORD_LIMIT);
}

static u8 ColourByte(const AiOperands *ops, i32 index)
{
    // "0.5" gives 127, because 127.5 is truncated; values outside 0 to 1 end at 0 or 255.
    return (u8)Scaled(Operand(ops, index), 255.0, 0, 255);
}

// }====

// {==== state and lists ====

static void SetBlack(ColorRec *c)
{
    std::memset(c, 0, sizeof *c);
    c->cr_alpha = 255;
    ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
}

void AiInitState(AiState *st)
{
    // The buffer pointer is carried across the memset, which would otherwise lose the allocation.
    // List heads are simply zeroed, so a state that still holds objects must go through
    // AiFreeState first.
    ObjNode *nodes = st->as_nodes;
    std::memset(st, 0, sizeof *st);
    st->as_nodes = nodes;
    st->as_scale = 32.0;
    st->as_lineWidth = 1;
    SetBlack(&st->as_stroke);
    SetBlack(&st->as_fill);
}

void AiFreeState(AiState *st)
{
    ObjListFree(&st->as_compound);
    ObjListFree(&st->as_imported);
    MemFree(st->as_nodes);
    st->as_nodes = nullptr;
}

void AiHandOn(AiState *st)
{
    // Moves the waiting paths on without joining them. The count restarts with them, so a later
    // AiEndCompound does not count fills that have already left.
    ObjListConcat(&st->as_imported, &st->as_compound);
    st->as_members = 0;
}

static void AiGrowBounds(AiState *st, i32 x, i32 y)
{
    // The first point sets both corners; growing from the zeroed array would pull the origin into
    // the bounds. Only node positions are passed in, not control points, and the box spans every
    // emitted path because AiPlaceImport centres by it.
    if (!st->as_boundsSet) {
        st->as_bounds[0] = st->as_bounds[2] = x;
        st->as_bounds[1] = st->as_bounds[3] = y;
        st->as_boundsSet = 1;
        return;
    }
    if (x < st->as_bounds[0]) st->as_bounds[0] = x;
    if (y < st->as_bounds[1]) st->as_bounds[1] = y;
    if (x > st->as_bounds[2]) st->as_bounds[2] = x;
    if (y > st->as_bounds[3]) st->as_bounds[3] = y;
}

// }====

// {==== the operators ====

static void SetNode(ObjNode *n, i32 x, i32 y, i32 inX, i32 inY)
{
    // The outgoing control point starts on the node itself, which means a straight exit; a
    // following curve operator may move it.
    n->on_x = n->on_outX = x;
    n->on_y = n->on_outY = y;
    n->on_inX = inX;
    n->on_inY = inY;
    n->on_flags = 0;
}

void AiMoveTo(const AiOperands *ops, AiState *st, VirtualImage *)
{
    const i32 x = Coord(ops, 0, st), y = Coord(ops, 1, st);
    SetNode(&st->as_nodes[0], x, y, x, y);
    // Restarting the count discards the previous path. Painting leaves the nodes in place, so this
    // is where a new path begins.
    st->as_count = 1;
}

void AiIgnoreOp(const AiOperands *, AiState *, VirtualImage *) {}
void AiIgnoreW(const AiOperands *, AiState *, VirtualImage *) {}

void AiLineTo(const AiOperands *ops, AiState *st, VirtualImage *)
{
    if (st->as_count >= AI_NODE_LIMIT)
        return;
    const i32 x = Coord(ops, 0, st), y = Coord(ops, 1, st);
    SetNode(&st->as_nodes[st->as_count++], x, y, x, y);
}

// A curve segment needs a node to start from and room for one more.
static bool CurveRoom(const AiState *st)
{
    return st->as_count >= 1 && st->as_count < AI_NODE_LIMIT;
}

void AiCurveC(const AiOperands *ops, AiState *st, VirtualImage *)
{
    if (!CurveRoom(st))
        return;
    ObjNode *prev = &st->as_nodes[st->as_count - 1];
    // The first operand pair belongs to the node already stored, the second is the incoming
    // control point of the new node, and the third is its position. One curve therefore changes
    // two nodes.
    prev->on_outX = Coord(ops, 0, st);
    prev->on_outY = Coord(ops, 1, st);
    SetNode(&st->as_nodes[st->as_count++], Coord(ops, 4, st), Coord(ops, 5, st), Coord(ops, 2, st), Coord(ops, 3, st));
}

void AiCurveY(const AiOperands *ops, AiState *st, VirtualImage *)
{
    if (!CurveRoom(st))
        return;
    ObjNode *prev = &st->as_nodes[st->as_count - 1];
    prev->on_outX = Coord(ops, 0, st);
    prev->on_outY = Coord(ops, 1, st);
    const i32 x = Coord(ops, 2, st), y = Coord(ops, 3, st);
    // Only the first control point is given; the second coincides with the end point, so the
    // position serves as incoming point too.
    SetNode(&st->as_nodes[st->as_count++], x, y, x, y);
}

void AiCurveV(const AiOperands *ops, AiState *st, VirtualImage *)
{
    if (!CurveRoom(st))
        return;
    ObjNode *prev = &st->as_nodes[st->as_count - 1];
    // Here the current point doubles as the first control point, and the first operand pair is the
    // incoming control point of the new node.
    prev->on_outX = prev->on_x;
    prev->on_outY = prev->on_y;
    SetNode(&st->as_nodes[st->as_count++], Coord(ops, 2, st), Coord(ops, 3, st), Coord(ops, 0, st), Coord(ops, 1, st));
}

void AiFill(const AiOperands *, AiState *st, VirtualImage *)
{
    // as_members counts filled paths for AiEndCompound; AiStroke leaves it alone, so strokes by
    // themselves never cause a join.
    st->as_members++;
    AiEmitPath(st, AI_FILL);
}

void AiStroke(const AiOperands *, AiState *st, VirtualImage *)
{
    AiEmitPath(st, AI_STROKE);
}

void AiFillStroke(const AiOperands *, AiState *st, VirtualImage *)
{
    st->as_members++;
    AiEmitPath(st, AI_FILL_STROKE);
}

static void SetCmyk(ColorRec *c, const AiOperands *ops)
{
    c->cr_cyan = ColourByte(ops, 0);
    c->cr_magenta = ColourByte(ops, 1);
    c->cr_yellow = ColourByte(ops, 2);
    c->cr_black = ColourByte(ops, 3);
    c->cr_cmykAlpha = c->cr_alpha = c->cr_hlsAlpha = 255;
    ColorRecSyncModels(c, COLOR_SYNC_FROM_CMYK);
}

static void SetGrey(ColorRec *c, const AiOperands *ops)
{
    c->cr_red = c->cr_green = c->cr_blue = ColourByte(ops, 0);
    c->cr_alpha = c->cr_hlsAlpha = c->cr_cmykAlpha = 255;
    ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
}

void AiCmykFill(const AiOperands *ops, AiState *st, VirtualImage *)
{
    // Waiting paths leave before the colour changes, so the filled paths of one joined object
    // share a fill colour. That matters because Composite takes the attributes of its first
    // member. Stroke colours do not split the list this way.
    AiHandOn(st);
    SetCmyk(&st->as_fill, ops);
}

void AiCmykStroke(const AiOperands *ops, AiState *st, VirtualImage *)
{
    SetCmyk(&st->as_stroke, ops);
}

void AiGrayFill(const AiOperands *ops, AiState *st, VirtualImage *)
{
    AiHandOn(st);
    SetGrey(&st->as_fill, ops);
}

void AiGrayStroke(const AiOperands *ops, AiState *st, VirtualImage *)
{
    SetGrey(&st->as_stroke, ops);
}

void AiLineWidth(const AiOperands *ops, AiState *st, VirtualImage *)
{
    // The lower limit keeps a hairline visible to the nib: "0.01" at scale 32 is 0.32, which
    // becomes 1.
    st->as_lineWidth = Scaled(Operand(ops, 0), st->as_scale, 1, AI_WIDTH_LIMIT);
}

void AiBeginCompound(const AiOperands *, AiState *st, VirtualImage *)
{
    st->as_depth++;
    // Paths painted before the group opens are moved out, so the closing operator cannot join them
    // with its own.
    AiHandOn(st);
}

void AiEndCompound(const AiOperands *, AiState *st, VirtualImage *vi)
{
    if (st->as_depth > 0)
        st->as_depth--;
    // A single filled path needs no composite and moves on as it is. With no filled path the list
    // stays where it is until a later hand-on, at the latest the one at the end of the input.
    if (st->as_members == 1)
        AiHandOn(st);
    else if (st->as_members >= 2)
        AiCloseCompound(st, vi);
}

// Names are case sensitive: k and g set the fill while K and G set the stroke, though several
// other pairs share a handler. The number is how many tokens before the operator are passed on.
// The null name ends the search in AiRunLine, so it must stay last.
const AiOperator AiOperators[] = {
    { "m", 2, AiMoveTo },       { "M", 0, AiIgnoreOp },
    { "l", 2, AiLineTo },       { "L", 2, AiLineTo },
    { "c", 6, AiCurveC },       { "C", 6, AiCurveC },
    { "f", 0, AiFill },         { "F", 0, AiFill },
    { "s", 0, AiStroke },       { "S", 0, AiStroke },
    { "k", 4, AiCmykFill },     { "K", 4, AiCmykStroke },
    { "w", 1, AiLineWidth },    { "W", 0, AiIgnoreW },
    { "b", 0, AiFillStroke },   { "B", 0, AiFillStroke },
    { "U", 0, AiEndCompound },  { "u", 0, AiBeginCompound },
    { "g", 1, AiGrayFill },     { "G", 1, AiGrayStroke },
    { "y", 4, AiCurveY },       { "Y", 4, AiCurveY },
    { "v", 4, AiCurveV },       { "V", 4, AiCurveV },
    { nullptr, 0, nullptr },
};

// }====

// {==== objects ====

static void BoxGrow(i32 box[4], bool *set, i32 x, i32 y)
{
    if (!*set) {
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        *set = true;
        return;
    }
    if (x < box[0]) box[0] = x;
    if (y < box[1]) box[1] = y;
    if (x > box[2]) box[2] = x;
    if (y > box[3]) box[3] = y;
}

// The transform from the box; display and base box := the box.
static void SetBoxes(ObjRecord *o, const i32 box[4])
{
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    XformInit(o->or_transform, &r);
    std::memcpy(o->or_displayBox, box, sizeof o->or_displayBox);
    std::memcpy(o->or_baseBox, box, sizeof o->or_baseBox);
    o->or_reflatten = 1;
}

int AiEmitPath(AiState *st, int mode)
{
    // An open stroke needs two nodes and a closed shape three; shorter paths produce no object.
    const i32 needed = mode == AI_STROKE ? 2 : 3;
    if (st->as_count < needed)
        return 0;
    ObjRecord *o = ObjNew();
    if (!o)
        return 0;
    ObjAttributes *a = o->or_attr;
    o->or_kind = mode == AI_STROKE ? OBJ_OPEN_PATH : OBJ_CLOSED_PATH;
    if (mode != AI_STROKE) {
        a->oa_nibShape = OBJ_NIB_NONE;
        a->oa_points[0].gp_colour = st->as_fill;
    }
    // A fill with stroke passes through both blocks, so this one must come second to replace the
    // empty nib set above.
    if (mode != AI_FILL) {
        a->oa_nibShape = OBJ_NIB_OVAL;
        a->oa_nibWidth = a->oa_nibHeight = st->as_lineWidth;
        a->oa_edgeColour = st->as_stroke;
    }
    ObjPath *path = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    if (!path) {
        ObjFree(o);
        ObjReportSourceError(Module, 636);
        return 0;
    }
    path->op_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)st->as_count);
    if (!path->op_nodes) {
        // Until or_geometry is set, the record does not know the path, so freeing the record alone
        // would leak it.
        MemFree(path);
        ObjFree(o);
        ObjReportSourceError(Module, 645);
        return 0;
    }
    path->op_count = st->as_count;
    o->or_geometry = path;
    i32 box[4] = {};
    bool boxSet = false;
    for (i32 i = 0; i < st->as_count; i++) {
        ObjNode n = st->as_nodes[i];
        n.on_flags = 0;
        // Control points are compared after scaling and truncation. A side whose control point
        // falls exactly on its node is marked as a line, so a node with both points on itself gets
        // both flags.
        if (n.on_inX == n.on_x && n.on_inY == n.on_y)
            n.on_flags |= NODE_LINE_IN;
        if (n.on_outX == n.on_x && n.on_outY == n.on_y)
            n.on_flags |= NODE_LINE_OUT;
        path->op_nodes[i] = n;
        AiGrowBounds(st, n.on_x, n.on_y);
        BoxGrow(box, &boxSet, n.on_x, n.on_y);
    }
    SetBoxes(o, box);
    // The record waits on as_compound because a later operator decides whether it is joined or
    // passed on singly.
    ObjListAppend(&st->as_compound, o);
    return 1;
}

// A composite of the list (taken over whole) with the first member's
// attributes and the union of the members' base boxes; null on failure
// with the list untouched.
static ObjRecord *Composite(ObjList *members, u8 kind)
{
    ObjRecord *o = ObjNew();
    if (!o)
        return nullptr;
    o->or_kind = kind;
    // The head is read without a test, so callers must pass a list with at least one member.
    if (!ObjMembersSet(o) || !ObjAttrCopy(o->or_attr, members->ol_head->or_attr)) {
        ObjFree(o);
        return nullptr;
    }
    // OBJ_BOX_UNSET in the first field marks the box as still empty; should it survive the loop, a
    // zero box is used instead.
    i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
    for (ObjRecord *m = members->ol_head; m; m = m->or_next)
        ObjRectUnion(box, box, m->or_baseBox);
    if (box[0] == OBJ_BOX_UNSET)
        box[0] = box[1] = box[2] = box[3] = 0;
    *ObjMembers(o) = *members;
    // The composite now holds the chain, so the source list must let go of it; otherwise
    // AiFreeState would free the same objects again.
    members->ol_head = members->ol_tail = nullptr;
    SetBoxes(o, box);
    return o;
}

int AiCloseCompound(AiState *st, VirtualImage *vi)
{
    if (!st->as_compound.ol_head)
        return 1;
    ObjRecord *o = Composite(&st->as_compound, OBJ_JOINED);
    // On failure the paths and their count stay, and the next AiHandOn passes them on unjoined, so
    // nothing is lost.
    if (!o)
        return 0;
    ObjComputeBounds(o, o->or_transform, vi);
    ObjListAppend(&st->as_imported, o);
    st->as_members = 0;
    return 1;
}

static i32 ActiveLayerId(const VirtualImage *vi)
{
    const LayerTable *t = LayerTableOf(vi);
    // Without a table or with an active index out of range, the group gets layer id 0.
    if (!t || t->lt_count < 1 || t->lt_active < 0 || t->lt_active >= t->lt_count)
        return 0;
    return (i32)t->lt_records[t->lt_active].lr_id;
}

int AiPlaceImport(AiState *st, VirtualImage *vi)
{
    if (!st->as_imported.ol_head)
        return 1;
    ObjRecord *g = Composite(&st->as_imported, OBJ_GROUP);
    if (!g) {
        ObjListFree(&st->as_imported);
        return 0;
    }
    // Translation := image centre - centre of everything read.
    ObjView view;
    ObjViewOf(vi, &view);
    i32 cx = 0, cy = 0;
    ObjImageCentre(&cx, &cy, &view);
    // The sum is formed in 64 bits so that two large coordinates cannot overflow. Bounds from 320
    // to 960 have their centre at 640; with the image centre at 1000 the translation is 360.
    const i32 bx = (i32)(((i64)st->as_bounds[0] + st->as_bounds[2]) / 2);
    const i32 by = (i32)(((i64)st->as_bounds[1] + st->as_bounds[3]) / 2);
    g->or_transform->ot_transX = cx - bx;
    g->or_transform->ot_transY = cy - by;
    ObjComputeBounds(g, g->or_transform, vi);
    // Taken after ObjComputeBounds, so the rectangle reflects the translation just set.
    ObjRect update = { g->or_displayBox[0], g->or_displayBox[1], g->or_displayBox[2], g->or_displayBox[3] };
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    // The checkpoint comes before the selection and the object list change, so it records the
    // state without the import. The group is on no list yet, so a failure here must free it.
    if (!w || !ObjUndoCheckpointAll(vi)) {
        ObjFree(g);
        return 0;
    }
    AiSelectionClear(vi);
    ObjSetLayer(g, ActiveLayerId(vi));
    ObjListAppend(&w->ow_active.os_objects, g);
    ObjSortByLayer(vi);
    vi->vi_windowFlags |= VIWIN_OBJCHANGED | VIWIN_UNRENDERED;
    LayerTable *t = LayerTableOf(vi);
    LayerRecord *active = t && t->lt_count > 0 ? &t->lt_records[t->lt_active] : nullptr;
    const u32 usable = LAYER_EDITABLE | LAYER_VISIBLE;
    // A usable active layer needs just the group's rectangle redrawn.
    if (!active || (active->lr_flags & usable) == usable)
        ObjRedrawRect(&update, vi);
    else {
        // The layer is switched on so that the import can be seen and edited. Other objects on it
        // may appear as well, hence the full redraw.
        active->lr_flags |= usable;
        if (LayerListHook)
            LayerListHook(vi, t->lt_active);
        ObjWorldSyncView(vi);
        ObjDisplayAll(vi, 0);
    }
    AiSelectionSet(g, vi);
    return 1;
}

// }====

// {==== the reader ====

// A byte source: a file read in blocks, or text in memory.
struct AiSource {
    PvFile file;
    bool fromFile;
    // Points into the caller's text or at block below; size and pos refer to whichever is current.
    const u8 *data;
    size_t size, pos;
    u8 block[4096];
};

static int NextChar(AiSource *s)
{
    if (s->pos >= s->size) {
        if (!s->fromFile)
            return -1;
        size_t n = FileRead(s->file, s->block, sizeof s->block);
        // A count of 0 ends the input. One larger than the block is treated the same way, so pos
        // cannot run past the array.
        if (n == 0 || n > sizeof s->block)
            return -1;
        s->data = s->block;
        s->size = n;
        s->pos = 0;
    }
    // Bytes come back as 0 to 255, so a 0xFF byte is not mistaken for the end value -1.
    return s->data[s->pos++];
}

static bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

void AiRunLine(const char *line, size_t length, AiState *st, VirtualImage *vi)
{
    const char *text[AI_TOKENS_MAX];
    i32 lengths[AI_TOKENS_MAX];
    i32 count = 0;
    for (size_t i = 0; i < length && count < AI_TOKENS_MAX;) {
        // Runs of separators count as one, so "1,,2" gives two tokens and no empty operand.
        while (i < length && IsSeparator(line[i]))
            i++;
        if (i >= length)
            break;
        const size_t start = i;
        while (i < length && !IsSeparator(line[i]))
            i++;
        // Tokens point into the line and have no terminator, so the lengths must travel with them.
        text[count] = line + start;
        lengths[count++] = (i32)(i - start);
    }
    if (count == 0 || text[0][0] == '%')
        return;
    const char *op = text[count - 1];
    const i32 opLength = lengths[count - 1];
    for (const AiOperator *o = AiOperators; o->aop_name; o++) {
        // The length is compared as well as the bytes, so a longer word starting with an
        // operator's letter does not match.
        if ((i32)std::strlen(o->aop_name) != opLength || std::memcmp(o->aop_name, op, (size_t)opLength) != 0)
            continue;
        // The operands are the tokens just before the operator.
        if (count - 1 < o->aop_operands)
            return;
        AiOperands ops = {};
        ops.ao_count = o->aop_operands;
        for (i32 k = 0; k < o->aop_operands; k++) {
            // Counting back from the operator skips surplus tokens in front: "5 10 20 m" has four
            // tokens, and m receives 10 and 20.
            ops.ao_text[k] = text[count - 1 - o->aop_operands + k];
            ops.ao_length[k] = lengths[count - 1 - o->aop_operands + k];
        }
        o->aop_handler(&ops, st, vi);
        return;
    }
}

static int ReadSource(AiSource *src, VirtualImage *vi)
{
    AiState st = {};
    st.as_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * AI_NODE_BUFFER);
    if (!st.as_nodes) {
        ObjReportSourceError(Module, 1032);
        return 0;
    }
    AiInitState(&st);
    char line[AI_LINE_MAX];
    for (;;) {
        size_t n = 0;
        int c = 0;
        bool skip = false;
        for (;;) {
            c = NextChar(src);
            // A CR LF pair ends two lines, the second one empty; AiRunLine ignores it.
            if (c < 0 || c == '\r' || c == '\n')
                break;
            if (n == AI_LINE_MAX - 1) {
                // The line reaches the limit without an end: skip all of it.
                skip = true;
                do
                    c = NextChar(src);
                while (c >= 0 && c != '\r' && c != '\n');
                break;
            }
            line[n++] = (char)c;
        }
        // This comes before the end test so that a last line without a line break is still run.
        if (!skip)
            AiRunLine(line, n, &st, vi);
        if (c < 0)
            break;
    }
    // Paths outside a joined group are still on as_compound here, and AiPlaceImport looks only at
    // as_imported.
    AiHandOn(&st);
    // The file was read: a group that could not be placed is gone, and
    // the result stays 1.
    AiPlaceImport(&st, vi);
    AiFreeState(&st);
    return 1;
}

int AiReadText(const char *text, size_t size, VirtualImage *vi)
{
    AiSource src = {};
    // The text is borrowed, not copied, and needs no terminator because size limits the reading.
    src.data = (const u8 *)text;
    src.size = size;
    return ReadSource(&src, vi);
}

int AiReadFile(const char *path, VirtualImage *vi)
{
    PvFile f = path ? FileOpen(path, FOPEN_READ, FSHARE_READ) : PV_INVALID_FILE;
    if (f == PV_INVALID_FILE) {
        ReportError(SaveLastError(PV_ERR_SYSTEM), path ? path : "");
        return 0;
    }
    AiSource src = {};
    src.file = f;
    src.fromFile = true;
    int result = ReadSource(&src, vi);
    // The file stays open until now because NextChar reads it block by block during parsing;
    // success and failure both pass here.
    FileClose(f);
    return result;
}

int ImportAiFile(const char *path, VirtualImage *vi)
{
    void *cursor = ObjDisplay.ds_waitCursor();
    int result = AiReadFile(path, vi);
    // Reached on failure too, since AiReadFile reports errors through its result.
    ObjDisplay.ds_restoreCursor(cursor);
    return result;
}

// }====
