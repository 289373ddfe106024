// objscene_bench - a scene of 300 objects (rectangles and ovals with a
// solid fill, a rectangular-nib edge and a cast shadow) rendered into the
// rows of a 2048 x 2048 image as the render command does it: the image
// mapping at 4x supersampling and ObjDisplayAll over the whole image,
// every span merged into the image rows. Against cairo drawing the same
// shapes on an image surface of the same size in the same run: the shadow
// as the shape filled at the shadow's offset and opacity, the fill, then
// the edge as a stroke of the nib's width. All fills are solid. The two
// run in alternating rounds. Before the timing each side draws the scene
// once over opaque white, and the sum of its B, G and R bytes (millions)
// is printed: the two draw alike, not bit for bit alike, so the sums are
// close, not equal.
//   scripts/bench.sh native objscene_bench
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "objects/model/layertable.h"
#include "objects/render/objdisp.h"
#include "objects/model/objrec.h"
#include "objects/render/objrow.h"
#include "objects/model/objxform.h"
#include "shell/report.h"
#include <cairo.h>

#include "benchtime.h"

namespace {

const i32 Side = 2048;
const int Count = 300;

struct Shape {
    u8 kind;                   // OBJ_RECT or OBJ_OVAL
    i32 x0, y0, x1, y1;        // image pixels, y from the top as cairo has it
    i32 nib;                   // edge width, pixels (0: no edge)
    u8 b, g, r, opacity;
    u8 eb, eg, er;
};

std::vector<Shape> MakeScene()
{
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> pos(0, Side - 1), size(40, 400), byte(0, 255), nib(0, 6), kind(0, 1);
    std::vector<Shape> v;
    for (int i = 0; i < Count; i++) {
        Shape s{};
        s.kind = kind(rng) ? OBJ_OVAL : OBJ_RECT;
        s.x0 = pos(rng);
        s.y0 = pos(rng);
        s.x1 = std::min(Side - 1, s.x0 + size(rng));
        s.y1 = std::min(Side - 1, s.y0 + size(rng));
        s.nib = nib(rng) < 2 ? 0 : nib(rng) + 1;
        s.b = (u8)byte(rng); s.g = (u8)byte(rng); s.r = (u8)byte(rng);
        s.opacity = (u8)std::max(120, byte(rng));
        s.eb = (u8)byte(rng); s.eg = (u8)byte(rng); s.er = (u8)byte(rng);
        v.push_back(s);
    }
    return v;
}

const i32 ShadowPx = 8;           // shadow distance, pixels, at 135 degrees
const u8 ShadowOpacity = 140;

int SilentBox(PvHandle, const char *, const char *, u32) { return PV_IDOK; }

// The image with its object world.
struct Scene {
    VirtualImage vi;
    ObjWorld *w = nullptr;
    explicit Scene(const std::vector<Shape> &shapes) {
        std::memset(&vi, 0, sizeof vi);
        vi.vi_width = vi.vi_height = Side;
        vi.vi_bytesPerPixel = 4;
        vi.vi_colorModel = COLOR_MODEL_RGB;
        vi.vi_file = PV_INVALID_FILE;
        vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
        vi.vi_viewRight = vi.vi_viewTop = Side - 1;
        vi.vi_windowFlags = VIWIN_DRAW;
        VIRowStoreSetup(&vi, 1);
        vi.vi_viewWindow = (PvHandle)&vi;
        w = ObjWorldNew(0);
        vi.vi_objWorld = w;
        w->ow_outlineView = 0;
        ObjWorldSyncView(&vi);
        LayerTablesCreate(&vi, 1);
        ObjView v;
        ObjViewOf(&vi, &v);
        auto units = [&](i32 px) {
            i32 x = px, y = 0, x0 = 0, y0 = 0;
            ImageToObj(&x, &y, &v);
            ImageToObj(&x0, &y0, &v);
            return x - x0;
        };
        for (const Shape &s : shapes) {
            ObjRecord *o = ObjNew();
            o->or_kind = s.kind;
            o->or_layer = 1;
            // Image rows count from the bottom.
            i32 x0 = s.x0, y0 = Side - 1 - s.y0, x1 = s.x1, y1 = Side - 1 - s.y1;
            ImageToObj(&x0, &y0, &v);
            ImageToObj(&x1, &y1, &v);
            const ObjRect box = { x0, std::min(y0, y1), x1, std::max(y0, y1) };
            ObjSetBoxGeometry(o, &box);
            ObjAttributes *a = o->or_attr;
            a->oa_fillKind = OBJ_FILL_SOLID;
            a->oa_fillOpacity = s.opacity;
            a->oa_fillSoftness = 0;
            a->oa_points[0].gp_colour.cr_blue = s.b;
            a->oa_points[0].gp_colour.cr_green = s.g;
            a->oa_points[0].gp_colour.cr_red = s.r;
            a->oa_shadowOn = 1;
            a->oa_shadowDistance = units(ShadowPx);
            a->oa_shadowAngle = 1350;
            a->oa_shadowSoftness = 0;
            a->oa_shadowOpacity = ShadowOpacity;
            a->oa_nibShape = s.nib ? OBJ_NIB_RECT : OBJ_NIB_NONE;
            a->oa_nibWidth = a->oa_nibHeight = units(s.nib);
            a->oa_edgeOpacity = 255;
            a->oa_edgePaintKind = OBJ_FILL_SOLID;
            a->oa_edgeOverFill = 1;
            a->oa_edgeColour.cr_blue = s.eb;
            a->oa_edgeColour.cr_green = s.eg;
            a->oa_edgeColour.cr_red = s.er;
            ObjListAppend(&w->ow_active.os_objects, o);
        }
    }
    ~Scene() {
        ObjWorldFree(w);
        vi.vi_objWorld = nullptr;
        LayerTablesCreate(&vi, 0);
        VIFreeImageBlocks(&vi);
        VIRowStoreSetup(&vi, 0);
    }
    // The render into the image, mapped as the render command maps it.
    int Render() {
        ObjView v;
        const PolyRect screenClip = ObjImageRenderBegin(&vi, &v);
        const int r = ObjDisplayAll(&vi, 1);
        ObjImageRenderEnd(&vi, &v, screenClip);
        return r;
    }
};

void CairoShape(cairo_t *cr, const Shape &s, double dx, double dy)
{
    const double x0 = s.x0 + dx, y0 = s.y0 + dy, wd = s.x1 - s.x0 + 1, ht = s.y1 - s.y0 + 1;
    if (s.kind == OBJ_RECT) {
        cairo_rectangle(cr, x0, y0, wd, ht);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, x0 + wd / 2, y0 + ht / 2);
    cairo_scale(cr, wd / 2, ht / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void CairoScene(cairo_t *cr, const std::vector<Shape> &shapes)
{
    const double off = ShadowPx / std::sqrt(2.0);
    for (const Shape &s : shapes) {
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, ShadowOpacity / 255.0);
        CairoShape(cr, s, off, off);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, s.r / 255.0, s.g / 255.0, s.b / 255.0, s.opacity / 255.0);
        CairoShape(cr, s, 0, 0);
        if (!s.nib) {
            cairo_fill(cr);
            continue;
        }
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, s.er / 255.0, s.eg / 255.0, s.eb / 255.0);
        cairo_set_line_width(cr, s.nib);
        cairo_stroke(cr);
    }
}


}  // namespace

