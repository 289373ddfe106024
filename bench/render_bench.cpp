// render_bench - antialiased solid fills of the scan converter against
// cairo's on 2048 x 2048 image surfaces, in the same run: one large
// polygon, 2,000 polygons of about 120 pixels and 40,000 of about 10
// pixels, all from one fixed seed. Our spans count both edges' runs, so
// small polygons cover more pixels than cairo's exact area: both coverage
// sums (pixels) are printed beside the times. Ours and cairo run in
// alternating rounds, so that a shared machine's load falls on both.
//
// Then self-crossing polygons on surfaces of 1024, 2048 and 8192 pixels a
// side: eight polygons of 3 to 8 vertices placed at random over the whole
// surface, filled one after another (many of their scan lines cross four
// or more edges), against cairo and Anti-Grain Geometry's scanline
// rasterizer in interleaved rounds. All three fill even-odd, as our
// object fills do; each side's coverage sum (pixels) is printed beside
// its time, counted from its own coverage values.
//   scripts/bench.sh native render_bench
//   PV_SCENE=2000 build/bench-native/render_bench   (only the scene of
//   that many polygons; PV_SCENE=0: only the self-crossing scenes, and
//   PV_SIDE=1024 only that size of them)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>
#include "objects/render/objrow.h"
#include "objects/render/poly.h"
#include <cairo.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "benchtime.h"

