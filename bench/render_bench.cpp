// render_bench - antialiased solid fills of the scan converter against
// cairo's on 2048 x 2048 image surfaces, in the same run: one large
// polygon, 2,000 polygons of about 120 pixels and 40,000 of about 10
// pixels, all from one fixed seed. Our spans count both edges' runs, so
// small polygons cover more pixels than cairo's exact area: both coverage
// sums (pixels) are printed beside the times. Ours and cairo run in
// alternating rounds, so that a shared machine's load falls on both.
//   scripts/bench.sh native render_bench
//   PV_SCENE=2000 build/bench-native/render_bench   (only the scene of
//   that many polygons)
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
        PolyStyle st = {};
        st.ps_fillKind = POLY_FILL_SOLID;
        st.ps_opacity = 255;
        st.ps_edgeOverFill = 1;
        ObjRowRender rr = {};
        rr.rr_clip = clip;
        rr.rr_imageBpp = 4;
        rr.rr_style = &st;
        rr.rr_fillColour.cr_red = 200;
        PolyTarget t = {};
        t.pt_pixelSize = 4;
        ObjRowSinkInit(&rr, &t.pt_sink);
        auto ours = [&] {
            for (const auto &p : polys) {
                ContourEntry list[2] = { { (i32)p.size(), p.data() }, { 0, nullptr } };
                PolyRect c = clip;
                PolyRender(list, &st, 1, &c, POLY_PASS_ALL, 0, &t);
            }
        };

        // Our coverage through a counting writer.
        CoverageSum = 0;
        t.pt_sink.sk_coverageSpan = CountCells;
        t.pt_sink.sk_fullCoverageSpan = nullptr;   // every cell through the counter
        ours();
        const double oursPx = CoverageSum;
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
        ObjRowSinkInit(&rr, &t.pt_sink);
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
    return 0;
}