int main()
{
    MessageBoxSeam = SilentBox;
    // The whole image stays in memory: a budget far above its 16 MB.
    HeapAvailBytes = (i64)1 << 32;
    StartMemoryBudget = HeapAvailBytes;
    ObjDisplayServicesReset();
    const std::vector<Shape> shapes = MakeScene();
    Scene scene(shapes);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t *cr = cairo_create(surface);
    // Both sides once over opaque white, summed.
    std::vector<u8> row((size_t)Side * 4, 255);
    for (i32 y = 0; y < Side; y++) PutVIRow((PvHandle)&scene.vi, row.data(), 0, Side - 1, (u32)y, 0);
    int failed = scene.Render() != 1;
    double oursSum = 0;
    for (i32 y = 0; y < Side; y++) {
        GetVIRow((PvHandle)&scene.vi, row.data(), 0, Side - 1, (u32)y, 0);
        u64 s = 0;
        for (i32 x = 0; x < Side; x++) s += (u64)row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
        oursSum += (double)s;
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CairoScene(cr, shapes);
    cairo_surface_flush(surface);
    double cairoSum = 0;
    {
        const u8 *px = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (i32 y = 0; y < Side; y++) {
            const u8 *r = px + (size_t)y * stride;
            u64 s = 0;
            for (i32 x = 0; x < Side; x++) s += (u64)r[4 * x] + r[4 * x + 1] + r[4 * x + 2];
            cairoSum += (double)s;
        }
    }
    double tOurs, tCairo;
    // Rounds of about 0.2 s, the best of ten.
    BenchTimePair([&] { failed |= scene.Render() != 1; },
                  [&] { CairoScene(cr, shapes); cairo_surface_flush(surface); }, 0.2, 10, &tOurs, &tCairo);
    std::printf("%-32s %10s %10s %10s %12s %12s\n", "scene", "ours ms", "cairo ms", "ours/cairo", "ours sum M",
                "cairo sum M");
    std::printf("%-32s %10.2f %10.2f %10.2f %12.1f %12.1f%s\n", "300 shapes, edges, shadows", tOurs * 1e3,
                tCairo * 1e3, tOurs / tCairo, oursSum / 1e6, cairoSum / 1e6, failed ? "  (a render failed)" : "");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return failed;
}
