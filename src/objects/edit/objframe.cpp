// objects/edit/objframe.cpp - the pick frame: kept in step with the selection,
// hit-tested, drawn in XOR, and turned by a drag into the transforms that
// PickFrameApply writes into the selected objects.
#include "objects/edit/objframe.h"
#include <math.h>
#include <string.h>
#include "imagestore/grid.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objselect.h"
#include "objects/render/objxor.h"
#include "shell/config.h"

// Maintains the frame round the selected objects and turns drags into transforms.
// SelectionFrameUpdate derives the frame from the selection, FrameHitTest records the grabbed
// handle, and FrameDragUpdate recomputes the frame from its start state on each move.
// PickFrameApply then stores the result under an undo checkpoint: a single object takes pf_frame
// whole, several get pf_delta composed onto their own transforms. The steps share PickFrame and
// the drag globals. Figures are drawn in XOR, so drawing one again with unchanged state erases it.
PickFrameState PickFrame;
// Covers the selected objects with their render margins and serves redraw and undo.
// ObjSelectionBox leaves the margins out and serves the frame and the hit test.
i32 ObjUpdateRect[4];
i32 ObjSelectionBox[4];
// 0 no drag, 1 move, 2 rotate or skew, 3 scale, 5 move the rotation centre.
i32 ObjDragMode;
// The whole distance since the drag began, in object units, not the step since the last move.
i32 ObjDragDelta[2];
i32 FrameRotateMode, FrameReadoutOn = 1, FrameOutlineDrag;
i32 ToolDragging, ToolCtrlHeld;
// FrameFeedback shows the pick frame for 2120, node markers or a dotted box for 2121, and a
// slightly larger box for other tools.
i32 DrawToolIdPtr = 2120;
FrameTransformRecord FrameRecord;

static void NoReadout(VirtualImage *, const FrameTransformRecord *) {}
// Starts on an empty function so that FrameFeedback can call it without a null test.
void (*FrameReadoutHook)(VirtualImage *, const FrameTransformRecord *) = NoReadout;

int ObjSnapPoint(i32 *x, i32 *y, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return 0;
    ObjView v;
    ObjViewOf(vi, &v);
    i32 px = *x, py = *y;
    ObjToImage(&px, &py, &v);
    // Bit 1 of the result says that x moved, bit 2 that y moved; a result of 1 therefore writes
    // back x alone.
    const int moved = GridSnapPoint(vi, &px, &py);
    if (!moved)
        return 0;
    ImageToObj(&px, &py, &v);
    // An axis that neither the grid nor a guide moved keeps its exact
    // value: the way through image pixels would round it.
    if (moved & 1)
        *x = px;
    if (moved & 2)
        *y = py;
    return moved;
}

static PickFrameState &F = PickFrame;

static void ViewOf(VirtualImage *vi, ObjView *v) { ObjViewOf(vi, v); }

// {==== XOR figures ===============================================================

void XorRect(i32 l, i32 t, i32 r, i32 b, i32 style, VirtualImage *vi)
{
    XorLine(l, t, l, b, style, vi);
    XorLine(r, t, r, b, style, vi);
    XorLine(l, b, r, b, style, vi);
    XorLine(l, t, r, t, style, vi);
}

static i32 HandleSize(void) { return ObjectNodeMarkerRadius; }

void XorHandle(i32 x, i32 y, VirtualImage *vi)
{
    const i32 h = HandleSize();
    XorRect(x - h, y - h, x + h, y + h, -1, vi);
}

void XorHandleLarge(i32 x, i32 y, VirtualImage *vi)
{
    const i32 h = HandleSize() + 2;
    XorRect(x - h, y - h, x + h, y + h, -1, vi);
}

void XorDot(i32 x, i32 y, VirtualImage *vi) { XorRect(x - 1, y - 1, x + 1, y + 1, -1, vi); }

void XorRoundHandle(i32 x, i32 y, VirtualImage *vi)
{
    const i32 h = HandleSize();
    // Each row holds a vertical offset and an inset at both ends. With a size of 4, the three
    // middle rows span x-4 to x+4, the next ones x-3 to x+3 and the outer ones x-2 to x+2, which
    // rounds the corners.
    static const i32 Rows[7][2] = { { -1, 0 }, { 0, 0 }, { 1, 0 }, { -2, 1 }, { 2, 1 }, { -3, 2 }, { 3, 2 } };
    for (const auto &r : Rows)
        XorLine(x - h + r[1], y + r[0], x + h - r[1], y + r[0], -1, vi);
}

// Takes object coordinates and converts them itself, unlike XorHandle, which expects window
// coordinates. A size of 3 fills seven lines.
static void FillHandle(i32 x, i32 y, i32 h, VirtualImage *vi)
{
    ObjView v;
    ViewOf(vi, &v);
    ObjToWindow(&x, &y, &v);
    for (i32 row = y - h; row <= y + h; row++)
        XorLine(x - h, row, x + h, row, -1, vi);
}

