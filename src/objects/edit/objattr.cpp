// objects/edit/objattr.cpp - the attribute setters and the style commands of the
// selection; the bitmap-fill choice of the current object (2146) and the
// APPLY:BITMAP hook.
#include "objects/edit/objattr.h"
#include <cstdio>
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/objfills.h"
#include "objects/render/rowmerge.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/msgtable.h"
#include "objects/model/msg_objects.h"
#include "rastertools/blend.h"

// Converts fill, edge and shadow settings to and from the attributes of an object, and applies
// them to the selection as one undoable step. A selection command packs its arguments into a local
// SelChange; SelBegin takes the undo checkpoint, SelWalk hands the selected objects and their
// members to apply, and SelEnd redraws and finishes the pick frame. No object may be written
// before SelBegin has succeeded. The commands share ObjUpdateRect, ObjSelectedCount and
// BitmapFillCurrent. The strip defined here is lent by ObjGetFill to settings that have none, so
// those settings share its contents.
ColorRec ObjAttrRampStrip[RAMP_TABLE_SIZE];

namespace {

enum { MERGE_ID_NORMAL = 6430, MERGE_ID_FIRST_BIT = 6431, MERGE_ID_LAST_BIT = 6438, MERGE_BIT_FIRST = 0x20 };
// The low two bits of a mask word hold the masking control; they index the four-entry table in
// MaskModeToControlIds, so the mask must stay within 0 to 3.
enum { MASK_MODE_BITS = 0x3 };
enum { RAMP_INDEX_WRAP = 256 };
// The kind the selection commands pass: the fill setting's type decides.
enum { FILL_BY_SETTING = 7 };
// Where a failed ramp-table allocation is reported from.
const int LINE_RAMP_ALLOC = 446;

// Alpha 255 is opaque; the fill setters use this test to decide whether the object's colours need
// blending.
bool Translucent(const ColorRec &c) { return c.cr_alpha < 255; }

// Converts a length through the view of this window. The converter works on a point, so the length
// travels as x and a dummy 0 as y.
i32 PixelsToObj(i32 pixels, VirtualImage *vi)
{
    i32 y = 0;
    ObjView v;
    ObjViewOf(vi, &v);
    ImageToObj(&pixels, &y, &v);
    return pixels;
}

// The inverse of PixelsToObj, used when a style is read back into settings.
i32 ObjToPixels(i32 units, VirtualImage *vi)
{
    i32 y = 0;
    ObjView v;
    ObjViewOf(vi, &v);
    ObjToImage(&units, &y, &v);
    return units;
}

// Copies the setting's strip (none: black) into a ramp table the
// attributes own, keeping the table they have.
bool CopyRampTable(ObjAttributes *a, const RampDescriptor *fill)
{
    // The table is allocated once and reused by later ramp fills, so a failure can occur just on
    // the first one; a table already owned stays valid.
    if (!a->oa_rampTable) {
        a->oa_rampTable = (ColorRec *)ObjAlloc(OBJ_RAMP_ENTRIES * sizeof(ColorRec));
        if (!a->oa_rampTable)
            return false;
    }
    // Without a strip the zeroed entries also have alpha 0, so RampRangeTranslucent then reports
    // any non-empty range inside the table as translucent.
    if (fill->rd_strip)
        std::memcpy(a->oa_rampTable, fill->rd_strip, OBJ_RAMP_ENTRIES * sizeof(ColorRec));
    else
        std::memset(a->oa_rampTable, 0, OBJ_RAMP_ENTRIES * sizeof(ColorRec));
    return true;
}

// A colour of the ramp's range (as far as it lies in the table) is
// translucent.
bool RampRangeTranslucent(const ObjAttributes *a)
{
    // A range whose last index lies below its first gives a count under 1 and counts as opaque
    // here.
    if (a->oa_rampCount < 1)
        return false;
    // The 64-bit end cannot overflow, and the loop clips the range to the table: first -5 with
    // count 10 tests entries 0 to 4.
    const i64 first = a->oa_rampFirst, end = first + a->oa_rampCount;
    for (i64 i = first < 0 ? 0 : first; i < end && i < OBJ_RAMP_ENTRIES; i++)
        if (Translucent(a->oa_rampTable[i]))
            return true;
    return false;
}

// Sets the translucency flag but does not clear it; ObjSetFill clears it beforehand. Points 0 to 3
// take the corners in reverse order and point 5 the centre, and point 4 is left alone. ObjGetFill
// undoes the same mapping, so both must change together.
void SetGradientFill(const RampDescriptor *fill, ObjAttributes *a)
{
    // The first corner goes to point 3, the last to point 0.
    for (int i = 0; i < 4; i++) {
        a->oa_points[3 - i].gp_colour = fill->rd_records[i];
        if (Translucent(fill->rd_records[i]))
            a->oa_fillColoursTranslucent = 1;
    }
    if (fill->rd_type == RAMP_5PT) {
        a->oa_points[5].gp_colour = fill->rd_records[RAMP_CENTRE_RECORD];
        if (Translucent(fill->rd_records[RAMP_CENTRE_RECORD]))
            a->oa_fillColoursTranslucent = 1;
        a->oa_fillKind = OBJ_FILL_5PT;
    } else {
        a->oa_fillKind = OBJ_FILL_4PT;
    }
}

// The stored centre is offset by 2 and 3 from the setting's: a setting of 10, 10 is stored as 12,
// 13.
void SetCentre(const RampDescriptor *fill, ObjAttributes *a)
{
    a->oa_gradientCentreX = fill->rd_centreX + 2;
    a->oa_gradientCentreY = fill->rd_centreY + 3;
}

} // namespace

