// rotate_bench - the general rotation of a bitmap against a floating-point
// reference: our walk (TransformImage's band walk, which maps each
// destination pixel back into the scaled rows) beside the stepped line
// walk (Bresenham lines along the images of the source rows, a ring of 3
// or 5 scaled rows, 16.16 source positions stepped per pixel), which is
// built here only to be measured. Pictures of 257 x 193 (smooth noise,
// sharp-edged blocks, thin lines) turned 7, 30, 45, 91 and 200 degrees,
// each rotate method; per channel the mean and largest error against the
// reference, and the time of each walk in alternating rounds.
//   scripts/bench.sh native rotate_bench
//
// The placement: the corners are the images of the picture's outer edges
// (as the bitmap fill builds them), so the scaled rows are the source rows
// (W = source width, H = source height) and both walks read the same rows.
// The reference maps each destination pixel exactly back through the
// integer corners and samples the source in double precision with the
// sampler of the rotate method (nearest; bilinear; the cubic of the
// kernel table, sharpness 0.75), beyond the edges the edge colour with
// alpha 0 (what the padded rows hold). Two readings of the corners:
// "centres" (P0 and P3 are the images of the first and last pixel centre
// of the row, as the axis-aligned path places them) and "edges" (they are
// the images of the outer pixel edges). "inner" counts pixels whose
// sampler footprint lies inside the source, "all" every pixel either the
// walk or the reference covers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vios.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/engineos.h"
#include "objects/render/resample.h"
#include "objects/render/resamplekern.h"
#include "objects/render/rowmerge.h"

#include "benchimage.h"
#include "benchtime.h"

namespace {

volatile u32 Sink;
const double Pi = 3.14159265358979323846;

using Image = BenchImage;

// {==== pictures ===============================================================
u32 NextRandom(u32 &seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

enum PictureKind { PIC_NOISE, PIC_EDGES, PIC_LINES, PIC_COUNT };
const char *const PictureName[PIC_COUNT] = { "noise", "edges", "lines" };

// BGRA, opaque.
std::vector<u8> MakePicture(int kind, i32 w, i32 h)
{
    std::vector<u8> px((size_t)w * h * 4, 255);
    u32 seed = 1234 + (u32)kind;
    if (kind == PIC_NOISE) {
        // Photo-like: a random grid of 8-pixel cells smoothly interpolated,
        // gentle waves, and fine grain.
        const i32 cell = 8, gw = w / cell + 3, gh = h / cell + 3;
        std::vector<double> grid((size_t)gw * gh * 3);
        for (double &g : grid) g = NextRandom(seed) % 256;
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) {
                const double fx = (double)x / cell, fy = (double)y / cell;
                const i32 gx = (i32)fx, gy = (i32)fy;
                double tx = fx - gx, ty = fy - gy;
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                for (int c = 0; c < 3; c++) {
                    auto g = [&](i32 i, i32 j) { return grid[((size_t)j * gw + i) * 3 + c]; };
                    double v = (g(gx, gy) * (1 - tx) + g(gx + 1, gy) * tx) * (1 - ty) +
                               (g(gx, gy + 1) * (1 - tx) + g(gx + 1, gy + 1) * tx) * ty;
                    v = 0.7 * v + 40 * std::sin(x * 0.05 + c) * std::cos(y * 0.07 - c) + 38 +
                        (double)(NextRandom(seed) % 17) - 8;
                    px[((size_t)y * w + x) * 4 + c] = (u8)std::clamp((int)std::lround(v), 0, 255);
                }
            }
    } else if (kind == PIC_EDGES) {
        // Blocks of 11 x 11 pixels in random colours, and a disc.
        const i32 bw = w / 11 + 1;
        std::vector<u8> colours((size_t)bw * (h / 11 + 1) * 3);
        for (u8 &c : colours) c = (u8)(NextRandom(seed) & 1 ? 230 : 20) ^ (u8)(NextRandom(seed) % 24);
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) {
                const size_t b = ((size_t)(y / 11) * bw + x / 11) * 3;
                const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < 60 * 60;
                for (int c = 0; c < 3; c++) px[((size_t)y * w + x) * 4 + c] = disc ? (u8)(255 - 100 * c) : colours[b + c];
            }
    } else {
        // Light ground; one-pixel lines: rows every 9, columns every 7,
        // diagonals, in three colours.
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) {
                u8 *p = &px[((size_t)y * w + x) * 4];
                p[0] = p[1] = p[2] = 235;
                if (y % 9 == 4) { p[0] = 200; p[1] = 20; p[2] = 10; }
                if (x % 7 == 3) { p[0] = 10; p[1] = 10; p[2] = 10; }
                if ((x + 2 * y) % 23 == 0) { p[0] = 10; p[1] = 180; p[2] = 30; }
            }
    }
    return px;
}
// }==== pictures ===============================================================