void XorFillHandle(i32 x, i32 y, VirtualImage *vi) { FillHandle(x, y, HandleSize(), vi); }
void XorFillHandleLarge(i32 x, i32 y, VirtualImage *vi) { FillHandle(x, y, HandleSize() + 2, vi); }

// }====

// {==== the frame =====================================================================

static void SinCos(i32 angle, double *s, double *c)
{
    *s = 0;
    *c = 1;
    AngleSinCos(angle, s, c);
}

// The corners come out as (x0,y0), (x1,y1), (x0,y1), (x1,y0): 0 and 1 are opposite, as are 2 and
// 3. FrameDraw, FrameHitTest and FrameBuildRecord index by this order.
void ObjTransformBoxCorners(const i32 box[4], i32 c[4][2], const ObjTransform *t)
{
    double s, co;
    SinCos(t->ot_angle, &s, &co);
    const i32 pts[4][2] = { { box[0], box[1] }, { box[2], box[3] }, { box[0], box[3] }, { box[2], box[1] } };
    for (int i = 0; i < 4; i++) {
        c[i][0] = pts[i][0];
        c[i][1] = pts[i][1];
        XformApply(t, &c[i][0], &c[i][1], s, co);
    }
}

static ObjRect RectOf(const i32 b[4]) { return { b[0], b[1], b[2], b[3] }; }

// Several objects have no common transform, so the frame, its start state and the change all begin
// from the upright selection box.
static void FrameFromSelectionBox(void)
{
    const ObjRect r = RectOf(ObjSelectionBox);
    XformInit(&F.pf_delta, &r);
    XformInit(&F.pf_frame, &r);
    XformInit(&F.pf_start, &r);
}

static void Widen(i32 *a, i32 *b, i32 size)
{
    // A span of 100 to 104 with a size of 10 becomes 97 to 107, about the same middle; a span
    // already wide enough is left alone.
    if (*b - *a >= size)
        return;
    const i32 c = (i32)(((i64)*a + *b) / 2);
    *a = c - size / 2;
    *b = *a + size;
}

// With growOnly the update rectangle only gets larger, so it still covers where the objects were
// before. Otherwise both boxes are built afresh and the drag distance is cleared.
void SelectionFrameUpdate(int growOnly, VirtualImage *vi)
{
    if (ObjSelectedCount > 0 && vi && vi->vi_objWorld) {
        i32 count = 0;
        for (ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next) {
            if (!o->or_selected)
                continue;
            const i32 m = ObjRenderMargin(o);
            const i32 *d = o->or_displayBox;
            i32 grown[4] = { d[0], d[1], d[2], d[3] };
            // An unset box stays as it is: adding the margin would change its marker value and
            // make it look like a real area.
            if (d[0] != OBJ_BOX_UNSET) {
                grown[0] -= m; grown[1] -= m; grown[2] += m; grown[3] += m;
            }
            if (growOnly) {
                ObjRectUnion(ObjUpdateRect, ObjUpdateRect, grown);
            } else if (count == 0) {
                ObjDragDelta[0] = ObjDragDelta[1] = 0;
                memcpy(ObjUpdateRect, grown, sizeof ObjUpdateRect);
                memcpy(ObjSelectionBox, d, sizeof ObjSelectionBox);
            } else {
                ObjRectUnion(ObjUpdateRect, ObjUpdateRect, grown);
                ObjRectUnion(ObjSelectionBox, ObjSelectionBox, d);
            }
            count++;
        }
        // The flags in the list decide; a count that had drifted from them is corrected here.
        ObjSelectedCount = count;
        ObjView v;
        ViewOf(vi, &v);
        // At least ten view pixels each way, so that a point or a straight line still gives a box
        // that can be grabbed. The converted length is negative where the view flips an axis,
        // hence the sign tests.
        i32 w = 10, h = 10;
        ViewLengthToObj(&w, &h, &v);
        Widen(&ObjSelectionBox[0], &ObjSelectionBox[2], w < 0 ? -w : w);
        Widen(&ObjSelectionBox[1], &ObjSelectionBox[3], h < 0 ? -h : h);
    }
    // Several objects, or none, use the upright box; the sums are made in 64 bits so that large
    // coordinates do not overflow.
    if (ObjSelectedCount != 1 || !ObjCurrent) {
        memcpy(F.pf_box, ObjSelectionBox, sizeof F.pf_box);
        FrameFromSelectionBox();
        F.pf_centre[0] = F.pf_startCentre[0] = (i32)(((i64)F.pf_box[0] + F.pf_box[2]) >> 1);
        F.pf_centre[1] = F.pf_startCentre[1] = (i32)(((i64)F.pf_box[1] + F.pf_box[3]) >> 1);
    } else {
        // A single object lends its untransformed box and its own transform, so the frame turns
        // and skews with it.
        memcpy(F.pf_box, ObjCurrent->or_baseBox, sizeof F.pf_box);
        F.pf_start = F.pf_frame = *ObjCurrent->or_transform;
        const ObjRect r = RectOf(ObjSelectionBox);
        XformInit(&F.pf_delta, &r);
        double s, c;
        SinCos(F.pf_frame.ot_angle, &s, &c);
        i32 cx = (i32)(((i64)F.pf_box[0] + F.pf_box[2]) >> 1), cy = (i32)(((i64)F.pf_box[1] + F.pf_box[3]) >> 1);
        XformApply(&F.pf_frame, &cx, &cy, s, c);
        // pf_centre is the transformed middle of the box, pf_startCentre the transform's own
        // centre with its shift. The two can differ, and Rotate corrects for the distance.
        F.pf_centre[0] = cx;
        F.pf_centre[1] = cy;
        F.pf_startCentre[0] = F.pf_frame.ot_centreX + F.pf_frame.ot_transX;
        F.pf_startCentre[1] = F.pf_frame.ot_centreY + F.pf_frame.ot_transY;
    }
    SinCos(F.pf_frame.ot_angle, &F.pf_sin, &F.pf_cos);
}