// {==== conversions of one object ==================================================

int MaskModeToControlIds(u32 maskWord, int *controlId, int *mergeMode)
{
    // Indexed by the low two bits of the mask word, so the order of the entries is part of the
    // stored format.
    static const int Controls[4] = { MASK_CONTROL_NONE, MASK_CONTROL_CLEAR, MASK_CONTROL_MATTE, MASK_CONTROL_ALPHA };
    const int mode = FlagsToMergeMode(maskWord);
    // Either output pointer may be null when the caller needs just the other value or the returned
    // merge mode.
    if (controlId)
        *controlId = Controls[maskWord & MASK_MODE_BITS];
    if (mergeMode)
        *mergeMode = mode;
    return mode;
}

u32 ControlIdsToMaskWord(int controlId, int mergeMode)
{
    return MergeWordFromControls(controlId, mergeMode);
}

int ObjSetFill(const RampDescriptor *fill, ObjAttributes *a, int kind, i32 opacity, const ColorRec *toolColour)
{
    // Cleared first because the gradient and ramp branches below can just raise it; a flag left
    // from the previous fill would keep the object marked translucent.
    a->oa_fillColoursTranslucent = 0;
    switch (kind) {
    case OBJ_FILL_BITMAP:
        a->oa_fillKind = OBJ_FILL_BITMAP;
        a->oa_bitmapFill = BitmapFillCurrent.bf_index;
        // The masking comes from the chosen bitmap fill rather than from the fill argument, and is
        // packed into the same word that SelSetBitmapFill writes.
        a->oa_maskWord = ControlIdsToMaskWord(BitmapFillCurrent.bf_maskControl, BitmapFillCurrent.bf_mergeMode);
        break;
    case OBJ_FILL_SOLID:
        a->oa_fillKind = OBJ_FILL_SOLID;
        if (toolColour)
            a->oa_points[0].gp_colour = *toolColour;
        break;
    case OBJ_FILL_NONE:
        a->oa_fillKind = OBJ_FILL_NONE;
        break;
    // The setting's own type decides here. FILL_BY_SETTING lands in this branch because it matches
    // none of the explicit kinds above. An unknown type keeps the old fill kind, but opacity and
    // angle are still written below.
    default:
        switch (fill->rd_type) {
        case RAMP_4PT:
        case RAMP_5PT:
            SetGradientFill(fill, a);
            if (fill->rd_type == RAMP_5PT)
                SetCentre(fill, a);
            break;
        case RAMP_CIRC:
        case RAMP_LINE:
            // The table must exist before the kind is switched to a ramp. On failure the function
            // leaves before the kind, range, opacity and angle are changed.
            if (!CopyRampTable(a, fill))
                return 0;
            a->oa_fillKind = fill->rd_type == RAMP_CIRC ? OBJ_FILL_CIRCULAR : OBJ_FILL_LINEAR;
            if (fill->rd_type == RAMP_CIRC)
                SetCentre(fill, a);
            a->oa_rampFirst = fill->rd_first;
            // Both ends are inclusive: first 10 and last 20 give 11 entries. The subtraction is
            // done in 64 bits so that extreme ends do not overflow midway.
            a->oa_rampCount = (i32)((i64)fill->rd_last - fill->rd_first + 1);
            // Needs the table, first index and count just stored, so it has to come after them.
            if (RampRangeTranslucent(a))
                a->oa_fillColoursTranslucent = 1;
            break;
        default:
            break;
        }
        break;
    }
    a->oa_fillOpacity = opacity;
    // Settings hold degrees and attributes hold tenths: 45 becomes 450, and ObjGetFill divides by
    // 10 again.
    a->oa_gradientAngle = fill->rd_angle * 10;
    // Drawing opacity and colour alpha are separate causes of translucency. SelSetOpacity repeats
    // this formula from the stored colour flag, so the two must stay in step.
    a->oa_fillTranslucent = a->oa_fillColoursTranslucent || opacity != 255 ? 1 : 0;
    return 1;
}

