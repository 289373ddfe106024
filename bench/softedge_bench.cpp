// softedge_bench - cost per pixel of soft borders against the radius: a
// soft-edged square of 800 x 800 pixels rendered into display rows of a
// 1024 x 1024 view at radii 2, 8 and 32, against the limits of the same
// work over the same area (the square grown by the radius on each side),
// in interleaved rounds:
//   box     - a two-pass running-sum box average (2r + 1 wide) of the
//             square's sharp 8-bit mask, written plainly here: each
//             output pixel costs a few adds and one multiply whatever the
//             radius;
//   memcpy  - a copy of the 4-byte display pixels of the area, the bytes
//             the render reads and writes.
// Ratios above 1 mean ours is faster than the limit.
//   scripts/bench.sh native softedge_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/objrow.h"
#include "objects/render/objshadow.h"

#include "benchtime.h"

namespace {

const i32 Side = 1024, Lo = 112, Hi = 911;

// The box average of radius r of the side x side mask over the square
// [x0, x1] x [y0, y1] into out: rows summed across first (into sums),
// then the row sums down each column, as running sums.
void BoxAverage(const u8 *mask, u8 *out, u32 *sums, i32 r, i32 x0, i32 y0, i32 x1, i32 y1)
{
    const i32 w = x1 - x0 + 1;
    const u32 area = (u32)((2 * r + 1) * (2 * r + 1));
    const u64 inverse = (((u64)1 << 32) + area - 1) / area;   // sum x inverse >> 32: sum / area
    // Rows y0 - r .. y1 + r, each of the columns x0 .. x1.
    for (i32 y = y0 - r; y <= y1 + r; y++) {
        u32 *s = sums + (size_t)(y - (y0 - r)) * w;
        if (y < 0 || y >= Side) { std::memset(s, 0, (size_t)w * 4); continue; }
        const u8 *m = mask + (size_t)y * Side;
        auto at = [&](i32 x) -> u32 { return x < 0 || x >= Side ? 0 : m[x]; };
        u32 run = 0;
        for (i32 x = x0 - r; x <= x0 + r; x++) run += at(x);
        for (i32 x = x0; x <= x1; x++) {
            s[x - x0] = run;
            run += at(x + r + 1);
            run -= at(x - r);
        }
    }
    std::vector<u32> col((size_t)w, 0);
    for (i32 k = 0; k < 2 * r + 1; k++) {
        const u32 *s = sums + (size_t)k * w;
        for (i32 i = 0; i < w; i++) col[(size_t)i] += s[i];
    }
    for (i32 y = y0; y <= y1; y++) {
        u8 *o = out + (size_t)y * Side + x0;
        const u32 *add = sums + (size_t)(y + r + 1 - (y0 - r)) * w, *sub = sums + (size_t)(y - r - (y0 - r)) * w;
        const bool last = y == y1;
        for (i32 i = 0; i < w; i++) {
            o[i] = (u8)(((col[(size_t)i] + area / 2) * inverse) >> 32);
            if (!last) col[(size_t)i] += add[i] - sub[i];
        }
    }
}

}  // namespace

int main()
{
    VirtualImage vi = {};
    vi.vi_width = vi.vi_height = Side;
    vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
    vi.vi_viewRight = Side - 1;
    vi.vi_viewTop = Side - 1;
    vi.vi_windowFlags = VIWIN_DRAW;
    vi.vi_bytesPerPixel = 4;
    ObjWorld *w = ObjWorldNew(0);
    vi.vi_objWorld = w;
    w->ow_outlineView = 0;
    ObjWorldSyncView(&vi);
    ObjRecord *o = ObjNew();
    o->or_kind = OBJ_CLOSED_PATH;
    ObjAttributes *a = o->or_attr;
    a->oa_shadowOn = 0;
    a->oa_nibShape = OBJ_NIB_NONE;
    a->oa_fillKind = OBJ_FILL_SOLID;
    a->oa_fillOpacity = 255;
    a->oa_points[0].gp_colour.cr_red = 200;
    ObjView v;
    ObjViewOf(&vi, &v);
    auto units = [&](i32 px) { i32 x = px, y = 0, x0 = 0, y0 = 0; ImageToObj(&x, &y, &v); ImageToObj(&x0, &y0, &v); return x - x0; };
    std::vector<PolyPoint> pts = { { Lo, Lo }, { Hi + 1, Lo }, { Hi + 1, Hi + 1 }, { Lo, Hi + 1 }, { Lo, Lo } };
    for (PolyPoint &p : pts) ImageToObj(&p.x, &p.y, &v);
    ContourEntry list[2] = { { (i32)pts.size(), pts.data() }, { 0, nullptr } };
    const PolyRect all = { 0, 0, Side - 1, Side - 1 };
    ObjDisplayRowsAlloc(&all);

    // The sharp mask, the box's output and its row sums; two display-sized
    // planes for the copy.
    std::vector<u8> mask((size_t)Side * Side, 0), out((size_t)Side * Side, 0);
    for (i32 y = Lo; y <= Hi; y++) std::memset(&mask[(size_t)y * Side + Lo], 255, (size_t)(Hi - Lo + 1));
    std::vector<u32> sums((size_t)(Side + 80) * Side);
    std::vector<u8> from((size_t)Side * Side * 4, 7), to((size_t)Side * Side * 4);

    std::printf("%-8s %12s %12s %12s %10s %10s %14s\n", "radius", "ours ns/px", "box ns/px", "memcpy ns/px",
                "box/ours", "copy/ours", "ours/px at r=2");
    std::fflush(stdout);
    double base = 0;
    for (i32 r : { 2, 8, 32 }) {
        a->oa_fillSoftness = units(r);
        const i32 x0 = Lo - r, x1 = Hi + r;   // the area: the square grown by r
        const double area = (double)(x1 - x0 + 1) * (x1 - x0 + 1);
        auto ours = [&] {
            PolyRect c = all;
            ObjRenderShadowed(list, a, 0, &c, 0, 0, &vi, o, 0, o->or_transform);
        };
        auto box = [&] { BoxAverage(mask.data(), out.data(), sums.data(), r, x0, x0, x1, x1); };
        auto copy = [&] {
            const size_t n = (size_t)(x1 - x0 + 1) * 4;
            for (i32 y = x0; y <= x1; y++)
                std::memcpy(&to[((size_t)y * Side + x0) * 4], &from[((size_t)y * Side + x0) * 4], n);
        };
        std::vector<double> t;
        // Rounds of about 40 ms, the best of ten.
        BenchTimeSet({ ours, box, copy }, 0.04, 10, &t);
        const double oursPx = t[0] / area * 1e9, boxPx = t[1] / area * 1e9, copyPx = t[2] / area * 1e9;
        if (r == 2) base = oursPx;
        std::printf("%-8d %12.2f %12.2f %12.2f %10.2f %10.2f %14.2f\n", r, oursPx, boxPx, copyPx, boxPx / oursPx,
                    copyPx / oursPx, oursPx / base);
        std::fflush(stdout);
    }
    ObjDisplayRowsFree();
    ObjFree(o);
    ObjWorldFree(w);
    return 0;
}