static void Middle(const i32 a[2], const i32 b[2], i32 out[2])
{
    out[0] = (a[0] + b[0]) / 2;
    out[1] = (a[1] + b[1]) / 2;
}

void FrameDraw(VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    ObjView v;
    ViewOf(vi, &v);
    // Stored in window coordinates in the shared state, because FrameHitTest compares the mouse
    // with these very points. The frame must have been drawn for the current view before it is
    // tested.
    i32 (*c)[2] = F.pf_corners;
    ObjTransformBoxCorners(F.pf_box, c, &F.pf_frame);
    for (int i = 0; i < 4; i++)
        ObjToWindow(&c[i][0], &c[i][1], &v);
    XorLine(c[2][0], c[2][1], c[1][0], c[1][1], 0x55555555, vi);
    XorLine(c[0][0], c[0][1], c[3][0], c[3][1], 0x55555555, vi);
    XorLine(c[0][0], c[0][1], c[2][0], c[2][1], 0x55555555, vi);
    XorLine(c[3][0], c[3][1], c[1][0], c[1][1], 0x55555555, vi);
    static const int Order[4] = { 0, 3, 2, 1 };
    for (int i : Order) {
        if (FrameRotateMode)
            XorRoundHandle(c[i][0], c[i][1], vi);
        else
            XorHandle(c[i][0], c[i][1], vi);
    }
    i32 (*m)[2] = F.pf_middles;
    // The middles lie on the y1, y0, x0 and x1 sides, in this order; FrameHitTest maps them to
    // handles the same way.
    Middle(c[2], c[1], m[0]);
    Middle(c[0], c[3], m[1]);
    Middle(c[2], c[0], m[2]);
    Middle(c[1], c[3], m[3]);
    XorHandle(m[0][0], m[0][1], vi);
    XorHandle(m[1][0], m[1][1], vi);
    // The x0 and x1 sides only change the width, so rotate mode has no handles there; the other
    // two sides skew.
    if (!FrameRotateMode) {
        XorHandle(m[2][0], m[2][1], vi);
        XorHandle(m[3][0], m[3][1], vi);
    }
}

// Tenths of a degree of the direction (x, y); straight up or down reads
// 900 or 2700 rather than 0, so the object does not jump a quarter turn.
static i32 DirectionTenths(i32 x, i32 y)
{
    if (x == 0)
        return y > 0 ? 900 : y < 0 ? 2700 : 0;
    // The factor turns radians into tenths of a degree: (1,1) gives 450. For (-1,1) the arctangent
    // gives -450, and adding 1800 makes it 1350. A direction such as (1,-1) stays at -450, so
    // callers normalise the sums they form.
    i32 a = (i32)(atan((double)y / x) * 572.9578);
    if (x < 0)
        a += 1800;
    return a;
}

