// objects/model/objxform.cpp - applying, inverting and composing object transforms, and
// the object / image / window / device mappings.
//
// Products and quotients are formed in double precision from the integer
// operands (product first, then the division) and truncated once. The
// whole-degree sines, cosines and arctangent steps come from a generated
// table (tools/make-trig.py), never from the C library, because the two
// builds' libraries differ in the last bit and every result here is
// truncated. Every step's result is held in 32 bits, saturating at the
// limits rather than wrapping or overflowing.
#include "objects/model/objxform.h"
#include <cmath>
#include <cstdint>

#include "objects/model/objtrig_table.inc"

// ==== arithmetic helpers =========================================================

static i32 Sat32(i64 v)
{
    return (i32)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Truncation toward zero, held at the 32-bit limits; NaN (0 / 0) gives 0.
static i32 TruncSat(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (i32)v;
}

// An angle sum kept in 32 bits: a sum that leaves them is reduced modulo a
// full turn, which changes no whole-degree sine or cosine.
static i32 AngleSum(i32 a, i32 b)
{
    i64 s = (i64)a + b;
    if (s > INT32_MAX || s < INT32_MIN)
        s %= 3600;
    return (i32)s;
}

// Whole degrees of atan(slope) * 57.29578, truncated (-90..90).
static int AtanDegrees(double slope)
{
    double m = std::fabs(slope);
    int k = 0;
    while (k < 90 && m >= ObjAtanDegreeThreshold[k + 1])
        k++;
    return slope < 0 ? -k : k;
}

// ==== transform ================================================================

void AngleSinCos(i32 angle, double *sinOut, double *cosOut)
{
    if (angle == 0)
        return;
    int deg = (angle / 10) % 360;        // C remainder keeps the sign
    if (deg >= 0) {
        *sinOut = ObjSinTable[deg];
        *cosOut = ObjCosTable[deg];
    } else {
        *sinOut = -ObjSinTable[-deg];
        *cosOut = ObjCosTable[-deg];
    }
}

void RotatePoint(i32 angle, i32 *x, i32 *y, double sinA, double cosA)
{
    if (angle == 0)
        return;
    double fx = *x, fy = *y;
    *x = TruncSat(fx * cosA + fy * sinA);
    *y = TruncSat(-fx * sinA + fy * cosA);
}

void AngleOffset(i32 angle, i32 length, i32 *x, i32 *y)
{
    double s = 0.0, c = 1.0;
    AngleSinCos(angle, &s, &c);
    *x = 0;
    *y = length;
    RotatePoint(angle, x, y, s, c);
}

void XformInit(ObjTransform *t, const ObjRect *r)
{
    t->ot_centreX = (i32)(((i64)r->left + r->right) >> 1);
    t->ot_centreY = (i32)(((i64)r->top + r->bottom) >> 1);
    i64 w = (i64)r->right - r->left, h = (i64)r->bottom - r->top;
    t->ot_width0 = t->ot_width = w > 0 ? Sat32(w) : 1;
    t->ot_height0 = t->ot_height = h > 0 ? Sat32(h) : 1;
    t->ot_skew = 0;
    t->ot_angle = 0;
    t->ot_transX = 0;
    t->ot_transY = 0;
}

// trunc(a * b / c) from integer operands.
static i32 MulDivD(i64 a, i64 b, i64 c)
{
    return TruncSat((double)a * (double)b / (double)c);
}

void XformApply(const ObjTransform *t, i32 *px, i32 *py, double sinA, double cosA)
{
    i32 x = Sat32((i64)*px - t->ot_centreX);
    i32 y = Sat32((i64)*py - t->ot_centreY);
    if (t->ot_skew != 0 && t->ot_height0 != 0)
        x = Sat32((i64)x + MulDivD(y, t->ot_skew, t->ot_height0));
    if (t->ot_width != t->ot_width0 && t->ot_width0 != 0)
        x = MulDivD(x, t->ot_width, t->ot_width0);
    if (t->ot_height != t->ot_height0 && t->ot_height0 != 0)
        y = MulDivD(y, t->ot_height, t->ot_height0);
    RotatePoint(t->ot_angle, &x, &y, sinA, cosA);
    *px = Sat32((i64)x + t->ot_transX + t->ot_centreX);
    *py = Sat32((i64)y + t->ot_transY + t->ot_centreY);
}

void XformInverse(const ObjTransform *t, i32 *px, i32 *py, double sinA, double cosA)
{
    i32 x = Sat32((i64)*px - ((i64)t->ot_transX + t->ot_centreX));
    i32 y = Sat32((i64)*py - t->ot_transY - t->ot_centreY);
    if (t->ot_angle != 0) {
        double fx = x, fy = y;
        x = TruncSat(fx * cosA - fy * sinA);
        y = TruncSat(fx * sinA + fy * cosA);
    }
    if (t->ot_width != t->ot_width0 && t->ot_width != 0 && t->ot_width0 != 0)
        x = MulDivD(x, t->ot_width0, t->ot_width);
    if (t->ot_height != t->ot_height0 && t->ot_height != 0 && t->ot_height0 != 0)
        y = MulDivD(y, t->ot_height0, t->ot_height);
    if (t->ot_skew != 0 && t->ot_height0 != 0)
        x = Sat32((i64)x + TruncSat((double)y * -(double)t->ot_skew / (double)t->ot_height0));
    *px = Sat32((i64)x + t->ot_centreX);
    *py = Sat32((i64)y + t->ot_centreY);
}

// The inner transform with its placed centre mapped through the outer one
// and the angles added (the first two cases of XformCompose).
static ObjTransform ComposeMoveTurn(const ObjTransform &outer, const ObjTransform &inner)
{
    double s = 0.0, c = 1.0;
    AngleSinCos(outer.ot_angle, &s, &c);
    ObjTransform r = inner;
    i32 px = Sat32((i64)inner.ot_centreX + inner.ot_transX);
    i32 py = Sat32((i64)inner.ot_centreY + inner.ot_transY);
    XformApply(&outer, &px, &py, s, c);
    r.ot_transX = Sat32((i64)px - inner.ot_centreX);
    r.ot_transY = Sat32((i64)py - inner.ot_centreY);
    r.ot_angle = AngleSum(inner.ot_angle, outer.ot_angle);
    return r;
}

void XformCompose(ObjTransform *result, const ObjTransform *outerIn, ObjTransform *innerIn)
{
    // Work on copies: result may be the same record as either input.
    const ObjTransform outer = *outerIn;
    ObjTransform inner = *innerIn;

    // 1. The outer transform only moves and turns.
    if (outer.ot_width == outer.ot_width0 && outer.ot_height == outer.ot_height0
        && outer.ot_skew == 0) {
        *result = ComposeMoveTurn(outer, inner);
        return;
    }

    inner.ot_angle %= 3600;
    innerIn->ot_angle = inner.ot_angle;

    // 2. Quarter turns without skew: scale the sizes, crossing the axes for
    //    900 and 2700. A scale whose divisor is 0 is skipped.
    int a = inner.ot_angle;
    if ((a == 0 || a == 900 || a == 1800 || a == 2700) && outer.ot_skew == 0
        && inner.ot_skew == 0) {
        ObjTransform r = ComposeMoveTurn(outer, inner);
        if (a == 900 || a == 2700) {
            if (outer.ot_width0 != 0)
                r.ot_height = MulDivD(outer.ot_width, r.ot_height, outer.ot_width0);
            if (outer.ot_height0 != 0)
                r.ot_width = MulDivD(r.ot_width, outer.ot_height, outer.ot_height0);
        } else {
            if (outer.ot_width0 != 0)
                r.ot_width = MulDivD(outer.ot_width, r.ot_width, outer.ot_width0);
            if (outer.ot_height0 != 0)
                r.ot_height = MulDivD(r.ot_height, outer.ot_height, outer.ot_height0);
        }
        *result = r;
        return;
    }

    // 3. Through three corners of the inner box.
    double si = 0.0, ci = 1.0, so = 0.0, co = 1.0;
    AngleSinCos(inner.ot_angle, &si, &ci);
    AngleSinCos(outer.ot_angle, &so, &co);
    i32 hw = inner.ot_width0 >> 1, hh = inner.ot_height0 >> 1;
    i32 ax = Sat32((i64)inner.ot_centreX - hw), ay = Sat32((i64)inner.ot_centreY - hh);
    i32 bx = Sat32((i64)inner.ot_centreX + hw), by = ay;
    i32 cx = ax, cy = Sat32((i64)inner.ot_centreY + hh);
    XformApply(&inner, &ax, &ay, si, ci);
    XformApply(&inner, &bx, &by, si, ci);
    XformApply(&inner, &cx, &cy, si, ci);

    ObjTransform r;
    r.ot_centreX = inner.ot_centreX;
    r.ot_centreY = inner.ot_centreY;
    i32 px = Sat32((i64)inner.ot_centreX + inner.ot_transX);
    i32 py = Sat32((i64)inner.ot_centreY + inner.ot_transY);
    XformApply(&outer, &px, &py, so, co);
    r.ot_transX = Sat32((i64)px - inner.ot_centreX);
    r.ot_transY = Sat32((i64)py - inner.ot_centreY);

    XformApply(&outer, &ax, &ay, so, co);
    XformApply(&outer, &bx, &by, so, co);
    XformApply(&outer, &cx, &cy, so, co);

    // The corners relative to A, turned back into the result's own axes.
    i32 dbx = Sat32((i64)bx - ax), dby = Sat32((i64)by - ay);
    i32 dcx = Sat32((i64)cx - ax), dcy = Sat32((i64)cy - ay);
    i32 angle;
    if (ay == by) {
        angle = (i32)(((i64)outer.ot_angle + inner.ot_angle) % 3600);
        if (angle == 1800 || angle == -1800) {
            // A half turn: B - A and C - A point the other way in the
            // result's own axes (width, height and skew all change sign).
            dbx = Sat32(-(i64)dbx);
            dcx = Sat32(-(i64)dcx);
            dcy = Sat32(-(i64)dcy);
        } else if (angle != 0) {
            double s = 0.0, c = 1.0;
            AngleSinCos(-angle, &s, &c);
            RotatePoint(-angle, &dcx, &dcy, s, c);
            RotatePoint(-angle, &dbx, &dby, s, c);
        }
    } else {
        int d = (bx == ax) ? (by > ay ? 90 : -90)
                           : AtanDegrees((double)((i64)by - ay) / (double)((i64)bx - ax));
        i32 e = d * 10;
        double s = 0.0, c = 1.0;
        AngleSinCos(e, &s, &c);
        RotatePoint(e, &dcx, &dcy, s, c);
        RotatePoint(e, &dbx, &dby, s, c);
        angle = -e;
    }
    r.ot_angle = angle;
    r.ot_width0 = inner.ot_width0;
    r.ot_height0 = inner.ot_height0;
    r.ot_width = dbx;
    r.ot_height = dcy;
    if (r.ot_width == 0)
        r.ot_skew = 1;
    else
        r.ot_skew = TruncSat((double)(float)((double)dcx * (double)inner.ot_width0
                                             / (double)r.ot_width));
    *result = r;
}

// ==== mappings =================================================================

static const ObjMapping NoMapping = {};

static const ObjMapping &Map(const ObjView *v)
{
    return v->ov_map ? *v->ov_map : NoMapping;
}

static bool IsDraw(const ObjView *v) { return (v->ov_windowFlags & OBJ_WINDOW_DRAW) != 0; }

static i64 NonZero(i64 v) { return v ? v : 1; }

// n * o / d + 0.5, truncated: the mapping form.
static i32 MapD(i64 n, i64 o, i64 d)
{
    return TruncSat((double)n * (double)o / (double)d + 0.5);
}

void ObjViewInit(ObjView *v)
{
    *v = ObjView();
    v->ov_zoomXNum = v->ov_zoomXDen = v->ov_zoomYNum = v->ov_zoomYDen = 1;
    v->ov_imageToWindow = ObjViewImageToWindowByZoom;
    v->ov_windowToImage = ObjViewWindowToImageByZoom;
}

int ObjViewImageToWindowByZoom(const ObjView *v, const i32 in[2], i32 out[2])
{
    out[0] = Sat32((i64)in[0] * v->ov_zoomXNum / NonZero(v->ov_zoomXDen) + v->ov_scrollX);
    out[1] = Sat32((i64)in[1] * v->ov_zoomYNum / NonZero(v->ov_zoomYDen) + v->ov_scrollY);
    return 0;
}

int ObjViewWindowToImageByZoom(const ObjView *v, const i32 in[2], i32 out[2])
{
    i64 xn = NonZero(v->ov_zoomXNum), yn = NonZero(v->ov_zoomYNum);
    out[0] = Sat32((xn / 2 + (i64)v->ov_zoomXDen * ((i64)in[0] - v->ov_scrollX)) / xn);
    out[1] = Sat32((yn / 2 + (i64)v->ov_zoomYDen * ((i64)in[1] - v->ov_scrollY)) / yn);
    return 0;
}

void ImageToObj(i32 *x, i32 *y, const ObjView *v)
{
    double scale = Map(v).om_scale;
    *x = TruncSat((double)*x * scale * (1.0 / 4096) + 0.5);
    *y = TruncSat((double)*y * scale * (1.0 / 4096) + 0.5);
}

void ObjToImage(i32 *x, i32 *y, const ObjView *v)
{
    double scale = Map(v).om_scale;
    *x = TruncSat((double)*x * 4096.0 / scale + 0.5);
    *y = TruncSat((double)*y * 4096.0 / scale + 0.5);
}

void ObjImageCentre(i32 *x, i32 *y, const ObjView *v)
{
    *x = (i32)(v->ov_width >> 1);
    *y = (i32)(v->ov_height >> 1);
    ImageToObj(x, y, v);
}

void ImageToViewPoint(i32 *x, i32 *y, const ObjView *v)
{
    if (v->ov_zoomXNum > v->ov_zoomXDen || v->ov_zoomYNum > v->ov_zoomYDen) {
        *x = Sat32((i64)*x * v->ov_zoomXNum / NonZero(v->ov_zoomXDen) + v->ov_scrollX);
        *y = Sat32((i64)*y * v->ov_zoomYNum / NonZero(v->ov_zoomYDen) + v->ov_scrollY);
    } else {
        i32 in[2] = { *x, *y }, out[2];
        v->ov_imageToWindow(v, in, out);
        *x = out[0];
        *y = out[1];
    }
    *y = Sat32((i64)v->ov_viewRect.bottom - *y);
}

void ObjToWindow(i32 *x, i32 *y, const ObjView *v)
{
    if (!IsDraw(v)) {
        ObjToImage(x, y, v);
        ImageToViewPoint(x, y, v);
        return;
    }
    const ObjMapping &m = Map(v);
    *x = Sat32((i64)MapD(m.om_viewXNum, *x, m.om_viewXDen) + m.om_viewOriginX);
    *y = Sat32((i64)MapD(m.om_viewYNum, *y, m.om_viewYDen) + m.om_viewOriginY);
    if (!m.om_renderIntoImage)
        *y = Sat32((i64)v->ov_viewRect.bottom - *y);
}

void WindowToObj(i32 *x, i32 *y, const ObjView *v)
{
    *y = Sat32((i64)v->ov_viewRect.bottom - *y);
    if (!IsDraw(v)) {
        i32 in[2] = { *x, *y }, out[2];
        v->ov_windowToImage(v, in, out);
        *x = out[0];
        *y = out[1];
        ImageToObj(x, y, v);
        return;
    }
    const ObjMapping &m = Map(v);
    *x = MapD((i64)*x - m.om_viewOriginX, m.om_viewXDen, m.om_viewXNum);
    *y = MapD((i64)*y - m.om_viewOriginY, m.om_viewYDen, m.om_viewYNum);
}

void ObjLengthToView(i32 *x, i32 *y, const ObjView *v)
{
    const ObjMapping &m = Map(v);
    *x = MapD(m.om_viewXNum, *x, m.om_viewXDen);
    *y = MapD(m.om_viewYNum, *y, m.om_viewYDen);
}

void ViewLengthToObj(i32 *x, i32 *y, const ObjView *v)
{
    const ObjMapping &m = Map(v);
    *x = MapD(m.om_viewXDen, *x, m.om_viewXNum);
    *y = MapD(m.om_viewYDen, *y, m.om_viewYNum);
}

void ObjToDevice(i32 *x, i32 *y, const ObjView *v)
{
    const ObjMapping &m = Map(v);
    if (!IsDraw(v)) {
        if (m.om_supersample) {
            *x = Sat32((i64)*x * OBJ_SS_SIZE);
            *y = Sat32((i64)*y * OBJ_SS_SIZE);
        }
        ObjToImage(x, y, v);
        return;
    }
    *x = Sat32((i64)MapD(m.om_viewXNum, *x, m.om_devXDen) + m.om_devOriginX);
    *y = Sat32((i64)MapD(m.om_viewYNum, *y, m.om_devYDen) + m.om_devOriginY);
    if (!m.om_supersample)
        *y = Sat32((i64)v->ov_viewRect.bottom - *y);
    else if (!m.om_renderIntoImage)
        // Window row r holds sub-rows 4r .. 4r + 3 as the image row it shows
        // does: turned within 4 x bottom + 3, not 4 x bottom, or the
        // antialiased preview sits up to a pixel off the rendered image.
        *y = Sat32((i64)v->ov_viewRect.bottom * OBJ_SS_SIZE + OBJ_SS_MASK - *y);
}

void ObjLengthToDevice(i32 *x, i32 *y, const ObjView *v)
{
    const ObjMapping &m = Map(v);
    *x = MapD(m.om_viewXNum, *x, m.om_devXDen);
    *y = MapD(m.om_viewYNum, *y, m.om_devYDen);
}

// Object units per image pixel x 4096 for the window's image.
static i32 ObjScaleOf(const ObjView *v)
{
    u32 side = v->ov_height >= v->ov_width ? v->ov_height : v->ov_width;
    // An image without pixels has no scale of its own; it counts as one
    // pixel wide rather than dividing by zero.
    return (i32)((1u << OBJ_SPACE_SHIFT) / (side ? side : 1));
}

// Scale step, units per pixel and the device mapping (steps 5 to 7 of the
// set-up), from numerators and denominators still in zoom units.
static void FinishMapping(const ObjView *v, ObjMapping *m)
{
    i32 scale = ObjScaleOf(v);
    m->om_viewXDen *= scale;
    m->om_viewYDen *= scale;
    m->om_viewXNum <<= OBJ_SCALE_SHIFT;
    m->om_viewYNum <<= OBJ_SCALE_SHIFT;
    m->om_scale = scale;
    m->om_unitsPerPixel = scale / OBJ_SCALE_ONE;
    if (m->om_supersample)
        ObjMapSupersample(v);
    else
        ObjMapReset(v);
}

void ObjSetViewMapping(const ObjView *v)
{
    ObjMapping *m = v ? v->ov_map : nullptr;
    if (!m || m->om_renderIntoImage)
        return;
    m->om_clip = v->ov_viewRect;
    m->om_viewOriginX = v->ov_scrollX;
    m->om_viewOriginY = v->ov_scrollY;
    m->om_viewXNum = v->ov_zoomXNum;
    m->om_viewXDen = v->ov_zoomXDen;
    m->om_viewYNum = v->ov_zoomYNum;
    m->om_viewYDen = v->ov_zoomYDen;
    FinishMapping(v, m);
}

void ObjSetImageMapping(const ObjView *v)
{
    ObjMapping *m = v ? v->ov_map : nullptr;
    if (!m)
        return;
    m->om_clip = { 0, 0, Sat32((i64)v->ov_width - 1), Sat32((i64)v->ov_height - 1) };
    m->om_viewOriginX = m->om_viewOriginY = 0;
    m->om_viewXNum = m->om_viewXDen = m->om_viewYNum = m->om_viewYDen = 1;
    FinishMapping(v, m);
}

void ObjMapSupersample(const ObjView *v)
{
    ObjMapping *m = v ? v->ov_map : nullptr;
    if (!m)
        return;
    m->om_supersample = 1;
    m->om_devXDen = m->om_viewXDen >> OBJ_SS_SHIFT;
    m->om_devYDen = m->om_viewYDen >> OBJ_SS_SHIFT;
    m->om_devOriginX = Sat32((i64)m->om_viewOriginX * OBJ_SS_SIZE);
    m->om_devOriginY = Sat32((i64)m->om_viewOriginY * OBJ_SS_SIZE);
}

void ObjMapReset(const ObjView *v)
{
    ObjMapping *m = v ? v->ov_map : nullptr;
    if (!m)
        return;
    m->om_supersample = 0;
    m->om_devXDen = m->om_viewXDen;
    m->om_devYDen = m->om_viewYDen;
    m->om_devOriginX = m->om_viewOriginX;
    m->om_devOriginY = m->om_viewOriginY;
}