// {==== placement and reference ================================================
struct Placement {
    PvPoint pl_c[4];   // images of the source corners (x0,y0), (x0,y1), (x1,y1), (x1,y0)
    PvRect pl_bounds;
};

// The scaled width and row count TransformImage works out for corners.
void ScaledSize(const PvPoint *c, i32 *W, i32 *H)
{
    const i32 dx = c[0].x - c[3].x, dy = c[0].y - c[3].y;
    double A;
    if (dx && dy) { A = std::atan((double)std::abs(dy) / std::abs(dx)); *W = (i32)std::trunc(VecLength(dx, dy) + 0.5); }
    else if (dy == 0) { *W = std::abs(dx) + 1; A = 0; }
    else { *W = std::abs(dy) + 1; A = Pi / 2; }
    const i32 ex = c[0].x - c[1].x, ey = c[0].y - c[1].y;
    const double B = ey == 0 ? Pi / 2 : ex == 0 ? 0 : std::atan((double)std::abs(ex) / std::abs(ey));
    const double L = ex == 0 ? std::abs(ey) + 1 : ey == 0 ? std::abs(ex) + 1 : VecLength(ex, ey);
    *H = (i32)std::trunc(L * std::cos(std::fabs(A - B)) + 0.5);
}

// The picture's edges turned by `degrees` about its centre, placed with a
// margin of 4; a sub-pixel shift is searched for that keeps the scaled
// size the source size.
Placement Place(i32 w, i32 h, double degrees)
{
    const double a = degrees * Pi / 180, cs = std::cos(a), sn = std::sin(a);
    const double hw = std::fabs(w * cs) + std::fabs(h * sn), hh = std::fabs(w * sn) + std::fabs(h * cs);
    Placement best = {};
    for (int k = 0; k < 64; k++) {
        const double ox = hw / 2 + 4 + (k % 8) / 8.0, oy = hh / 2 + 4 + (k / 8) / 8.0;
        auto place = [&](double x, double y) {
            x -= w / 2.0;
            y -= h / 2.0;
            return PvPoint{ (i32)std::lround(ox + x * cs - y * sn), (i32)std::lround(oy + x * sn + y * cs) };
        };
        Placement p = { { place(0, 0), place(0, h), place(w, h), place(w, 0) }, {} };
        p.pl_bounds = BoundsOfFourPoints(p.pl_c);
        i32 W, H;
        ScaledSize(p.pl_c, &W, &H);
        if (k == 0) best = p;
        if (W == w && H == h) return p;
    }
    std::printf("  (no shift keeps %d x %d at %g degrees)\n", w, h, degrees);
    return best;
}

enum { CONV_CENTRES, CONV_EDGES, CONV_COUNT };
const char *const ConvName[CONV_COUNT] = { "centres", "edges" };