// Returns 3 for a handle, 2 for a handle in rotate mode, 1 inside the frame and 0 for a miss, the
// same numbers as the drag modes of FrameDragUpdate. x and y are window coordinates.
int FrameHitTest(i32 x, i32 y, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return 0;
    struct Handle { const i32 *p; i32 sx, sy, kind, side; bool edgeOnly; };
    // The sign pair says which way a drag enlarges the box. Kind 0 is a corner, 1 a side that
    // changes the height or skews, 2 a side that changes the width. Corners stand first and so win
    // where handles of a small frame overlap.
    const Handle hs[8] = {
        { F.pf_corners[1], 1, 1, 0, 0, false },  { F.pf_corners[3], 1, -1, 0, 0, false },
        { F.pf_corners[0], -1, -1, 0, 0, false }, { F.pf_corners[2], -1, 1, 0, 0, false },
        { F.pf_middles[2], -1, -1, 2, 0, true },  { F.pf_middles[3], 1, 1, 2, 0, true },
        { F.pf_middles[0], 1, 1, 1, 1, false },   { F.pf_middles[1], 1, -1, 1, -1, false },
    };
    F.pf_handleKind = 0;
    ObjView v;
    ViewOf(vi, &v);
    const i32 r = ObjectMinFindRadius;
    for (const Handle &h : hs) {
        if (h.edgeOnly && FrameRotateMode)
            continue;
        // Compared in window pixels, so the catch area is a square of the same size at every zoom.
        const i32 ax = x - h.p[0], ay = y - h.p[1];
        if ((ax < 0 ? -ax : ax) > r || (ay < 0 ? -ay : ay) > r)
            continue;
        F.pf_handleKind = h.kind;
        F.pf_sign[0] = h.sx;
        F.pf_sign[1] = h.sy;
        if (h.kind == 1)
            F.pf_sideSign = h.side;
        // The grab point is the handle itself, not the mouse position, so a slightly off click
        // does not shift the result.
        F.pf_grab[0] = h.p[0];
        F.pf_grab[1] = h.p[1];
        WindowToObj(&F.pf_grab[0], &F.pf_grab[1], &v);
        if (ObjectDragDisplay == 0)
            FrameOutlineDrag = 1;
        if (!FrameRotateMode)
            return 3;
        // Kept in whole degrees, so 457 tenths become 45; Rotate multiplies by 10 again.
        F.pf_grabAngle = DirectionTenths(F.pf_grab[0] - F.pf_centre[0], F.pf_grab[1] - F.pf_centre[1]) / 10;
        return 2;
    }
    i32 px = x, py = y;
    WindowToObj(&px, &py, &v);
    bool inside;
    // For a turned frame the point is carried back through the transform and compared with the
    // untransformed box. An upright one is tested against the selection box, which has the minimum
    // size.
    if (F.pf_frame.ot_angle) {
        XformInverse(&F.pf_frame, &px, &py, F.pf_sin, F.pf_cos);
        inside = px >= F.pf_box[0] && px <= F.pf_box[2] && py >= F.pf_box[1] && py <= F.pf_box[3];
    } else {
        inside = px >= ObjSelectionBox[0] && px <= ObjSelectionBox[2] && py >= ObjSelectionBox[1] &&
                 py <= ObjSelectionBox[3];
    }
    if (!inside)
        return 0;
    if (ObjectDragDisplay == 0)
        FrameOutlineDrag = 1;
    return 1;
}

// Into the frame's axes (the opposite rotation) and back.
static void ToFrame(i32 *x, i32 *y) { RotatePoint(F.pf_frame.ot_angle, x, y, -F.pf_sin, F.pf_cos); }
static void FromFrame(i32 *x, i32 *y) { RotatePoint(F.pf_frame.ot_angle, x, y, F.pf_sin, F.pf_cos); }

void FrameScaleDrag(i32 dx, i32 dy)
{
    // Width and height change along the frame's own sides, so the drag is turned into its axes
    // first.
    ToFrame(&dx, &dy);
    const i32 kind = F.pf_handleKind;
    // Ctrl keeps the proportions at a corner: from 200 by 100, a dx of 20 gives a dy of 10. Where
    // the signs of the corner differ, dy is negated so that both sides still grow together.
    if (ToolCtrlHeld && kind == 0) {
        // A start width of 0 gives no ratio: the height stays.
        dy = F.pf_start.ot_width ? (i32)((i64)F.pf_start.ot_height * dx / F.pf_start.ot_width) : 0;
        if (F.pf_sign[1] != F.pf_sign[0])
            dy = -dy;
    }
    // Dragging an x0 handle by -30 has the sign -1 and so widens the box by 30.
    const i32 sx = dx * F.pf_sign[0], sy = dy * F.pf_sign[1];
    if (kind == 0 || kind == 2) {
        F.pf_delta.ot_width = F.pf_delta.ot_width0 + sx;
        // The centre follows by half the drag so that the opposite side stays put: 0 to 100
        // widened by 20 on the right is 120 wide about 60, still starting at 0.
        F.pf_delta.ot_transX = dx >> 1;
        F.pf_frame.ot_width = F.pf_start.ot_width + sx;
    }
    if (kind == 0 || kind == 1) {
        F.pf_delta.ot_height = F.pf_delta.ot_height0 + sy;
        F.pf_delta.ot_transY = dy >> 1;
        F.pf_frame.ot_height = F.pf_start.ot_height + sy;
    }
    // A side handle moves the centre along one axis only; the shift is turned back out of the
    // frame's axes before it is added to the start position.
    i32 vx = kind == 1 ? 0 : dx >> 1, vy = kind == 2 ? 0 : dy >> 1;
    FromFrame(&vx, &vy);
    F.pf_frame.ot_transX = F.pf_start.ot_transX + vx;
    F.pf_frame.ot_transY = F.pf_start.ot_transY + vy;
}