namespace {

const i32 Side = 2048;

// A polygon of `n` points around a centre, radius about `size` / 2 (pixels).
std::vector<PolyPoint> Polygon(std::mt19937 &rng, double size, int n)
{
    std::uniform_real_distribution<double> pos(0, Side), jitter(0.6, 1.0);
    // A polygon that fills most of the surface sits on its centre, so that
    // neither side clips it.
    const bool large = size > Side / 2;
    const double cx = large ? Side / 2 : pos(rng), cy = large ? Side / 2 : pos(rng);
    std::vector<PolyPoint> p;
    for (int i = 0; i < n; i++) {
        const double a = 2 * M_PI * i / n, r = size / 2 * jitter(rng);
        // Sub-pixel device units (x 4).
        p.push_back({ (i32)((cx + r * std::cos(a)) * 4), (i32)((cy + r * std::sin(a)) * 4) });
    }
    p.push_back(p.front());
    return p;
}

double ExactArea(const std::vector<PolyPoint> &p)
{
    double s = 0;
    for (size_t i = 0; i + 1 < p.size(); i++) s += (double)p[i].x * p[i + 1].y - (double)p[i + 1].x * p[i].y;
    return std::fabs(s) / 2 / 16;   // sub-pixels squared to pixels
}

double CoverageSum;
int CountCells(void *, u8 *, i32 sx0, i32 sx1, i32, const u8 *cells)
{
    for (i32 x = sx0 >> 2; x <= sx1 >> 2; x++) CoverageSum += cells[x - (sx0 >> 2)] / 16.0;
    return 0;
}

// Our solid opaque fill (red 200) through the display-row writer over the
// clip, and the coverage it lays counted cell by cell.
struct SolidFill {
    PolyStyle st = {};
    ObjRowRender rr = {};
    PolyTarget t = {};
    PolyRect clip;
    explicit SolidFill(const PolyRect &c) : clip(c)
    {
        st.ps_fillKind = POLY_FILL_SOLID;
        st.ps_opacity = 255;
        st.ps_edgeOverFill = 1;
        rr.rr_clip = clip;
        rr.rr_imageBpp = 4;
        rr.rr_style = &st;
        rr.rr_fillColour.cr_red = 200;
        t.pt_pixelSize = 4;
        ObjRowSinkInit(&rr, &t.pt_sink);
    }
    SolidFill(const SolidFill &) = delete;
    void Render(const std::vector<std::vector<PolyPoint>> &polys)
    {
        for (const auto &p : polys) {
            ContourEntry list[2] = { { (i32)p.size(), p.data() }, { 0, nullptr } };
            PolyRect c = clip;
            PolyRender(list, &st, 1, &c, POLY_PASS_ALL, 0, &t);
        }
    }
    // Every cell through the counter; the display writer is back after.
    double Coverage(const std::vector<std::vector<PolyPoint>> &polys)
    {
        CoverageSum = 0;
        t.pt_sink.sk_coverageSpan = CountCells;
        t.pt_sink.sk_fullCoverageSpan = nullptr;
        Render(polys);
        ObjRowSinkInit(&rr, &t.pt_sink);
        return CoverageSum;
    }
};

// A polygon of 3 to 8 vertices anywhere on a side x side surface (sub-
// pixel units), closed.
std::vector<PolyPoint> CrossingPolygon(std::mt19937 &rng, i32 side)
{
    std::uniform_int_distribution<int> count(3, 8);
    std::uniform_int_distribution<i32> pos(0, side * 4 - 1);
    std::vector<PolyPoint> p;
    const int n = count(rng);
    for (int i = 0; i < n; i++) p.push_back({ pos(rng), pos(rng) });
    p.push_back(p.front());
    return p;
}

double SumAlpha(cairo_surface_t *surface, i32 side)
{
    const u8 *px = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    double sum = 0;
    for (i32 y = 0; y < side; y++) {
        const u32 *row = (const u32 *)(px + (size_t)y * stride);
        u64 rowSum = 0;
        for (i32 x = 0; x < side; x++) rowSum += row[x] >> 24;
        sum += rowSum / 255.0;
    }
    return sum;
}

// The self-crossing scenes: ours, cairo and AGG filling the same polygons.
void CrossingScenes()
{
    std::printf("\n%-14s %9s %9s %9s %8s %8s %13s %13s %13s\n", "self-crossing", "ours ms", "cairo ms", "agg ms",
                "c/ours", "agg/ours", "ours px", "cairo px", "agg px");
    for (i32 side : { 1024, 2048, 8192 }) {
        if (getenv("PV_SIDE") && atoi(getenv("PV_SIDE")) != side) continue;
        std::mt19937 rng(20261219u + (u32)side);
        std::vector<std::vector<PolyPoint>> polys;
        for (int i = 0; i < 8; i++) polys.push_back(CrossingPolygon(rng, side));
        const PolyRect clip = { 0, 0, side - 1, side - 1 };
        ObjDisplayRowsAlloc(&clip);
        SolidFill fill(clip);
        auto ours = [&] { fill.Render(polys); };
        const double oursPx = fill.Coverage(polys);

        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t *cr = cairo_create(surface);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        auto cairoPath = [&](const std::vector<PolyPoint> &p) {
            cairo_move_to(cr, p[0].x / 4.0, p[0].y / 4.0);
            for (size_t i = 1; i < p.size(); i++) cairo_line_to(cr, p[i].x / 4.0, p[i].y / 4.0);
            cairo_close_path(cr);
        };
        // Cairo's coverage: each polygon alone in opaque white on a clear
        // surface, its alpha summed.
        double cairoPx = 0;
        for (const auto &p : polys) {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairoPath(p);
            cairo_fill(cr);
            cairo_surface_flush(surface);
            cairoPx += SumAlpha(surface, side);
        }
        auto theirs = [&] {
            cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 1.0);
            for (const auto &p : polys) {
                cairoPath(p);
                cairo_fill(cr);
            }
            cairo_surface_flush(surface);
        };

        std::vector<u8> aggPixels((size_t)side * side * 4);
        agg::rendering_buffer buf(aggPixels.data(), (unsigned)side, (unsigned)side, side * 4);
        agg::pixfmt_bgra32 pixf(buf);
        agg::renderer_base<agg::pixfmt_bgra32> base(pixf);
        agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32>> solid(base);
        agg::rasterizer_scanline_aa<> ras;
        agg::scanline_u8 sl;
        ras.filling_rule(agg::fill_even_odd);
        auto aggPath = [&](const std::vector<PolyPoint> &p) {
            ras.reset();
            ras.move_to_d(p[0].x / 4.0, p[0].y / 4.0);
            for (size_t i = 1; i < p.size(); i++) ras.line_to_d(p[i].x / 4.0, p[i].y / 4.0);
            ras.close_polygon();
        };
        // AGG's coverage: its scanlines' cover values.
        double aggPx = 0;
        for (const auto &p : polys) {
            aggPath(p);
            if (!ras.rewind_scanlines()) continue;
            sl.reset(ras.min_x(), ras.max_x());
            while (ras.sweep_scanline(sl)) {
                auto span = sl.begin();
                for (unsigned n = sl.num_spans(); n; n--, ++span)
                    for (int i = 0; i < span->len; i++) aggPx += span->covers[i] / 255.0;
            }
        }
        auto agg = [&] {
            solid.color(agg::rgba8(204, 26, 26, 255));
            for (const auto &p : polys) {
                aggPath(p);
                agg::render_scanlines(ras, sl, solid);
            }
        };

        std::vector<double> t3;
        // Rounds of about 40 ms, the best of fifteen.
        BenchTimeSet({ ours, theirs, agg }, 0.04, 15, &t3);
        char name[32];
        std::snprintf(name, sizeof name, "8 x %d^2", (int)side);
        std::printf("%-14s %9.2f %9.2f %9.2f %8.2f %8.2f %13.0f %13.0f %13.0f\n", name, t3[0] * 1e3, t3[1] * 1e3,
                    t3[2] * 1e3, t3[1] / t3[0], t3[2] / t3[0], oursPx, cairoPx, aggPx);
        std::fflush(stdout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ObjDisplayRowsFree();
    }
}

}  // namespace