int ObjGetFill(RampDescriptor *fill, const ObjAttributes *a)
{
    switch (a->oa_fillKind) {
    case OBJ_FILL_4PT:
    case OBJ_FILL_5PT:
        // The same reversal as in SetGradientFill: point 3 returns to record 0 and point 0 to
        // record 3.
        for (int i = 0; i < 4; i++)
            fill->rd_records[i] = a->oa_points[3 - i].gp_colour;
        if (a->oa_fillKind == OBJ_FILL_5PT)
            fill->rd_records[RAMP_CENTRE_RECORD] = a->oa_points[5].gp_colour;
        fill->rd_type = a->oa_fillKind == OBJ_FILL_4PT ? RAMP_4PT : RAMP_5PT;
        fill->rd_centreX = a->oa_gradientCentreX;
        fill->rd_centreY = a->oa_gradientCentreY;
        break;
    case OBJ_FILL_CIRCULAR:
    case OBJ_FILL_LINEAR: {
        fill->rd_type = a->oa_fillKind == OBJ_FILL_CIRCULAR ? RAMP_CIRC : RAMP_LINE;
        // A circle's centre comes back as stored, as a 5 Pt fill's does.
        if (a->oa_fillKind == OBJ_FILL_CIRCULAR) {
            fill->rd_centreX = a->oa_gradientCentreX;
            fill->rd_centreY = a->oa_gradientCentreY;
        }
        // An object without a table leaves the setting's strip as it was, though the range is
        // still taken over below.
        if (a->oa_rampTable) {
            // The setting keeps its own copy: the object may be freed or
            // refilled while the setting still holds the ramp.
            if (!fill->rd_strip)
                fill->rd_strip = ObjAttrRampStrip;
            // A move rather than a copy, so the call stays valid even if the strip and the table
            // overlap.
            std::memmove(fill->rd_strip, a->oa_rampTable, RAMP_TABLE_SIZE * sizeof(ColorRec));
        }
        fill->rd_first = a->oa_rampFirst;
        // Turns the count back into an inclusive last index, wrapping once past the end: first 200
        // with count 107 gives 306, which becomes 50. A stored count of -149 from the same first
        // index also gives 50.
        i64 last = (i64)a->oa_rampFirst + a->oa_rampCount - 1;
        if (last >= RAMP_INDEX_WRAP)
            last -= RAMP_INDEX_WRAP;
        fill->rd_last = (i32)last;
        break;
    }
    // Solid, bitmap and empty fills leave the setting's type and colours untouched; just the angle
    // below is taken from them.
    default:
        break;
    }
    fill->rd_angle = a->oa_gradientAngle / 10;
    return 1;
}