void FrameCornersMin(const FrameTransformRecord *r, i32 *x, i32 *y)
{
    *x = r->ft_corners[0];
    *y = r->ft_corners[1];
    for (int i = 1; i < 4; i++) {
        if (r->ft_corners[2 * i] < *x) *x = r->ft_corners[2 * i];
        if (r->ft_corners[2 * i + 1] < *y) *y = r->ft_corners[2 * i + 1];
    }
}

static void Move(i32 dx, i32 dy, VirtualImage *vi)
{
    F.pf_delta.ot_transX = dx;
    F.pf_delta.ot_transY = dy;
    F.pf_frame.ot_transX = F.pf_start.ot_transX + dx;
    F.pf_frame.ot_transY = F.pf_start.ot_transY + dy;
    FrameTransformRecord r = {};
    // Only the corners of this record are used here; the snap works on the smallest x and y of the
    // moved frame.
    FrameBuildRecord(&r, F.pf_start.ot_width, F.pf_start.ot_height, vi);
    i32 x, y;
    FrameCornersMin(&r, &x, &y);
    i32 sx = x, sy = y;
    ObjSnapPoint(&sx, &sy, vi);
    // The snap correction goes into both transforms alike: a left edge at 103 that snaps to 100
    // moves both by -3. Without it in pf_delta, several objects would land elsewhere than the
    // frame.
    F.pf_delta.ot_transX += sx - x;
    F.pf_delta.ot_transY += sy - y;
    F.pf_frame.ot_transX += sx - x;
    F.pf_frame.ot_transY += sy - y;
}

static i32 Normalised(i32 a)
{
    while (a < 0)
        a += 3600;
    while (a >= 3600)
        a -= 3600;
    return a;
}

// Expects the frame to be at its start state, as FrameDragUpdate leaves it; without horizontal
// movement it stays so.
static void Skew(i32 dx, i32 dy)
{
    if (dx == 0)
        return;
    ToFrame(&dx, &dy);
    // Skew is counted in units of the base width, while the drag is measured at the current one:
    // with a base of 200 shown at 400, a drag of 40 changes the skew by 20, with the sign of the
    // grabbed side.
    const ObjTransform &s = F.pf_start;
    // A start width of 0 gives no skew ratio: the skew stays.
    i32 delta = s.ot_width ? (i32)((i64)dx * s.ot_width0 / s.ot_width) * F.pf_sideSign : 0;
    F.pf_frame.ot_skew = s.ot_skew + delta;
    // Ctrl rounds to twentieths of the base width: for 200 the step is 10, and a skew of 37
    // becomes 40. A base width under 20 gives a step of 0, which skips the rounding and so avoids
    // a division by zero.
    const i32 step = s.ot_width0 / 20;
    if (ToolCtrlHeld && step) {
        F.pf_frame.ot_skew = ((F.pf_frame.ot_skew + s.ot_width0 / 40) / step) * step;
        // Taken again from the rounded skew, so that several objects get the same change as the
        // frame.
        delta = F.pf_frame.ot_skew - s.ot_skew;
    }
    F.pf_delta.ot_skew = delta;
    // The centre moves by half the drag along the frame's x axis; the part across it is ignored.
    i32 vx = dx >> 1, vy = 0;
    FromFrame(&vx, &vy);
    F.pf_delta.ot_transX = vx;
    F.pf_delta.ot_transY = vy;
    F.pf_frame.ot_transX = s.ot_transX + vx;
    F.pf_frame.ot_transY = s.ot_transY + vy;
}