int main()
{
    struct Scene { const char *name; int count; double size; int points; } scenes[] = {
        { "1 large", 1, 1900, 24 }, { "2000 x 120px", 2000, 120, 12 }, { "40000 x 10px", 40000, 10, 6 },
    };
    const PolyRect clip = { 0, 0, Side - 1, Side - 1 };
    ObjDisplayRowsAlloc(&clip);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t *cr = cairo_create(surface);
    std::printf("%-14s %10s %10s %8s %14s %14s\n", "scene", "ours ms", "cairo ms", "ratio", "ours px", "cairo px");
    for (const Scene &sc : scenes) {
        if (getenv("PV_SCENE") && atoi(getenv("PV_SCENE")) != sc.count) continue;
        std::mt19937 rng(20261219);
        std::vector<std::vector<PolyPoint>> polys;
        for (int i = 0; i < sc.count; i++) polys.push_back(Polygon(rng, sc.size, sc.points));
        SolidFill fill(clip);
        auto ours = [&] { fill.Render(polys); };
        const double oursPx = fill.Coverage(polys);
        double exact = 0;
        for (const auto &p : polys) exact += ExactArea(p);
        auto theirs = [&] {
            cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 1.0);
            for (const auto &p : polys) {
                cairo_move_to(cr, p[0].x / 4.0, p[0].y / 4.0);
                for (size_t i = 1; i < p.size(); i++) cairo_line_to(cr, p[i].x / 4.0, p[i].y / 4.0);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            cairo_surface_flush(surface);
        };
        double tOurs, tCairo;
        // Rounds of about 40 ms, the best of fifteen.
        BenchTimePair(ours, theirs, 0.04, 15, &tOurs, &tCairo);
        std::printf("%-14s %10.2f %10.2f %8.2f %14.0f %14.0f\n", sc.name, tOurs * 1e3, tCairo * 1e3, tCairo / tOurs,
                    oursPx, exact);
        std::fflush(stdout);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    ObjDisplayRowsFree();
    if (!getenv("PV_SCENE") || atoi(getenv("PV_SCENE")) == 0) CrossingScenes();
    return 0;
}
