// softedge_bench - cost per pixel of soft borders against the radius: a
// soft-edged square of 800 x 800 pixels rendered into display rows of a
// 1024 x 1024 view at radii 2, 8 and 32, against pixman's separable box
// convolution of the same mask at the same box size (per pixel, over a
// window across the shape's corner), in the same run.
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
#include <pixman.h>

#include "benchtime.h"

namespace {

const i32 Side = 1024, Lo = 112, Hi = 911;
// pixman's convolution costs the square of the box size per pixel: it is
// timed on a 128 x 128 window over the shape's corner.
const i32 Probe = 128;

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

    // pixman: the sharp mask as a8, box-convolved into an a8 destination.
    std::vector<u8> mask((size_t)Side * Side, 0), out((size_t)Side * Side, 0);
    for (i32 y = Lo; y <= Hi; y++) std::memset(&mask[(size_t)y * Side + Lo], 255, (size_t)(Hi - Lo + 1));
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8, Side, Side, (uint32_t *)mask.data(), Side);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8, Side, Side, (uint32_t *)out.data(), Side);

    std::printf("%-8s %12s %12s %10s %14s\n", "radius", "ours ns/px", "pixman ns/px", "ratio", "ours/px at r=2");
    std::fflush(stdout);
    double base = 0;
    for (i32 r : { 2, 8, 32 }) {
        a->oa_fillSoftness = units(r);
        const double area = (double)(Hi - Lo + 1 + 2 * r) * (Hi - Lo + 1 + 2 * r);
        const double ours = BenchBest(3, [&] {
            PolyRect c = all;
            ObjRenderShadowed(list, a, 0, &c, 0, 0, &vi, o, 0, o->or_transform);
        });
        int n = 0;
        const i32 size = 2 * r + 1;
        pixman_fixed_t *params = pixman_filter_create_separable_convolution(
            &n, pixman_int_to_fixed(size), pixman_int_to_fixed(size), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        free(params);
        const double theirs = BenchBest(3, [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, Lo - 64, Lo - 64, 0, 0, Lo - 64, Lo - 64, Probe, Probe);
        });
        const double oursPx = ours / area * 1e9, theirsPx = theirs / ((double)Probe * Probe) * 1e9;
        if (r == 2) base = oursPx;
        std::printf("%-8d %12.2f %12.2f %10.2f %14.2f\n", r, oursPx, theirsPx, theirsPx / oursPx, oursPx / base);
        std::fflush(stdout);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    ObjDisplayRowsFree();
    ObjFree(o);
    ObjWorldFree(w);
    return 0;
}