struct Reference {
    const std::vector<u8> *rf_px;
    i32 rf_w, rf_h;
    // Source channel c at integer (x, y): beyond the source the edge
    // colour, alpha 0.
    double Tap(i32 x, i32 y, int c) const {
        const bool out = x < 0 || y < 0 || x >= rf_w || y >= rf_h;
        if (out && c == 3) return 0;
        x = std::clamp(x, 0, rf_w - 1);
        y = std::clamp(y, 0, rf_h - 1);
        return (*rf_px)[((size_t)y * rf_w + x) * 4 + c];
    }
    static double Cubic(double t) {   // the kernel table's cubic, a = -0.75
        const double s = 0.75;
        t = std::fabs(t);
        if (t < 1) return t * t * ((2 - s) * t - (3 - s)) + 1;
        if (t < 2) return -s * (t * t * t - 5 * t * t + 8 * t - 4);
        return 0;
    }
    double Sample(int method, double sx, double sy, int c) const {
        if (method == RESAMPLE_NEAREST) return Tap((i32)std::floor(sx + 0.5), (i32)std::floor(sy + 0.5), c);
        const i32 X = (i32)std::floor(sx), Y = (i32)std::floor(sy);
        const double fx = sx - X, fy = sy - Y;
        if (method == RESAMPLE_LINEAR)
            return (Tap(X, Y, c) * (1 - fx) + Tap(X + 1, Y, c) * fx) * (1 - fy) +
                   (Tap(X, Y + 1, c) * (1 - fx) + Tap(X + 1, Y + 1, c) * fx) * fy;
        double sum = 0;
        for (int j = -1; j <= 2; j++) {
            double row = 0;
            for (int i = -1; i <= 2; i++) row += Tap(X + i, Y + j, c) * Cubic(i - fx);
            sum += row * Cubic(j - fy);
        }
        return std::clamp(sum, 0.0, 255.0);
    }
};

// Per channel mean and largest error of an output over its clip.
struct Errors {
    double er_sum[2][4] = {}, er_max[2][4] = {};   // [all, inner][channel]
    i64 er_n[2] = {};
    void Add(int set, const double *ref, const u8 *got) {
        er_n[set]++;
        for (int c = 0; c < 4; c++) {
            const double e = std::fabs(ref[c] - got[c]);
            er_sum[set][c] += e;
            er_max[set][c] = std::max(er_max[set][c], e);
        }
    }
    double Mean(int set, int c) const { return er_n[set] ? er_sum[set][c] / er_n[set] : 0; }
};

Errors Measure(const Reference &ref, const Placement &pl, int conv, int method, const std::vector<u8> &out,
               const PvRect &clip, double shiftX = 0, double shiftY = 0)
{
    Errors er;
    const PvPoint *c = pl.pl_c;
    const double dx = c[3].x - c[0].x, dy = c[3].y - c[0].y, ex = c[1].x - c[0].x, ey = c[1].y - c[0].y;
    const double det = dx * ey - dy * ex;
    const i32 cw = clip.right - clip.left + 1;
    for (i32 y = clip.top; y <= clip.bottom; y++)
        for (i32 x = clip.left; x <= clip.right; x++) {
            const double px = x - c[0].x, py = y - c[0].y;
            const double u = (px * ey - py * ex) / det, v = (dx * py - dy * px) / det;
            const double sx = (conv == CONV_EDGES ? u * ref.rf_w - 0.5 : u * (ref.rf_w - 1)) + shiftX;
            const double sy = (conv == CONV_EDGES ? v * ref.rf_h - 0.5 : v * (ref.rf_h - 1)) + shiftY;
            double want[4];
            for (int k = 0; k < 4; k++) want[k] = ref.Sample(method, sx, sy, k);
            const u8 *got = &out[((size_t)(y - clip.top) * cw + (x - clip.left)) * 4];
            if (want[3] > 0 || got[3] > 0) er.Add(0, want, got);
            if (sx >= 2 && sy >= 2 && sx <= ref.rf_w - 3 && sy <= ref.rf_h - 3) er.Add(1, want, got);
        }
    return er;
}
// }==== placement and reference ================================================

// {==== the stepped line walk ==================================================
// Built as described for the rotation stage, for a placement whose scaled
// rows are the source rows: each source row is fetched, copied into its
// ring slot ((r + 2) mod 3, or (r + 3) mod 5 for the cubic), padded with
// alpha 0 (the slots before row 0 take its copies as edge rows, the last
// two rows are edge rows), and the walk then runs the lines whose start
// source y rounds to that row.
struct SteppedWalk {
    ComposeParams *sw_p;
    i32 sw_W, sw_H, sw_bpp, sw_margin, sw_ringSize, sw_method;
    std::vector<std::vector<u8>> sw_slots;
    u8 *sw_ring[5];
    std::vector<u8> sw_src;
    const u16 *sw_w3;
    // output
    u8 *sw_out;
    PvRect sw_clip, sw_walkRect;
    i32 sw_stride;
    u32 sw_state;
    // walk
    bool sw_lines;
    int sw_ui, sw_vi;          // the major and minor axis (0 x, 1 y)
    i32 sw_A, sw_B, sw_su, sw_sv;
    i32 sw_startU, sw_startV, sw_lineStepV;
    i64 sw_startX, sw_startY, sw_K, sw_C;
    i64 sw_majorX, sw_majorY, sw_minorX, sw_minorY;
    i32 sw_lineCount, sw_line;
    i32 sw_dx, sw_dy;