static void Rotate(i32 dx, i32 dy)
{
    if (dx == 0 && dy == 0)
        return;
    const i32 a = DirectionTenths(F.pf_grab[0] + dx - F.pf_centre[0], F.pf_grab[1] + dy - F.pf_centre[1]);
    // The angle is counted against DirectionTenths: a grab at 450 that is now at 400 gives a turn
    // of +50.
    const i32 t = F.pf_grabAngle * 10 - a;
    // Ctrl cuts to whole degrees: a start of 100 and a turn of 57 give a frame angle of 150 and a
    // change of 50.
    if (ToolCtrlHeld) {
        F.pf_frame.ot_angle = ((F.pf_start.ot_angle + t) / 10) * 10;
        F.pf_delta.ot_angle = (t / 10) * 10;
    } else {
        F.pf_frame.ot_angle = F.pf_start.ot_angle + t;
        F.pf_delta.ot_angle = t;
    }
    F.pf_frame.ot_angle = Normalised(F.pf_frame.ot_angle);
    F.pf_delta.ot_angle = Normalised(F.pf_delta.ot_angle);
    // The transform turns about its own centre, so a pivot elsewhere needs an added shift. With
    // the pivot at (0,0) and the centre at (10,0), a quarter turn that carries the centre to
    // (0,10) needs a shift of (-10,10).
    if (F.pf_centre[0] != F.pf_startCentre[0] || F.pf_centre[1] != F.pf_startCentre[1]) {
        i32 vx = F.pf_startCentre[0] - F.pf_centre[0], vy = F.pf_startCentre[1] - F.pf_centre[1];
        double s, c;
        SinCos(F.pf_delta.ot_angle, &s, &c);
        RotatePoint(F.pf_delta.ot_angle, &vx, &vy, s, c);
        F.pf_delta.ot_transX = vx - F.pf_startCentre[0] + F.pf_centre[0];
        F.pf_delta.ot_transY = vy - F.pf_startCentre[1] + F.pf_centre[1];
        F.pf_frame.ot_transX = F.pf_start.ot_transX + F.pf_delta.ot_transX;
        F.pf_frame.ot_transY = F.pf_start.ot_transY + F.pf_delta.ot_transY;
    }
}

void FrameDragUpdate(VirtualImage *vi)
{
    const i32 dx = ObjDragDelta[0], dy = ObjDragDelta[1];
    // Each move works from the drag start, not from the previous move.
    F.pf_frame = F.pf_start;
    // The change is reset with the frame; otherwise the parts a mode does not write would keep
    // values from the previous move.
    const ObjRect r = RectOf(ObjSelectionBox);
    XformInit(&F.pf_delta, &r);
    switch (ObjDragMode) {
    case 3: FrameScaleDrag(dx, dy); break;
    case 1: Move(dx, dy, vi); break;
    // Only the pivot moves; the objects and the frame keep their transforms.
    case 5:
        F.pf_centre[0] = F.pf_startCentre[0] + dx;
        F.pf_centre[1] = F.pf_startCentre[1] + dy;
        break;
    case 2:
        if (F.pf_handleKind == 1)
            Skew(dx, dy);
        else if (F.pf_handleKind == 0)
            Rotate(dx, dy);
        break;
    default: break;
    }
    // Refreshed after each change of the angle, because the hit test and the axis conversions use
    // these stored values.
    SinCos(F.pf_frame.ot_angle, &F.pf_sin, &F.pf_cos);
}

// Needs a window with an object world; stops at the first object whose display reports 0.
void ObjDisplaySelected(VirtualImage *vi)
{
    for (ObjRecord *o = vi->vi_objWorld->ow_active.os_objects.ol_head; o; o = o->or_next)
        if (o->or_selected && !ObjDisplayKind(o, o->or_transform, vi))
            return;
}

void ObjDisplaySelectedTransformed(VirtualImage *vi)
{
    ObjWorld *w = vi->vi_objWorld;
    if (!w->ow_outlineView)
        ObjInvalidateRect(&w->ow_clip, vi);
    if (ObjSelectedCount < 2) {
        if (ObjCurrent) {
            ObjCurrent->or_reflatten = 1;
            ObjDisplayKind(ObjCurrent, &F.pf_frame, vi);
        }
        return;
    }
    for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next) {
        if (!o->or_selected)
            continue;
        // Works on a copy: the object's own transform must stay at the drag start until
        // PickFrameApply stores the result, or the next move would add the change twice.
        ObjTransform scratch = *o->or_transform;
        XformCompose(&scratch, &F.pf_delta, &scratch);
        o->or_reflatten = 1;
        if (!ObjDisplayKind(o, &scratch, vi) || ObjDisplay.ds_escPressed(vi))
            return;
    }
}

static void SelectionBoxFeedback(VirtualImage *vi, i32 grow, bool dots)
{
    ObjView v;
    ViewOf(vi, &v);
    i32 x0 = ObjSelectionBox[0] + ObjDragDelta[0], y0 = ObjSelectionBox[1] + ObjDragDelta[1];
    i32 x1 = ObjSelectionBox[2] + ObjDragDelta[0], y1 = ObjSelectionBox[3] + ObjDragDelta[1];
    ObjToWindow(&x0, &y0, &v);
    ObjToWindow(&x1, &y1, &v);
    // The view can flip an axis, so the corners are put in order first; growing a reversed box
    // would shrink it.
    if (x0 > x1) { i32 t = x0; x0 = x1; x1 = t; }
    if (y0 > y1) { i32 t = y0; y0 = y1; y1 = t; }
    x0 -= grow; y0 -= grow; x1 += grow; y1 += grow;
    XorRect(x0, y0, x1, y1, -1, vi);
    if (dots) {
        XorDot(x0, y0, vi);
        XorDot(x1, y0, vi);
        XorDot(x0, y1, vi);
        XorDot(x1, y1, vi);
    }
}