// Widths, height and softness are converted to pixels of this window's view, while the nib angle
// is copied unscaled. A nib shape that is neither oval nor rectangle reads as none.
void ObjGetEdgeStyle(const ObjRecord *o, EdgeStyle *style, VirtualImage *vi)
{
    const ObjAttributes *a = o->or_attr;
    style->es_colour = a->oa_edgeColour;
    style->es_opacity = a->oa_edgeOpacity;
    style->es_angle = a->oa_nibAngle;
    style->es_softness = ObjToPixels(a->oa_edgeSoftness, vi);
    style->es_width = ObjToPixels(a->oa_nibWidth, vi);
    style->es_height = ObjToPixels(a->oa_nibHeight, vi);
    style->es_shape = a->oa_nibShape == OBJ_NIB_OVAL ? EDGE_SHAPE_OVAL
                      : a->oa_nibShape == OBJ_NIB_RECT ? EDGE_SHAPE_RECT : EDGE_SHAPE_NONE;
    style->es_placement = a->oa_edgeOverFill == 1 ? EDGE_PLACE_OVER : EDGE_PLACE_UNDER;
}

void ObjSetEdgeStyle(ObjRecord *o, const EdgeStyle *style, VirtualImage *vi, const ColorRec *colour, int colourOnly)
{
    ObjAttributes *a = o->or_attr;
    if (colour)
        a->oa_edgeColour = *colour;
    // A colour-only change stops here and leaves nib, softness, opacity and placement as they are.
    // Without a colour it then changes nothing.
    if (colourOnly)
        return;
    a->oa_edgeColour = style->es_colour;
    a->oa_edgeOpacity = style->es_opacity;
    a->oa_nibAngle = style->es_angle;
    a->oa_edgeSoftness = PixelsToObj(style->es_softness, vi);
    a->oa_nibWidth = PixelsToObj(style->es_width, vi);
    a->oa_nibHeight = PixelsToObj(style->es_height, vi);
    // Mirrors the mapping in ObjGetEdgeStyle; any other shape id is stored as no nib.
    a->oa_nibShape = style->es_shape == EDGE_SHAPE_OVAL ? OBJ_NIB_OVAL
                     : style->es_shape == EDGE_SHAPE_RECT ? OBJ_NIB_RECT : OBJ_NIB_NONE;
    a->oa_edgeOverFill = style->es_placement == EDGE_PLACE_OVER ? 1 : 0;
}

void ObjGetShadowStyle(const ObjRecord *o, ShadowStyle *style, VirtualImage *vi)
{
    const ObjAttributes *a = o->or_attr;
    // Two stored flags become one three-way mode, and the background flag counts just while the
    // shadow is on.
    style->ss_mode = !a->oa_shadowOn ? SHADOW_NONE : a->oa_shadowOnBackground ? SHADOW_BACK : SHADOW_OBJECTS;
    // Stored tenths become degrees: 450 reads as 45.
    style->ss_angle = a->oa_shadowAngle * 0.1;
    style->ss_opacity = a->oa_shadowOpacity;
    style->ss_colour = a->oa_shadowColour;
    style->ss_softness = ObjToPixels(a->oa_shadowSoftness, vi);
    style->ss_offset = ObjToPixels(a->oa_shadowDistance, vi);
}

// The fraction is dropped before scaling, so 45.7 gives 450 and not 457. The limit keeps the
// product near 2e9 at most, within an i32. The negated test also catches NaN, which fails both
// comparisons and becomes 0.
static i32 WholeDegreesTenths(double angle)
{
    // Typed angles are whole degrees; anything outside a turn is cut to
    // the range an i32 of tenths holds.
    if (!(angle > -2e8 && angle < 2e8))
        angle = 0;
    return (i32)angle * 10;
}

void ObjSetShadowStyle(ObjRecord *o, const ShadowStyle *style, VirtualImage *vi)
{
    ObjAttributes *a = o->or_attr;
    a->oa_shadowOn = style->ss_mode != SHADOW_NONE ? 1 : 0;
    // Switching the shadow off keeps the previous background choice in the object instead of
    // overwriting it.
    if (a->oa_shadowOn)
        a->oa_shadowOnBackground = style->ss_mode == SHADOW_BACK ? 1 : 0;
    a->oa_shadowAngle = WholeDegreesTenths(style->ss_angle);
    a->oa_shadowOpacity = style->ss_opacity;
    a->oa_shadowColour = style->ss_colour;
    a->oa_shadowSoftness = PixelsToObj(style->ss_softness, vi);
    a->oa_shadowDistance = PixelsToObj(style->ss_offset, vi);
}

