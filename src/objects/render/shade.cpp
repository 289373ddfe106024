// objects/render/shade.cpp - the gradient mesh and its rows.
#include "objects/render/shade.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "objects/render/objcurve.h"
#include "objects/model/objreport.h"
#include "rastertools/cmykcalib.h"
#include "shell/mem.h"

static const char kModule[] = "shade32";

// Lines reported for the allocations.
enum { LINE_MESH = 212, LINE_CIRCLE = 305, LINE_CROSSINGS = 418, LINE_CMYK_ROW = 431 };

namespace {

thread_local int tlsFailAt;
thread_local bool tlsPlainRows;   // test seam: each channel stepped on its own, no row cache

void *ShadeAlloc(size_t bytes, int line)
{
    void *p = nullptr;
    if (!(tlsFailAt > 0 && --tlsFailAt == 0))
        p = MemCalloc(bytes ? bytes : 1, 1);
    if (!p)
        ObjReportSourceError(kModule, line);
    return p;
}

i32 Sat32(i64 v) { return (i32)(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// a * b / c truncated toward zero, for 33-bit operands whose product
// passes 64 bits.
i64 MulDiv(i64 a, i64 b, i64 c) { return (i64)((__int128)a * b / c); }

bool IsGradient(i32 kind)
{
    return kind == OBJ_FILL_4PT || kind == OBJ_FILL_5PT || kind == OBJ_FILL_CIRCULAR || kind == OBJ_FILL_LINEAR;
}

// Entry i of the ramp table; a fill without a table uses its colour.
const ColorRec &RampEntry(const ObjAttributes *a, i32 i)
{
    return a->oa_rampTable ? a->oa_rampTable[i] : a->oa_points[0].gp_colour;
}

GradientMesh *NewMesh(i32 kind, i32 count)
{
    GradientMesh *m = (GradientMesh *)ShadeAlloc(sizeof(GradientMesh) + sizeof(ShadeVertex) * (size_t)count,
                                                 LINE_MESH);
    if (!m)
        return nullptr;
    m->gm_kind = kind;
    m->gm_count = count;
    m->gm_vertices = (ShadeVertex *)(m + 1);
    return m;
}

// Per mille of the working box, as the centre of kinds 3 and 5.
void PlaceCentre(const ObjAttributes *a, i32 X0, i32 Y0, i32 X1, i32 Y1, ShadeVertex *v)
{
    v->sv_x = Sat32(X0 + ((i64)X1 - X0 + 1) * a->oa_gradientCentreX / 1000);
    v->sv_y = Sat32(Y0 + ((i64)Y1 - Y0 + 1) * a->oa_gradientCentreY / 1000);
}

GradientMesh *BuildPoints(const ObjAttributes *a, i32 kind, i32 X0, i32 Y0, i32 X1, i32 Y1)
{
    GradientMesh *m = NewMesh(kind, SHADE_POINT_VERTICES);
    if (!m)
        return nullptr;
    ShadeVertex *v = m->gm_vertices;
    for (int i = 0; i < SHADE_POINT_VERTICES; i++) v[i].sv_colour = a->oa_points[i].gp_colour;
    v[0].sv_x = X0; v[0].sv_y = Y0;
    v[1].sv_x = X1; v[1].sv_y = Y0;
    v[2].sv_x = X1; v[2].sv_y = Y1;
    v[3].sv_x = X0; v[3].sv_y = Y1;
    v[4] = v[0];
    ShadeVertex &c = v[SHADE_CENTRE_VERTEX];
    if (kind == OBJ_FILL_5PT) {
        PlaceCentre(a, X0, Y0, X1, Y1, &c);
    } else {
        i64 sx = 0, sy = 0;
        for (int i = 0; i < 4; i++) { sx += v[i].sv_x; sy += v[i].sv_y; }
        c.sv_x = (i32)(sx >> 2);
        c.sv_y = (i32)(sy >> 2);
        // B, G, R, alpha (bytes 0-3) and Y, M, C, K (8-11) average the
        // corners; the HLS bytes stay the centre point's.
        static const int kBytes[] = { 0, 1, 2, 3, 8, 9, 10, 11 };
        for (int b : kBytes) {
            u32 s = 0;
            for (int i = 0; i < 4; i++) s += ((const u8 *)&v[i].sv_colour)[b];
            ((u8 *)&c.sv_colour)[b] = (u8)(s >> 2);
        }
    }
    return m;
}

// Maps every vertex through t with the angle's sine and cosine.
void MapAll(GradientMesh *m, const ObjTransform *t)
{
    double s = 0.0, c = 1.0;
    AngleSinCos(t->ot_angle, &s, &c);
    for (i32 i = 0; i < m->gm_count; i++) XformApply(t, &m->gm_vertices[i].sv_x, &m->gm_vertices[i].sv_y, s, c);
}

GradientMesh *BuildLinear(const ObjAttributes *a, i32 X0, i32 Y0, i32 X1, i32 Y1)
{
    i32 first, n;
    ShadeRampRange(a, &first, &n);
    // A single colour still makes two columns, both of that colour.
    const i32 cols = std::max<i32>(n, 2);
    GradientMesh *m = NewMesh(OBJ_FILL_LINEAR, 2 * cols);
    if (!m)
        return nullptr;
    for (i32 i = 0; i < cols; i++) {
        const i32 x = Sat32(X0 + ((i64)X1 - X0) * i / (cols - 1));
        const ColorRec &c = RampEntry(a, first + std::min(i, n - 1));
        m->gm_vertices[2 * i] = { x, Y1, c };
        m->gm_vertices[2 * i + 1] = { x, Y0, c };
    }
    const i32 angle = a->oa_gradientAngle;
    if (angle == 0)
        return m;
    // The columns turn on a near-square box S about the working box's
    // centre, then the result is squeezed to the box's proportions.
    const i64 w = (i64)X1 - X0, h = (i64)Y1 - Y0;
    ObjRect S;
    if (h >= w) {
        const i64 cx = ((i64)X1 + X0) / 2;
        S = { Sat32(cx + ((i64)Y0 - Y1) / 2 - 1), Y0, Sat32(cx + h / 2 + 1), Y1 };
    } else {
        const i64 cy = ((i64)Y0 + Y1) / 2;
        S = { X0, Sat32(cy + ((i64)X0 - X1) / 2 - 1), X1, Sat32(cy + w / 2 + 1) };
    }
    ObjTransform T;
    XformInit(&T, &S);
    double s = 0.0, c = 1.0;
    const i32 back = 3600 - angle;
    AngleSinCos(back, &s, &c);
    i32 minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    const i32 corners[4][2] = { { S.left, S.top }, { S.right, S.top }, { S.right, S.bottom }, { S.left, S.bottom } };
    for (const auto &k : corners) {
        i32 x = Sat32((i64)k[0] - T.ot_centreX), y = Sat32((i64)k[1] - T.ot_centreY);
        RotatePoint(back, &x, &y, s, c);
        minX = std::min(minX, x); maxX = std::max(maxX, x);
        minY = std::min(minY, y); maxY = std::max(maxY, y);
    }
    T.ot_width = std::max<i32>(1, Sat32((i64)maxX - minX));
    T.ot_height = std::max<i32>(1, Sat32((i64)maxY - minY));
    T.ot_angle = angle;
    MapAll(m, &T);
    if (w != h && w > 0 && h > 0) {
        ObjTransform B;
        const ObjRect box = { X0, Y0, X1, Y1 };
        XformInit(&B, &box);
        // The squares pass 64 bits for boxes wider than 2^31.5 units.
        if (h >= w)
            B.ot_width = std::max<i32>(1, Sat32((i64)((double)w * (double)w / (double)h)));
        else
            B.ot_height = std::max<i32>(1, Sat32((i64)((double)h * (double)h / (double)w)));
        MapAll(m, &B);
    }
    return m;
}

GradientMesh *BuildCircular(const ObjAttributes *a, i32 X0, i32 Y0, i32 X1, i32 Y1)
{
    const i64 hx = ((i64)X1 - X0 + 1) >> 1, hy = ((i64)Y1 - Y0 + 1) >> 1;
    const i64 cx = ((i64)X1 + X0) >> 1, cy = ((i64)Y0 + Y1) >> 1;
    const i64 rx = (i64)(std::sqrt(2.0) * (double)hx), ry = (i64)(std::sqrt(2.0) * (double)hy);
    const i32 oval[4] = { Sat32(cx - rx), Sat32(cy - ry), Sat32(cx + rx), Sat32(cy + ry) };
    const i32 quality = ObjCurveQuality;
    ObjCurveQuality = SHADE_CIRCLE_QUALITY;
    ContourEntry poly;
    const int ok = ObjOvalToPolygon(oval, &poly);
    ObjCurveQuality = quality;
    if (!ok)
        return nullptr;
    i32 points = poly.ce_count;
    // A closed polygon that repeats its first point keeps one copy.
    if (points > 1 && poly.ce_points[0].x == poly.ce_points[points - 1].x &&
        poly.ce_points[0].y == poly.ce_points[points - 1].y)
        points--;
    GradientMesh *m = NewMesh(OBJ_FILL_CIRCULAR, points + 1);
    if (m) {
        i32 first, n;
        ShadeRampRange(a, &first, &n);
        ShadeVertex *v = m->gm_vertices;
        PlaceCentre(a, X0, Y0, X1, Y1, &v[0]);
        // Two colours or fewer are a plain blend from the rim (first
        // colour) to the centre (last colour).
        v[0].sv_colour = RampEntry(a, first + n - 1);
        for (i32 i = 0; i < points; i++)
            v[i + 1] = { poly.ce_points[i].x, poly.ce_points[i].y, RampEntry(a, first) };
    }
    MemFree((void *)poly.ce_points);
    return m;
}

// ---- rows ---------------------------------------------------------------------

struct Crossing {
    i32 x;
    i32 ch[4];      // R, G, B (4-byte rows) or C, M, Y, K (5-byte rows)
    i32 alpha;
    i32 t;          // ramp parameter
};

// The channels of a colour in the row's model.
void Channels(const ColorRec &c, bool cmyk, i32 out[4])
{
    if (cmyk) {
        out[0] = c.cr_cyan; out[1] = c.cr_magenta; out[2] = c.cr_yellow; out[3] = c.cr_black;
    } else {
        out[0] = c.cr_red; out[1] = c.cr_green; out[2] = c.cr_blue; out[3] = 0;
    }
}

// Byte offsets in a pixel of the four channels and of alpha.
constexpr int kRgbBytes[5] = { 2, 1, 0, 0, 3 };
const int kCmykBytes[5] = { 2, 1, 0, 3, 4 };

struct RowJob {
    const ObjAttributes *a;
    const GradientMesh *m;
    u8 opacity;
    bool cmyk;
    i32 channels;           // 3 or 4
    const int *bytes;
    u32 ps;
    u8 *base;               // pixel x at base + (x - origin) * ps
    i32 origin;
    i32 left, right;        // clip, inclusive
    i32 first, n;           // ramp range

    u8 *Pixel(i32 x) const { return base + (size_t)(x - origin) * ps; }

    i32 AlphaOf(i32 interpolated) const
    {
        if (!a->oa_fillTranslucent)
            return opacity;
        return opacity == 255 ? interpolated : interpolated * opacity / 256;
    }
};

// Fixed-point steps of one value across a span: exact at both ends, at
// most half a step off in between.
struct Stepper {
    i64 f, step;
    Stepper(i32 v0, i32 v1, i32 x0, i32 x1, i32 xs)
    {
        const i64 dx = (i64)x1 - x0, one = (i64)1 << 32;
        step = dx > 0 ? (((i64)v1 - v0) * one) / dx : 0;
        f = (i64)v0 * one + (dx > 0 ? step * ((i64)xs - x0) : ((i64)v1 - v0) * one);
    }
    i32 Next()
    {
        const i32 v = (i32)((f + ((i64)1 << 31)) >> 32);
        f += step;
        return v;
    }
};

u8 Byte(i32 v) { return (u8)(v < 0 ? 0 : v > 255 ? 255 : v); }

void GouraudSpan(const RowJob &j, const Crossing &c0, const Crossing &c1)
{
    const i32 xs = std::max(c0.x, j.left), xe = std::min(c1.x, j.right);
    if (xs > xe)
        return;
    bool flat = c0.alpha == c1.alpha;
    for (i32 k = 0; k < j.channels && flat; k++) flat = c0.ch[k] == c1.ch[k];
    if (flat) {
        u8 px[5] = {};
        for (i32 k = 0; k < j.channels; k++) px[j.bytes[k]] = Byte(c0.ch[k]);
        px[j.bytes[4]] = Byte(c0.alpha);
        for (i32 x = xs; x <= xe; x++) std::memcpy(j.Pixel(x), px, j.ps);
        return;
    }
    if (!j.cmyk && !tlsPlainRows) {
        // B, G, R and alpha stepped side by side, each pixel written once.
        Stepper r(c0.ch[0], c1.ch[0], c0.x, c1.x, xs), g(c0.ch[1], c1.ch[1], c0.x, c1.x, xs);
        Stepper b(c0.ch[2], c1.ch[2], c0.x, c1.x, xs), al(c0.alpha, c1.alpha, c0.x, c1.x, xs);
        static_assert(kRgbBytes[0] == 2 && kRgbBytes[1] == 1 && kRgbBytes[2] == 0 && kRgbBytes[4] == 3,
                      "4-byte rows are B, G, R, alpha");
        // One 32-bit store a pixel (byte stores of the four steppers are
        // of GCC 12 at -O3 came out wrong).
        u8 *p = j.Pixel(xs);
        for (i32 x = xs; x <= xe; x++, p += 4) {
            const u32 red = Byte(r.Next()), green = Byte(g.Next()), blue = Byte(b.Next()), alpha = Byte(al.Next());
            const u32 px = blue | green << 8 | red << 16 | alpha << 24;
            std::memcpy(p, &px, 4);
        }
        return;
    }
    for (i32 k = 0; k <= j.channels; k++) {
        const bool isAlpha = k == j.channels;
        const int b = isAlpha ? j.bytes[4] : j.bytes[k];
        Stepper s(isAlpha ? c0.alpha : c0.ch[k], isAlpha ? c1.alpha : c1.ch[k], c0.x, c1.x, xs);
        for (i32 x = xs; x <= xe; x++) j.Pixel(x)[b] = Byte(s.Next());
    }
}

// The last 4-byte Gouraud row a thread made, kept with its crossings: a
// linear ramp whose columns stand upright (and any mesh whose rows cross
// the same edges at the same places with the same colours) has the same
// pixels on every such row, which are then copied rather than stepped
// again. Its pixels are those where the spans between the crossings meet
// the clip.
struct RowCache {
    Crossing *rc_cross = nullptr;
    i32 rc_count = 0, rc_crossCap = 0;
    i32 rc_left = 0, rc_right = -1;
    bool rc_valid = false;
    bool rc_lastStored = false;   // the previous row missed and was kept
    u8 *rc_pixels = nullptr;      // the written pixels of the row
    size_t rc_pixelCap = 0;
    ~RowCache() { MemFree(rc_cross); MemFree(rc_pixels); }
};
thread_local RowCache tlsRowCache;

// Keeps a row in the cache; a buffer that cannot be had leaves it empty
// (the next rows are then stepped, as without it).
void RowCacheStore(RowCache &c, const Crossing *cross, i32 nc, i32 left, i32 right, const u8 *px, size_t bytes)
{
    c.rc_valid = false;
    if (nc > c.rc_crossCap) {
        MemFree(c.rc_cross);
        c.rc_crossCap = 0;
        c.rc_cross = (Crossing *)MemAlloc(sizeof(Crossing) * (size_t)nc);
        if (!c.rc_cross) return;
        c.rc_crossCap = nc;
    }
    if (bytes > c.rc_pixelCap) {
        MemFree(c.rc_pixels);
        c.rc_pixelCap = 0;
        c.rc_pixels = (u8 *)MemAlloc(bytes);
        if (!c.rc_pixels) return;
        c.rc_pixelCap = bytes;
    }
    std::memcpy(c.rc_cross, cross, sizeof(Crossing) * (size_t)nc);
    if (bytes) std::memcpy(c.rc_pixels, px, bytes);
    c.rc_count = nc;
    c.rc_left = left;
    c.rc_right = right;
    c.rc_valid = true;
}

bool SameCrossings(const RowCache &c, const Crossing *cross, i32 nc, i32 left, i32 right)
{
    if (!c.rc_valid || c.rc_count != nc || c.rc_left != left || c.rc_right != right) return false;
    for (i32 i = 0; i < nc; i++) {
        const Crossing &p = c.rc_cross[i], &q = cross[i];
        if (p.x != q.x || p.alpha != q.alpha || p.ch[0] != q.ch[0] || p.ch[1] != q.ch[1] || p.ch[2] != q.ch[2])
            return false;
    }
    return true;
}

// The ramp colour at parameter t (0 rim .. SHADE_T_ONE centre).
void RampPixel(const RowJob &j, i32 t, u8 *px)
{
    t = std::max<i32>(0, std::min<i32>(t, SHADE_T_ONE));
    const i64 pos = (i64)(j.n - 1) * t;
    const i32 f = (i32)(pos & SHADE_T_MASK);
    const i32 i = j.first + (i32)(pos >> SHADE_T_SHIFT);
    const ColorRec &ca = RampEntry(j.a, i);
    const ColorRec &cb = i < j.first + j.n - 1 ? RampEntry(j.a, i + 1) : ca;
    i32 va[4], vb[4];
    Channels(ca, j.cmyk, va);
    Channels(cb, j.cmyk, vb);
    for (i32 k = 0; k < j.channels; k++)
        px[j.bytes[k]] = Byte(va[k] + (i32)(((i64)(vb[k] - va[k]) * f) >> SHADE_T_SHIFT));
    const i32 al = ca.cr_alpha + (i32)(((i64)(cb.cr_alpha - ca.cr_alpha) * f) >> SHADE_T_SHIFT);
    px[j.bytes[4]] = Byte(j.AlphaOf(al));
}

void RampSpan(const RowJob &j, const Crossing &c0, const Crossing &c1)
{
    const i32 xs = std::max(c0.x, j.left), xe = std::min(c1.x, j.right);
    if (xs > xe)
        return;
    // t keeps 13 more fraction bits in the stepper's 32.
    Stepper s(c0.t, c1.t, c0.x, c1.x, xs);
    for (i32 x = xs; x <= xe; x++) RampPixel(j, s.Next(), j.Pixel(x));
}

} // namespace

void ShadeSetAllocFailure(int nth) { tlsFailAt = nth; }

void ShadeSetPlainRows(int on)
{
    tlsPlainRows = on != 0;
    tlsRowCache.rc_valid = false;
    tlsRowCache.rc_lastStored = false;
}

void ShadeRampRange(const ObjAttributes *a, i32 *first, i32 *count)
{
    const i32 last = OBJ_RAMP_ENTRIES - 1;
    const i32 f = std::max<i32>(0, std::min<i32>(a->oa_rampFirst, last));
    const i64 l = std::max<i64>(f, std::min<i64>((i64)a->oa_rampFirst + a->oa_rampCount - 1, last));
    *first = f;
    *count = (i32)(l - f + 1);
}

int ShadeBuildMeshKind(const i32 box[4], ObjAttributes *a, i32 kind, i32 *count)
{
    MemFree(a->oa_mesh);
    a->oa_mesh = nullptr;
    *count = 0;
    if (!IsGradient(kind))
        return 1;
    const i32 mx = (i32)std::max<i64>(1, ((i64)box[2] - box[0]) / 20);
    const i32 my = (i32)std::max<i64>(1, ((i64)box[3] - box[1]) / 20);
    const i32 X0 = Sat32((i64)box[0] - mx), Y0 = Sat32((i64)box[1] - my);
    const i32 X1 = Sat32((i64)box[2] + mx), Y1 = Sat32((i64)box[3] + my);
    GradientMesh *m = kind == OBJ_FILL_LINEAR     ? BuildLinear(a, X0, Y0, X1, Y1)
                      : kind == OBJ_FILL_CIRCULAR ? BuildCircular(a, X0, Y0, X1, Y1)
                                                  : BuildPoints(a, kind, X0, Y0, X1, Y1);
    if (!m)
        return 0;
    a->oa_mesh = m;
    *count = m->gm_count;
    return 1;
}

int ShadeBuildMesh(const i32 box[4], ObjAttributes *a, i32 *count, int reserved)
{
    (void)reserved;
    return ShadeBuildMeshKind(box, a, a->oa_fillKind, count);
}

int ShadePlaceMesh(ObjAttributes *a, int edgePass, const ObjTransform *t, const i32 box[4], const ObjView *view)
{
    const i64 g = edgePass ? (i64)std::max(a->oa_nibWidth, a->oa_nibHeight) + a->oa_edgeSoftness
                           : 2 * (i64)a->oa_fillSoftness;
    const i32 grown[4] = { Sat32(box[0] - g), Sat32(box[1] - g), Sat32(box[2] + g), Sat32(box[3] + g) };
    i32 count = 0;
    if (!ShadeBuildMeshKind(grown, a, edgePass ? a->oa_edgePaintKind : a->oa_fillKind, &count))
        return 0;
    GradientMesh *m = a->oa_mesh;
    if (!m)
        return 1;
    if (t)
        MapAll(m, t);
    // Rows are pixel rows of the device: while supersampling the device
    // mapping is in quarter pixels.
    const bool ss = view->ov_map && view->ov_map->om_supersample;
    for (i32 i = 0; i < m->gm_count; i++) {
        ShadeVertex &v = m->gm_vertices[i];
        ObjToDevice(&v.sv_x, &v.sv_y, view);
        if (ss) {
            v.sv_x >>= OBJ_SS_SHIFT;
            v.sv_y >>= OBJ_SS_SHIFT;
        }
    }
    return 1;
}

int ShadeFillRowAt(i32 y, const ObjAttributes *a, u8 opacity, u8 *row, i32 rowOrigin, const PolyRect *clip,
                   u32 bpp, int convert)
{
    const GradientMesh *m = a->oa_mesh;
    if (!m || m->gm_count < 2 || clip->left > clip->right)
        return 1;
    RowJob j;
    j.a = a;
    j.m = m;
    j.opacity = opacity;
    j.cmyk = bpp >= 5;
    j.channels = j.cmyk ? 4 : 3;
    j.bytes = j.cmyk ? kCmykBytes : kRgbBytes;
    j.ps = j.cmyk ? 5 : 4;
    j.left = clip->left;
    j.right = clip->right;
    ShadeRampRange(a, &j.first, &j.n);
    const ShadeVertex *v = m->gm_vertices;
    const i32 vc = m->gm_count;
    const i32 kind = m->gm_kind;
    const bool rampPath = kind == OBJ_FILL_CIRCULAR && j.n > 2;

    // The candidate edges of the mesh, as vertex index pairs.
    i32 edges = 0;
    if (kind == OBJ_FILL_LINEAR) edges = vc / 2 + 2 * (vc / 2 - 1);
    else if (kind == OBJ_FILL_CIRCULAR) edges = 2 * (vc - 1);
    else edges = 8;
    Crossing local[96];
    Crossing *cross = local;
    if (edges > (i32)(sizeof local / sizeof local[0])) {
        cross = (Crossing *)ShadeAlloc(sizeof(Crossing) * (size_t)edges, LINE_CROSSINGS);
        if (!cross)
            return 0;
    }
    i32 nc = 0;
    auto take = [&](i32 ia, i32 ib) {
        const ShadeVertex *A = &v[ia], *B = &v[ib];
        if (A->sv_y == B->sv_y)
            return;
        const bool aLow = A->sv_y < B->sv_y;
        const ShadeVertex *P = aLow ? B : A, *Q = aLow ? A : B;
        if (y < Q->sv_y || y > P->sv_y)
            return;
        const i64 dy = (i64)P->sv_y - Q->sv_y, k = (i64)y - Q->sv_y;
        Crossing &c = cross[nc++];
        c.x = Sat32(Q->sv_x + MulDiv((i64)P->sv_x - Q->sv_x, k, dy));
        if (rampPath) {
            const i32 tP = (aLow ? ib : ia) == 0 ? SHADE_T_ONE : 0, tQ = (aLow ? ia : ib) == 0 ? SHADE_T_ONE : 0;
            c.t = (i32)(tQ + (double)(tP - tQ) * (double)k / (double)dy);
            return;
        }
        i32 cp[4], cq[4];
        Channels(P->sv_colour, j.cmyk, cp);
        Channels(Q->sv_colour, j.cmyk, cq);
        for (i32 ch = 0; ch < 4; ch++) c.ch[ch] = (i32)(cq[ch] + (i64)(cp[ch] - cq[ch]) * k / dy);
        const i32 al = (i32)(Q->sv_colour.cr_alpha + (i64)(P->sv_colour.cr_alpha - Q->sv_colour.cr_alpha) * k / dy);
        c.alpha = j.AlphaOf(al);
    };
    if (kind == OBJ_FILL_LINEAR) {
        const i32 cols = vc / 2;
        for (i32 i = 0; i < cols; i++) take(2 * i, 2 * i + 1);
        for (i32 i = 0; i + 1 < cols; i++) {
            take(2 * i, 2 * i + 2);
            take(2 * i + 1, 2 * i + 3);
        }
    } else if (kind == OBJ_FILL_CIRCULAR) {
        for (i32 i = 1; i < vc; i++) take(i, 0);
        for (i32 i = 1; i + 1 < vc; i++) take(i, i + 1);
        if (vc > 3) take(vc - 1, 1);   // the closing side of the circle
    } else {
        for (i32 i = 0; i < 4; i++) {
            take(i, i + 1);
            take(i, SHADE_CENTRE_VERTEX);
        }
    }
    // By x, equal ones in the order taken (a stable insertion sort: a
    // row has a handful of crossings, and it needs no buffer).
    for (i32 i = 1; i < nc; i++) {
        const Crossing c = cross[i];
        i32 k = i - 1;
        while (k >= 0 && cross[k].x > c.x) {
            cross[k + 1] = cross[k];
            k--;
        }
        cross[k + 1] = c;
    }

    // 5-byte rows are built apart, then copied or converted.
    u8 *tmp = nullptr;
    const i32 width = j.right - j.left + 1;
    if (j.cmyk) {
        tmp = (u8 *)ShadeAlloc((size_t)width * 5, LINE_CMYK_ROW);
        if (!tmp) {
            if (cross != local) MemFree(cross);
            return 0;
        }
        j.base = tmp;
        j.origin = j.left;
    } else {
        j.base = row;
        j.origin = rowOrigin;
    }
    // The spans between sorted crossings meet end to end: what they write
    // of the clip is one range.
    const bool cacheable = !rampPath && !j.cmyk && nc >= 2 && !tlsPlainRows;
    const i32 lo = cacheable ? std::max(cross[0].x, j.left) : 0, hi = cacheable ? std::min(cross[nc - 1].x, j.right) : -1;
    RowCache &rc = tlsRowCache;
    if (cacheable && SameCrossings(rc, cross, nc, j.left, j.right)) {
        if (lo <= hi) std::memcpy(j.Pixel(lo), rc.rc_pixels, (size_t)(hi - lo + 1) * 4);
        rc.rc_lastStored = false;
        if (cross != local) MemFree(cross);
        return 1;
    }
    for (i32 i = 0; i + 1 < nc; i++) {
        if (cross[i + 1].x < j.left || cross[i].x > j.right)
            continue;
        if (rampPath) RampSpan(j, cross[i], cross[i + 1]);
        else GouraudSpan(j, cross[i], cross[i + 1]);
    }
    // Rows that change from one to the next (a slanted ramp) keep every
    // other one: the copy costs them little, and a run of equal rows is
    // still found by its second row.
    if (cacheable && !rc.rc_lastStored) {
        RowCacheStore(rc, cross, nc, j.left, j.right, lo <= hi ? j.Pixel(lo) : nullptr,
                      lo <= hi ? (size_t)(hi - lo + 1) * 4 : 0);
        rc.rc_lastStored = true;
    } else {
        rc.rc_lastStored = false;
    }
    if (tmp) {
        u8 *dst = row + (size_t)(j.left - rowOrigin) * (convert ? 4 : 5);
        if (convert) {
            CmykConvertRow(nullptr, tmp, width, 5, CMYK_TO_RGB);
            std::memcpy(dst, tmp, (size_t)width * 4);
        } else {
            std::memcpy(dst, tmp, (size_t)width * 5);
        }
        MemFree(tmp);
    }
    if (cross != local) MemFree(cross);
    return 1;
}

int ShadeFillRow(i32 y, const ObjAttributes *a, u8 *row, const PolyRect *clip, u32 bpp, int convert)
{
    const u8 opacity = (u8)std::max<i32>(0, std::min<i32>(a->oa_fillOpacity, 255));
    return ShadeFillRowAt(y, a, opacity, row, 0, clip, bpp, convert);
}