void FrameFeedback(VirtualImage *vi)
{
    // Nothing is drawn in an inactive window or without a selection.
    if (ObjSelectedCount < 1 || !vi || !vi->vi_objWorld || !(vi->vi_windowFlags & VIWIN_ACTIVE))
        return;
    if (DrawToolIdPtr == 2121) {
        // One object with nodes: its node markers, with the outlines in
        // full view (outline view draws those itself).
        const ObjRecord *o = ObjSelectedCount == 1 ? ObjCurrent : nullptr;
        if (o && o->or_kind != OBJ_TEXT && o->or_kind != OBJ_GROUP && o->or_kind != OBJ_CROPPED)
            NodeDrawAll(vi->vi_objWorld->ow_outlineView ? 0 : 1, vi);
        else
            SelectionBoxFeedback(vi, 0, true);
        return;
    }
    if (DrawToolIdPtr != 2120) {
        SelectionBoxFeedback(vi, 2, true);
        return;
    }
    // The frame is recomputed from the drag distance only during a drag; at mode 0 the figure is
    // drawn as it stands.
    if (ObjDragMode)
        FrameDragUpdate(vi);
    if (FrameReadoutOn && ToolDragging && ObjDragMode) {
        FrameTransformRecord &r = FrameRecord;
        FrameBuildRecord(&r, F.pf_start.ot_width, F.pf_start.ot_height, vi);
        // Turns the corners into image pixels, so the smallest x and y are taken again from them
        // afterwards.
        FrameFinishRecord(&r, vi);
        FrameCornersMin(&r, &r.ft_x, &r.ft_y);
        FrameReadoutHook(vi, &r);
    }
    ObjWorld *w = vi->vi_objWorld;
    if (FrameOutlineDrag && ObjectDragDisplay == 0) {
        const i32 saved = w->ow_outlineView;
        // Outline view is switched on just for this drawing, so the objects appear as outlines and
        // not in full, and is put back afterwards.
        w->ow_outlineView = 1;
        if (ObjDragDelta[0] == 0 && ObjDragDelta[1] == 0)
            ObjDisplaySelected(vi);
        else
            ObjDisplaySelectedTransformed(vi);
        w->ow_outlineView = saved;
    } else {
        FrameDraw(vi);
    }
}

void FrameMoveStart(VirtualImage *vi)
{
    const i32 mode = ObjDragMode;
    // At mode 0 the first call leaves the frame unchanged and so erases the drawn figure. The
    // second, with the mode back and no distance, draws the figure the drag starts from.
    ObjDragMode = 0;
    FrameFeedback(vi);
    ObjDragMode = mode;
    ObjDragDelta[0] = ObjDragDelta[1] = 0;
    FrameFeedback(vi);
}

// }====

// {==== the readout record and the apply =============================================

void FrameBuildRecord(FrameTransformRecord *r, i32 baseWidth, i32 baseHeight, VirtualImage *vi)
{
    const ObjTransform &live = F.pf_frame;
    r->ft_angle = live.ot_angle % 3600;
    // Thousandths of the base width: a skew of 20 on 200 reads 100.
    r->ft_skew = F.pf_start.ot_width0 ? (i32)((i64)live.ot_skew * 1000 / F.pf_start.ot_width0) : live.ot_skew;
    // Percent of the given width: 300 against 200 reads 150. A base of 0 counts as 1 to avoid a
    // division by zero.
    r->ft_scaleX = live.ot_width ? live.ot_width * 100.0 / (baseWidth ? baseWidth : 1) : 0.0;
    r->ft_scaleY = live.ot_height ? live.ot_height * 100.0 / (baseHeight ? baseHeight : 1) : 0.0;
    i32 c[4][2];
    ObjTransformBoxCorners(F.pf_box, c, &live);
    static const int Order[4] = { 0, 2, 1, 3 };     // (x0,y0), (x0,y1), (x1,y1), (x1,y0)
    for (int i = 0; i < 4; i++) {
        r->ft_corners[2 * i] = c[Order[i]][0];
        r->ft_corners[2 * i + 1] = c[Order[i]][1];
    }
    i32 x, y;
    FrameCornersMin(r, &x, &y);
    ObjView v;
    ViewOf(vi, &v);
    // The position is in image pixels already, while ft_corners stay in object units until
    // FrameFinishRecord converts them.
    ObjToImage(&x, &y, &v);
    r->ft_x = x;
    r->ft_y = y;
}