int ObjHasBitmapFill(const ObjRecord *o)
{
    // Members are searched first, at every depth, and the compound's own attributes are tested
    // afterwards like those of a plain object.
    if (ObjIsComposite(o->or_kind) && o->or_geometry)
        for (const ObjRecord *m = ((const ObjList *)o->or_geometry)->ol_head; m; m = m->or_next)
            if (ObjHasBitmapFill(m))
                return 1;
    // An open path does not count even if its attributes name a bitmap fill.
    return o->or_attr->oa_fillKind == OBJ_FILL_BITMAP && o->or_kind != OBJ_OPEN_PATH ? 1 : 0;
}

int ObjWorldHasBitmapFill(const VirtualImage *vi)
{
    // A window without an object world simply has no bitmap fill, so callers need not test for
    // one.
    if (!vi || !vi->vi_objWorld)
        return 0;
    for (const ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (ObjHasBitmapFill(o))
            return 1;
    return 0;
}

// }====

// {==== the selection commands ======================================================

namespace {

// One change to an object (members are reached by the walk).
struct SelChange {
    // Each command derives a local struct that carries its arguments. A compound receives the call
    // before its members do, and one instance serves the whole walk, so it can also gather
    // results, as SelSetBitmapFill does.
    virtual void apply(ObjRecord *o) = 0;
};

// Members are changed whether or not they are marked selected themselves; selection is tested by
// SelWalk for top-level objects.
void ApplyDeep(ObjRecord *o, SelChange &change)
{
    change.apply(o);
    if (ObjIsComposite(o->or_kind) && o->or_geometry)
        for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
            ApplyDeep(m, change);
}

bool SelBegin(VirtualImage *vi)
{
    // The order matters: the pointers are tested before use, and no checkpoint is taken when there
    // is nothing to change.
    if (!vi || !vi->vi_objWorld || ObjSelectedCount <= 0)
        return false;
    // Undo needs the state before the change, so this must precede SelWalk; when it fails the
    // command stops with the objects untouched.
    return ObjUndoCheckpoint(ObjUpdateRect, vi) != 0;
}

// Every selected object of the world, bottom to top, with its members.
// (Objects selected above the current one are changed too.)
void SelWalk(VirtualImage *vi, SelChange &change)
{
    for (ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (o->or_selected)
            ApplyDeep(o, change);
}

// SEL_REFRAME is for changes that can alter how far an object reaches, such as edge width,
// softness or shadow; SEL_REDRAW keeps the existing frame and update rectangle.
enum SelFinish { SEL_REDRAW, SEL_REFRAME };

// Expects one FrameFeedback call to have been made already; the call at its end completes the pair
// around the redraw.
void SelEnd(VirtualImage *vi, SelFinish finish)
{
    ObjWorld *w = vi->vi_objWorld;
    if (finish == SEL_REFRAME) {
        // A margin that grew reaches past the old frame: the update
        // rectangle grows to the new margins and undo redraws as far.
        SelectionFrameUpdate(1, vi);
        // Has to follow the frame update, because the checkpoint was taken with the smaller
        // rectangle.
        std::memcpy(w->ow_active.os_undoRect, ObjUpdateRect, sizeof w->ow_active.os_undoRect);
    }
    if (!w->ow_outlineView) {
        const ObjRect r = { ObjUpdateRect[0], ObjUpdateRect[1], ObjUpdateRect[2], ObjUpdateRect[3] };
        ObjRedrawRect(&r, vi);
    }
    FrameFeedback(vi);
}

int SelRun(VirtualImage *vi, SelChange &change, SelFinish finish)
{
    if (!SelBegin(vi))
        return 0;
    SelWalk(vi, change);
    // The pick frame is erased at its old position before SelEnd may recompute it and redraw the
    // objects beneath.
    FrameFeedback(vi);
    SelEnd(vi, finish);
    return 1;
}

} // namespace

int SelApplyFill(const RampDescriptor *fill, const ColorRec *toolColour, VirtualImage *vi)
{
    struct : SelChange {
        const RampDescriptor *fill;
        const ColorRec *tool;
        void apply(ObjRecord *o) override
        {
            ObjAttributes *a = o->or_attr;
            // Each object keeps its own opacity because it is passed back in. A failed ramp table
            // is reported, but the walk continues with the next object and the command still
            // returns 1.
            if (!ObjSetFill(fill, a, FILL_BY_SETTING, a->oa_fillOpacity, tool))
                ObjReportSourceError("objattr", LINE_RAMP_ALLOC);
            o->or_reflatten = 1;
        }
    } change;
    change.fill = fill;
    change.tool = toolColour;
    return SelRun(vi, change, SEL_REDRAW);
}

int SelSetFillColor(const ColorRec *colour, VirtualImage *vi)
{
    struct : SelChange {
        ColorRec colour;
        void apply(ObjRecord *o) override
        {
            o->or_attr->oa_points[0].gp_colour = colour;
            o->or_attr->oa_fillKind = OBJ_FILL_SOLID;
        }
    } change;
    // Copied by value, so the walk cannot alter the colour if the caller's pointer refers to a
    // selected object.
    change.colour = *colour;
    return SelRun(vi, change, SEL_REDRAW);
}

int SelClearFill(VirtualImage *vi)
{
    struct : SelChange {
        // Just the kind changes; colours, ramp table and opacity stay in the attributes.
        void apply(ObjRecord *o) override { o->or_attr->oa_fillKind = OBJ_FILL_NONE; }
    } change;
    return SelRun(vi, change, SEL_REDRAW);
}

int SelSetBitmapFill(i32 index, VirtualImage *vi, int reload)
{
    struct : SelChange {
        i32 index;
        u32 mask;
        bool changed = false;
        void apply(ObjRecord *o) override
        {
            ObjAttributes *a = o->or_attr;
            // Compared before the three fields are overwritten; one differing object or member is
            // enough to request a redraw.
            if (a->oa_fillKind != OBJ_FILL_BITMAP || a->oa_bitmapFill != index || a->oa_maskWord != mask)
                changed = true;
            a->oa_fillKind = OBJ_FILL_BITMAP;
            a->oa_bitmapFill = index;
            a->oa_maskWord = mask;
        }
    } change;
    change.index = index;
    change.mask = ControlIdsToMaskWord(BitmapFillCurrent.bf_maskControl, BitmapFillCurrent.bf_mergeMode);
    // Repeats the steps of SelRun because the redraw here depends on the outcome of the walk. The
    // checkpoint is taken even if no attribute turns out to differ.
    if (!SelBegin(vi))
        return 0;
    SelWalk(vi, change);
    FrameFeedback(vi);
    if (!vi->vi_objWorld->ow_outlineView) {
        // A reload redraws the whole display even when no attribute changed, since unselected
        // objects may use the same bitmap.
        if (reload) {
            ObjDisplayAll(vi, 0);
        } else if (change.changed) {
            const ObjRect r = { ObjUpdateRect[0], ObjUpdateRect[1], ObjUpdateRect[2], ObjUpdateRect[3] };
            ObjRedrawRect(&r, vi);
        }
    }
    FrameFeedback(vi);
    return 1;
}

int SelApplyEdgeStyle(const EdgeStyle *style, VirtualImage *vi, const ColorRec *colour, int colourOnly)
{
    struct : SelChange {
        const EdgeStyle *style;
        ColorRec colour;
        bool hasColour;
        int colourOnly;
        VirtualImage *vi;
        void apply(ObjRecord *o) override { ObjSetEdgeStyle(o, style, vi, hasColour ? &colour : nullptr, colourOnly); }
    } change;
    change.style = style;
    change.hasColour = colour != nullptr;
    if (colour)
        change.colour = *colour;    // the caller's colour may be an object's, changed on the way
    change.colourOnly = colourOnly;
    change.vi = vi;
    return SelRun(vi, change, SEL_REFRAME);
}

int SelSetOpacity(i32 opacity, VirtualImage *vi)
{
    struct : SelChange {
        i32 opacity;
        void apply(ObjRecord *o) override
        {
            ObjAttributes *a = o->or_attr;
            a->oa_fillOpacity = opacity;
            // Returning to opacity 255 clears the flag just when the colours are opaque too.
            a->oa_fillTranslucent = a->oa_fillColoursTranslucent || opacity != 255 ? 1 : 0;
        }
    } change;
    change.opacity = opacity;
    return SelRun(vi, change, SEL_REDRAW);
}

int SelSetSoftness(i32 softness, VirtualImage *vi)
{
    struct : SelChange {
        i32 units;
        void apply(ObjRecord *o) override { o->or_attr->oa_fillSoftness = units; }
    } change;
    // The conversion needs a world. Without one the value stays unset, but SelBegin refuses under
    // the same condition, so apply does not read it.
    if (vi && vi->vi_objWorld)
        change.units = PixelsToObj(softness, vi);
    return SelRun(vi, change, SEL_REFRAME);
}

int SelApplyShadowStyle(const ShadowStyle *style, VirtualImage *vi)
{
    struct : SelChange {
        const ShadowStyle *style;
        VirtualImage *vi;
        void apply(ObjRecord *o) override
        {
            // An angle-only style leaves mode, colour, opacity, softness and distance of each
            // object as they were.
            if (style->ss_flags & SHADOW_ANGLE_ONLY)
                o->or_attr->oa_shadowAngle = WholeDegreesTenths(style->ss_angle);
            else
                ObjSetShadowStyle(o, style, vi);
        }
    } change;
    change.style = style;
    change.vi = vi;
    return SelRun(vi, change, SEL_REFRAME);
}

// }====

// {==== the bitmap-fill choice ==============================================
int ObjBitmapFillQuery(BitmapFillSelection *sel, const ObjRecord *current)
{
    // With no bitmap fills loaded or no path in the selection, the answer is 1 and the selection
    // stays unchanged.
    if (BitmapFillCount() == 0 || !sel->bs_path[0]) return 1;
    if (current) {
        const ObjAttributes *a = current->or_attr;
        if (!a || a->oa_fillKind != OBJ_FILL_BITMAP) return 0;
        BitmapFillEntry e;
        // The path is replaced just when the entry can be copied; the masking below is taken from
        // the object either way.
        if (BitmapFillEntryCopy(a->oa_bitmapFill, &e))
            std::snprintf(sel->bs_path, sizeof sel->bs_path, "%s", e.bf_path);
        sel->bs_maskControl = BitmapMaskModeOf(a->oa_maskWord);
        // The masking control bits are removed so that just the merge bits reach the conversion.
        sel->bs_mergeMode = (u32)FlagsToMergeMode(a->oa_maskWord & ~3u);
        return 1;
    }
    // Without a current object, the fill kind chosen for the tool decides.
    return ObjFillKind == OBJ_FILL_BITMAP ? 1 : 0;
}

int BitmapFillQueueHook(PvHandle window, QueueState *qs, int code)
{
    // Queue lines parse into the staging settings.
    BitmapFillSelection *sel = BitmapFillSelectionOf(&StagingSettings);
    // A reset clears the file name, so a name from an earlier queue line cannot satisfy the check
    // for a missing one below.
    if (code == QH_RESET) {
        sel->bs_path[0] = 0;
        sel->bs_type = -1;
        sel->bs_page = 0;
        VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
        if (vi && vi->vi_objWorld && (vi->vi_windowFlags & VIWIN_DRAW))
            ObjBitmapFillQuery(sel, ObjSelectedCount > 0 ? ObjCurrent : nullptr);
        return 0;
    }
    // A playing queue's line goes on without a file name (the command
    // then finds none to apply); elsewhere a line without one is an error.
    if (code == QH_PARSED && qs && !(qs->qs_flags & QF_PLAYING) && !sel->bs_path[0]) {
        QueueSetError(qs, Msg(MSG_OBJ_FILE_NAME_MISSING));
        return QP_SYNTAX_ERR;
    }
    return 0;
}
// }==== the bitmap-fill choice ==============================================