    static bool ClipLine(double x0, double y0, double x1, double y1, const PvRect &r) {
        // Liang-Barsky: does the segment meet the rectangle?
        double t0 = 0, t1 = 1;
        const double ddx = x1 - x0, ddy = y1 - y0;
        const double pp[4] = { -ddx, ddx, -ddy, ddy };
        const double qq[4] = { x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0 };
        for (int i = 0; i < 4; i++) {
            if (pp[i] == 0) {
                if (qq[i] < 0) return false;
                continue;
            }
            const double t = qq[i] / pp[i];
            if (pp[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
        return true;
    }

    void Setup(ComposeParams *p, const PvPoint *c, i32 W, i32 H, u8 *out, const PvRect &clip) {
        sw_p = p;
        sw_W = W;
        sw_H = H;
        sw_bpp = 4;
        sw_method = p->cp_rotateMethod;
        const double rx = (double)W / p->cp_sourceWidth;
        sw_margin = std::max(1, rx > 1 ? (i32)rx : (i32)(1 / rx));
        if (sw_method == RESAMPLE_CUBIC) sw_margin = std::max(sw_margin, 2);
        sw_ringSize = sw_method == RESAMPLE_CUBIC ? 5 : 3;
        const size_t slotBytes = (size_t)(std::max(W, p->cp_sourceWidth) + 2 * sw_margin) * sw_bpp;
        sw_slots.assign((size_t)sw_ringSize, std::vector<u8>(slotBytes, 0));
        for (i32 i = 0; i < sw_ringSize; i++) sw_ring[i] = sw_slots[i].data() + (size_t)sw_margin * sw_bpp;
        sw_src.assign((size_t)(std::max(W, p->cp_sourceWidth) + sw_margin) * 5, 0);
        sw_w3 = p->cp_kernel ? BicubicW3(p->cp_kernel) : nullptr;
        sw_out = out;
        sw_clip = clip;
        sw_stride = clip.right - clip.left + 1;
        sw_state = 0;
        sw_walkRect = { clip.left - 2, clip.top - 2, clip.right + 2, clip.bottom + 2 };

        const i32 d[2] = { c[3].x - c[0].x, c[3].y - c[0].y }, e[2] = { c[1].x - c[0].x, c[1].y - c[0].y };
        sw_dx = d[0];
        sw_dy = d[1];
        sw_ui = std::abs(d[0]) >= std::abs(d[1]) ? 0 : 1;
        sw_vi = 1 - sw_ui;
        const i32 du = d[sw_ui], dv = d[sw_vi], eu = e[sw_ui], ev = e[sw_vi];
        sw_lines = du != 0 || dv != 0;
        sw_line = 0;
        sw_lineCount = 0;
        if (!sw_lines) return;
        auto U = [&](const PvPoint &q) { return sw_ui == 0 ? q.x : q.y; };
        auto V = [&](const PvPoint &q) { return sw_ui == 0 ? q.y : q.x; };
        const double alpha = std::atan((double)std::abs(dv) / std::abs(du));
        sw_C = (i64)std::trunc(std::cos(alpha) * 65536);
        const i64 S = (i64)std::trunc(std::sin(alpha) * 65536);
        const double beta = ev == 0 ? Pi / 2 : std::atan((double)std::abs(eu) / std::abs(ev));
        sw_K = (i64)std::trunc(std::sin(beta) / std::cos(std::fabs(alpha - beta)) * 65536);
        i32 umin = U(c[0]), umax = U(c[0]);
        for (int i = 1; i < 4; i++) { umin = std::min(umin, U(c[i])); umax = std::max(umax, U(c[i])); }
        const i32 qOffset = (i32)((i64)(U(c[1]) - U(c[0])) * dv / du);
        if (U(c[0]) == umin || U(c[0]) == umax) {
            sw_startU = U(c[0]);
            sw_startV = V(c[0]);
            sw_startX = 0;
            sw_K = -sw_K;
            sw_majorX = sw_C; sw_majorY = S;
            sw_minorX = S; sw_minorY = -sw_C;
        } else {
            sw_startU = U(c[1]);
            sw_startV = V(c[0]) + qOffset;
            const double lu = (double)sw_startU - U(c[0]), lv = (double)sw_startV - V(c[0]);
            sw_startX = (i64)std::trunc(-65536 * VecLength(lu, lv));
            sw_majorX = sw_C; sw_majorY = -S;
            sw_minorX = S; sw_minorY = sw_C;
        }
        sw_startY = 0;
        sw_lineCount = std::abs(V(c[1]) - V(c[0]) - qOffset) + 1;
        sw_lineStepV = V(c[0]) <= V(c[1]) ? 1 : -1;
        sw_A = std::abs(du);
        sw_B = std::abs(dv);
        sw_su = du > 0 ? 1 : du < 0 ? -1 : 0;
        sw_sv = dv > 0 ? 1 : dv < 0 ? -1 : 0;
    }

    const u8 *Slot(i64 r) const { return sw_ring[((r % sw_ringSize) + sw_ringSize) % sw_ringSize]; }
    // The slots a row call reads, by slot number from sw_base, so that a
    // sample takes no division.
    enum { SW_NEAR = 16 };
    const u8 *sw_near[SW_NEAR];
    i64 sw_base;
    const u8 *SlotNear(i64 r) const {
        const i64 i = r - sw_base;
        return i >= 0 && i < SW_NEAR ? sw_near[i] : Slot(r);
    }

    template <int METHOD> void Sample(i64 x, i64 y, u8 *pixel) const {
        const i64 X = x >> 16, Y = y >> 16;
        const i32 bpp = 4;
        if constexpr (METHOD == RESAMPLE_NEAREST) {
            std::memcpy(pixel, SlotNear(Y + 1) + X * bpp, 4);
        } else if constexpr (METHOD == RESAMPLE_LINEAR) {
            u32 fx = (u32)((x & 0xFFFF) >> 8), gx = (u32)((65536 - (x & 0xFFFF)) >> 8);
            if (gx == 0) fx = 256;
            u32 fy = (u32)((y & 0xFFFF) >> 8), gy = (u32)((65536 - (y & 0xFFFF)) >> 8);
            if (gy == 0) fy = 256;
            const u8 *A = SlotNear(Y + 2) + (X - 1) * bpp, *B = SlotNear(Y + 1) + (X - 1) * bpp;
            for (int k = 0; k < 4; k++)
                pixel[k] = (u8)(((A[bpp + k] * fx + A[k] * gx) * fy + (B[bpp + k] * fx + B[k] * gx) * gy + 32768) >> 16);
        } else {
            const i32 px = (i32)((x >> 8) & 255), py = (i32)((y >> 8) & 255);
            const u16 *w3 = sw_w3;
            const i32 wx[4] = { -(i32)w3[px], w3[px - 256], w3[px - 512], -(i32)w3[px - 768] };
            const i32 wy[4] = { -(i32)w3[py], w3[py - 256], w3[py - 512], -(i32)w3[py - 768] };
            const u8 *rows[4] = { SlotNear(Y + 1), SlotNear(Y + 2), SlotNear(Y + 3), SlotNear(Y + 4) };
            for (int k = 0; k < 4; k++) {
                i64 sum = 0;
                for (int r = 0; r < 4; r++) {
                    const u8 *q = rows[r] + (X - 2) * bpp + k;
                    sum += (i64)wy[r] * (q[0] * wx[0] + q[bpp] * wx[1] + q[2 * bpp] * wx[2] + q[3 * bpp] * wx[3]);
                }
                const i64 v = (sum + 32768) >> 16;
                pixel[k] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }

    void Put(i32 x, i32 y, const u8 *pixel) {
        if (x < sw_clip.left || x > sw_clip.right || y < sw_clip.top || y > sw_clip.bottom) return;
        std::memcpy(sw_out + ((size_t)(y - sw_clip.top) * sw_stride + (size_t)(x - sw_clip.left)) * 4, pixel, 4);
        sw_state |= RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST;
    }

    // The lines of one rounded source row.
    template <int METHOD> void RowCall() {
        u8 pixel[8];
        while (sw_line < sw_lineCount) {
            i32 pt[2];
            pt[sw_ui] = sw_startU;
            pt[sw_vi] = sw_startV + sw_line * sw_lineStepV;
            const i64 lineX = sw_startX + sw_line * sw_K, lineY = sw_startY + sw_line * sw_C;
            i64 x = lineX, y = lineY;
            i32 err = 2 * sw_B - sw_A;
            auto step = [&] {
                if (err > 0) {
                    err -= 2 * sw_A;
                    pt[sw_vi] += sw_sv;
                    x += sw_minorX;
                    y += sw_minorY;
                }
                pt[sw_ui] += sw_su;
                err += 2 * sw_B;
                x += sw_majorX;
                y += sw_majorY;
            };
            while (x < 0) step();
            if (ClipLine(pt[0], pt[1], pt[0] + sw_dx, pt[1] + sw_dy, sw_walkRect)) {
                for (i32 n = 0; n <= sw_A; n++) {
                    Sample<METHOD>(x, y, pixel);
                    Put(pt[0], pt[1], pixel);
                    step();
                    if (((x + 32768) >> 16) >= sw_W) break;
                }
            }
            sw_line++;
            if (sw_line < sw_lineCount && ((sw_startY + sw_line * sw_C + 32768) >> 16) != ((lineY + 32768) >> 16)) return;
        }
    }

    void Run() {
        const size_t slotBytes = sw_slots[0].size();
        for (i32 r = 0; r < sw_H; r++) {
            // Escape is polled before each source row, as the scale stage does.
            if (EngineEscPressed()) return;
            FetchSourceRow(sw_p, nullptr, sw_src.data(), r);
            u8 *row = const_cast<u8 *>(Slot(r + (sw_ringSize == 5 ? 3 : 2)));
            std::memcpy(row, sw_src.data(), (size_t)sw_W * sw_bpp);
            PadRowEdges(sw_p, row, sw_W, sw_margin, 0, r >= sw_H - 2);
            if (r == 0)
                for (i32 k = 1; k < sw_ringSize; k++) {
                    u8 *earlier = const_cast<u8 *>(Slot(r - k + (sw_ringSize == 5 ? 3 : 2)));
                    std::memcpy(earlier - (size_t)sw_margin * sw_bpp, row - (size_t)sw_margin * sw_bpp, slotBytes);
                    PadRowEdges(sw_p, earlier, sw_W, sw_margin, 0, 1);
                }
            sw_state &= ~(u32)RESAMPLE_WROTE_LAST;
            sw_base = r - 4;
            for (i32 i = 0; i < SW_NEAR; i++) sw_near[i] = Slot(sw_base + i);
            if (sw_lines) {
                if (sw_method == RESAMPLE_NEAREST) RowCall<RESAMPLE_NEAREST>();
                else if (sw_method == RESAMPLE_LINEAR) RowCall<RESAMPLE_LINEAR>();
                else RowCall<RESAMPLE_CUBIC>();
            }
            if ((sw_state & RESAMPLE_WROTE_ANY) && !(sw_state & RESAMPLE_WROTE_LAST)) break;
        }
    }
};
// }==== the stepped line walk ==================================================

ComposeParams Params(Image &img, i32 w, i32 h, int method, double degrees, u16 *table)
{
    ComposeParams p = {};
    p.cp_bytesPerPixel = 4;
    // The image's row store as the source (as the clipboard's is read): no
    // window to look up per row, which under Wine is a server call.
    p.cp_sourceKind = COMPOSE_SOURCE_CLIPBOARD;
    p.cp_sourceStore = &img.vi.vi_rowStore;
    p.cp_sourceWidth = w;
    p.cp_sourceHeight = h;
    p.cp_regionX1 = w - 1;
    p.cp_maskMode = COMPOSE_MASK_ALPHA;
    p.cp_opacity = 255;
    p.cp_scaleX = p.cp_scaleY = 1.0;
    p.cp_scaleMethod = RESAMPLE_LINEAR;
    p.cp_rotateMethod = method;
    p.cp_angle = ((i32)std::lround(degrees * 10) % 3600 + 3600) % 3600;
    p.cp_kernel = table;
    return p;
}

// Times our transform and the stepped walk over the same clip, in
// interleaved rounds, and leaves the output of each in ours and stepped.
void TimeBoth(Image &img, i32 w, i32 h, int method, double deg, u16 *table, const Placement &pl, const PvRect &clip,
              bool quick, std::vector<u8> &ours, std::vector<u8> &stepped, double *to, double *ts)
{
    const i32 cw = clip.right - clip.left + 1, ch = clip.bottom - clip.top + 1;
    i32 W, H;
    ScaledSize(pl.pl_c, &W, &H);
    ours.assign((size_t)cw * ch * 4, 0);
    stepped.assign((size_t)cw * ch * 4, 0);
    auto runOurs = [&] {
        ComposeParams p = Params(img, w, h, method, deg, table);
        TransformImage(&p, ours.data(), pl.pl_c, &pl.pl_bounds, w, h, &clip, nullptr, 0);
    };
    auto runStepped = [&] {
        ComposeParams p = Params(img, w, h, method, deg, table);
        std::memset(stepped.data(), 0, stepped.size());
        SteppedWalk sw;
        sw.Setup(&p, pl.pl_c, W, H, stepped.data(), clip);
        sw.Run();
    };
    BenchTimePair(runOurs, runStepped, quick ? 0.02 : 0.1, quick ? 1 : 7, to, ts);
    runOurs();
    runStepped();
}

const char *const MethodName[4] = { "", "nearest", "bilinear", "bicubic" };

void Report(const char *walk, const Errors &er, int set)
{
    std::printf("    %-7s mean %5.2f %5.2f %5.2f %5.2f  max %3.0f %3.0f %3.0f %3.0f", walk, er.Mean(set, 0),
                er.Mean(set, 1), er.Mean(set, 2), er.Mean(set, 3), er.er_max[set][0], er.er_max[set][1],
                er.er_max[set][2], er.er_max[set][3]);
}

}  // namespace

// Arguments: "quick" for one round of timing, "poll" to time the real
// Escape poll too.
int main(int argc, char **argv)
{
    bool quick = false, poll = false;
    for (int i = 1; i < argc; i++) {
        quick |= std::strcmp(argv[i], "quick") == 0;
        poll |= std::strcmp(argv[i], "poll") == 0;
    }
    // Both walks poll Escape before each source row; under Wine that poll
    // is a server call that costs more than either walk (about 12 ms a
    // render of 193 rows), so by default a countdown that never ends
    // stands in for it.
    if (!poll) EngineEscAfter(0x7FFFFFFF);
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder) || SpillFileOpen(&ImageSpillFile, folder, "ZMBSPILL.TMP")) {
        std::fprintf(stderr, "no spill file\n");
        return 1;
    }
    HeapAvailBytes = (i64)1200 * (VIBlockSize + VI_HEADER_SIZE);
    std::vector<u16> table(BICUBIC_TABLE_SIZE);
    BuildBicubicTable(table.data(), 0.75, 256, 256);
    const i32 w = 257, h = 193;
    const double angles[] = { 7, 30, 45, 91, 200 };
    // Totals per method, walk (0 ours, 1 stepped), reference reading and
    // set: sums of the per-case means and the largest errors.
    double totMean[4][2][CONV_COUNT][2] = {}, totMax[4][2][CONV_COUNT][2] = {}, totTime[4][2] = {};
    int cases = 0;
    std::printf("Rotation of %d x %d pictures: error per channel B G R A against the reference, time per render\n", w,
                h);
    for (int pic = 0; pic < PIC_COUNT; pic++) {
        const std::vector<u8> px = MakePicture(pic, w, h);
        Image img((u32)w, (u32)h);
        for (i32 y = 0; y < h; y++) PutVIRow(&img.vi, &px[(size_t)y * w * 4], 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY);
        const Reference ref = { &px, w, h };
        for (double deg : angles) {
            const Placement pl = Place(w, h, deg);
            const PvRect clip = pl.pl_bounds;
            cases++;
            for (int method : { RESAMPLE_NEAREST, RESAMPLE_LINEAR, RESAMPLE_CUBIC }) {
                std::vector<u8> ours, stepped;
                double to = 0, ts = 0;
                TimeBoth(img, w, h, method, deg, table.data(), pl, clip, quick, ours, stepped, &to, &ts);
                Sink += ours[100] + stepped[100];
                std::printf("  %-5s %3g deg %-8s ours %6.3f ms  stepped %6.3f ms\n", PictureName[pic], deg,
                            MethodName[method], to * 1e3, ts * 1e3);
                totTime[method][0] += to;
                totTime[method][1] += ts;
                if (pic == PIC_NOISE && method == RESAMPLE_LINEAR) {
                    // The source shift that fits each walk best.
                    for (int conv = 0; conv < CONV_COUNT; conv++)
                        for (int walk = 0; walk < 2; walk++) {
                            double best = 1e30, bx = 0, by = 0;
                            for (int i = -12; i <= 4; i++)
                                for (int j = -12; j <= 4; j++) {
                                    const Errors e = Measure(ref, pl, conv, method, walk ? stepped : ours, clip,
                                                             i / 8.0, j / 8.0);
                                    const double m = e.Mean(1, 0) + e.Mean(1, 1) + e.Mean(1, 2);
                                    if (m < best) { best = m; bx = i / 8.0; by = j / 8.0; }
                                }
                            std::printf("   best fit of %-7s (%s): source shifted by (%+.3f, %+.3f), inner mean %.2f\n",
                                        walk ? "stepped" : "ours", ConvName[conv], bx, by, best / 3);
                        }
                }
                for (int conv = 0; conv < CONV_COUNT; conv++) {
                    const Errors eo = Measure(ref, pl, conv, method, ours, clip);
                    const Errors es = Measure(ref, pl, conv, method, stepped, clip);
                    for (int set = 0; set < 2; set++) {
                        std::printf("   %-7s %-5s", ConvName[conv], set ? "inner" : "all");
                        Report("ours", eo, set);
                        Report("stepped", es, set);
                        std::printf("\n");
                        for (int c = 0; c < 4; c++) {
                            totMean[method][0][conv][set] += eo.Mean(set, c) / 4;
                            totMean[method][1][conv][set] += es.Mean(set, c) / 4;
                            totMax[method][0][conv][set] = std::max(totMax[method][0][conv][set], eo.er_max[set][c]);
                            totMax[method][1][conv][set] = std::max(totMax[method][1][conv][set], es.er_max[set][c]);
                        }
                    }
                }
            }
        }
    }
    // A strip of the output (a clip of 24 rows across the middle), as a
    // render into part of the image asks for: the stepped walk still walks
    // every line that meets the strip from end to end.
    {
        const std::vector<u8> px = MakePicture(PIC_NOISE, w, h);
        Image img((u32)w, (u32)h);
        for (i32 y = 0; y < h; y++) PutVIRow(&img.vi, &px[(size_t)y * w * 4], 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY);
        for (double deg : { 30.0, 91.0 }) {
            const Placement pl = Place(w, h, deg);
            PvRect clip = pl.pl_bounds;
            clip.top = (clip.top + clip.bottom) / 2 - 12;
            clip.bottom = clip.top + 23;
            for (int method : { RESAMPLE_NEAREST, RESAMPLE_LINEAR, RESAMPLE_CUBIC }) {
                std::vector<u8> ours, stepped;
                double to = 0, ts = 0;
                TimeBoth(img, w, h, method, deg, table.data(), pl, clip, quick, ours, stepped, &to, &ts);
                Sink += ours[10] + stepped[10];
                std::printf("  strip of 24 rows, noise %3g deg %-8s ours %6.3f ms  stepped %6.3f ms\n", deg,
                            MethodName[method], to * 1e3, ts * 1e3);
            }
        }
    }
    std::printf("\nSummary over %d cases (mean of the channel means; largest error of any channel; total time)\n",
                cases);
    for (int method : { RESAMPLE_NEAREST, RESAMPLE_LINEAR, RESAMPLE_CUBIC })
        for (int walk = 0; walk < 2; walk++) {
            std::printf("  %-8s %-7s", MethodName[method], walk ? "stepped" : "ours");
            for (int conv = 0; conv < CONV_COUNT; conv++)
                for (int set = 0; set < 2; set++)
                    std::printf("  %s/%s %5.2f %3.0f", ConvName[conv], set ? "inner" : "all",
                                totMean[method][walk][conv][set] / cases, totMax[method][walk][conv][set]);
            std::printf("  time %6.2f ms\n", totTime[method][walk] * 1e3);
        }
    SpillFileClose(&ImageSpillFile, 1);
    return 0;
}