// Converts the corners in place, so it must run just once for each built record.
void FrameFinishRecord(FrameTransformRecord *r, VirtualImage *vi)
{
    ObjView v;
    ViewOf(vi, &v);
    for (int i = 0; i < 4; i++)
        ObjToImage(&r->ft_corners[2 * i], &r->ft_corners[2 * i + 1], &v);
    i32 x0, y0, x1 = r->ft_corners[0], y1 = r->ft_corners[1];
    FrameCornersMin(r, &x0, &y0);
    for (int i = 1; i < 4; i++) {
        if (r->ft_corners[2 * i] > x1) x1 = r->ft_corners[2 * i];
        if (r->ft_corners[2 * i + 1] > y1) y1 = r->ft_corners[2 * i + 1];
    }
    // Both end pixels count: columns 10 to 19 are a width of 10.
    r->ft_newWidth = x1 - x0 + 1 > 0 ? x1 - x0 + 1 : 0;
    r->ft_newHeight = y1 - y0 + 1 > 0 ? y1 - y0 + 1 : 0;
}

// Boxes that only touch along an edge count as overlapping.
static bool Overlap(const i32 a[4], const i32 b[4])
{
    return a[0] <= b[2] && a[1] <= b[3] && a[2] >= b[0] && a[3] >= b[1];
}

static void RedrawBox(const i32 r[4], VirtualImage *vi)
{
    const ObjRect rect = RectOf(r);
    ObjRedrawRect(&rect, vi);
}

void PickFrameApply(i32 x0, i32 y0, i32 x1, i32 y1, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    ObjWorld *w = vi->vi_objWorld;
    const bool outlinesDrag = FrameOutlineDrag && ObjectDragDisplay == 0;
    // A click without movement, from drag or snap, changes nothing: the frame returns to its
    // start, no undo step is made and no object is marked.
    if (x0 == x1 && y0 == y1 && F.pf_frame.ot_transX == F.pf_start.ot_transX &&
        F.pf_frame.ot_transY == F.pf_start.ot_transY) {
        // Draws the dragged outlines a second time, which removes them, while the drag state still
        // describes them.
        if (outlinesDrag)
            FrameFeedback(vi);
        ObjDragMode = 0;
        ObjDragDelta[0] = ObjDragDelta[1] = 0;
        F.pf_frame = F.pf_start;
        FrameFeedback(vi);
        return;
    }
    i32 old[4];
    // Copied now, as SelectionFrameUpdate overwrites the rectangle with the new place, and both
    // places need a redraw.
    memcpy(old, ObjUpdateRect, sizeof old);
    if (ObjUndoCheckpoint(old, vi)) {
        // In outline view the selected outlines are drawn again at their old place to erase them;
        // this has to come before the transforms change.
        if (w->ow_outlineView && !outlinesDrag)
            ObjDisplaySelected(vi);
        if (ObjSelectedCount >= 2) {
            for (ObjRecord *o = w->ow_active.os_objects.ol_head; o; o = o->or_next) {
                if (!o->or_selected)
                    continue;
                // Each object keeps its own transform and receives the common change on top of it.
                XformCompose(o->or_transform, &F.pf_delta, o->or_transform);
                o->or_reflatten = 1;
            }
        } else if (ObjCurrent) {
            *ObjCurrent->or_transform = F.pf_frame;
            ObjCurrent->or_reflatten = 1;
        }
        // The display boxes have to be renewed first, since SelectionFrameUpdate builds the frame
        // and the update rectangle from them.
        ObjComputeSelectedBounds(vi);
        SelectionFrameUpdate(0, vi);
        // Covers the old and the new place, so that an undo repaints both.
        ObjRectUnion(w->ow_active.os_undoRect, old, ObjUpdateRect);
        if (!w->ow_outlineView) {
            // Overlapping places are repainted once through their union; places apart are done one
            // by one, which spares the area between them.
            if (Overlap(ObjUpdateRect, old)) {
                RedrawBox(w->ow_active.os_undoRect, vi);
            } else {
                RedrawBox(old, vi);
                RedrawBox(ObjUpdateRect, vi);
            }
        } else {
            ObjDisplaySelected(vi);
        }
    } else {
        // Without a checkpoint the objects are left untouched and the frame goes back to match
        // them.
        F.pf_frame = F.pf_start;
    }
    // Cleared before the last drawing, so that FrameFeedback does not apply the drag to the new
    // frame once more.
    ObjDragMode = 0;
    ObjDragDelta[0] = ObjDragDelta[1] = 0;
    FrameFeedback(vi);
}

// }====
