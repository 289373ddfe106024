// gradient_bench - gradient rows from the fill mesh against cairo's
// gradient patterns painting the same 2048 x 2048 image surface, in the
// same run: a two-colour linear ramp, an eight-colour ramp at 30 degrees,
// a four-point gradient (cairo: a mesh patch of the four corner colours)
// and a six-colour circular ramp (cairo: a radial gradient). Both sides
// write every pixel of every row, in alternating rounds (the best of
// fifteen counts). Each side's pixel sum (its B, G and R bytes over the
// whole surface, in millions) is printed beside its time: the two ramps
// are made alike, not bit for bit alike, so the sums are close, not equal.
//   scripts/bench.sh native gradient_bench
//   PV_PLAIN_ROWS=1 build/bench-native/gradient_bench   (our rows made the
//   plain way: each channel stepped alone, no row copied)
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>
#include "objects/model/objrec.h"
#include "objects/render/shade.h"
#include "shell/mem.h"
#include <cairo.h>

#include "benchtime.h"

namespace {

const i32 Side = 2048;

ColorRec Rgb(u8 r, u8 g, u8 b)
{
    ColorRec c{};
    c.cr_red = r;
    c.cr_green = g;
    c.cr_blue = b;
    c.cr_alpha = 255;
    return c;
}

}  // namespace

int main()
{
    ShadeSetPlainRows(getenv("PV_PLAIN_ROWS") != nullptr);
    ColorRec table[OBJ_RAMP_ENTRIES];
    for (int i = 0; i < OBJ_RAMP_ENTRIES; i++) table[i] = Rgb((u8)(i * 37), (u8)(255 - i * 23), (u8)(i * 91));
    struct Case { const char *name; i32 kind, colours, angle; } cases[] = {
        { "linear 2", OBJ_FILL_LINEAR, 2, 0 },
        { "linear 8 @30", OBJ_FILL_LINEAR, 8, 300 },
        { "four-point", OBJ_FILL_4PT, 0, 0 },
        { "circular 6", OBJ_FILL_CIRCULAR, 6, 0 },
    };
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t *cr = cairo_create(surface);
    std::vector<u8> rows((size_t)Side * Side * 4);
    std::printf("%-14s %10s %10s %8s %12s %12s\n", "gradient", "ours ms", "cairo ms", "ratio", "ours sum M",
                "cairo sum M");
    // The B, G and R bytes of side x side pixels of 4 bytes, rows `stride` apart.
    auto pixelSum = [](const u8 *px, size_t stride) {
        double sum = 0;
        for (i32 y = 0; y < Side; y++) {
            u64 rowSum = 0;
            const u8 *r = px + (size_t)y * stride;
            for (i32 x = 0; x < Side; x++) rowSum += (u64)r[4 * x] + r[4 * x + 1] + r[4 * x + 2];
            sum += (double)rowSum;
        }
        return sum / 1e6;
    };
    for (const Case &c : cases) {
        ObjAttributes a;
        ObjAttrInit(&a);
        a.oa_fillKind = c.kind;
        a.oa_fillOpacity = 255;
        a.oa_rampTable = table;
        a.oa_rampFirst = 0;
        a.oa_rampCount = c.colours;
        a.oa_gradientAngle = c.angle;
        a.oa_gradientCentreX = a.oa_gradientCentreY = 500;
        for (int i = 0; i < 6; i++) a.oa_points[i].gp_colour = table[i * 3];
        const i32 box[4] = { 0, 0, Side - 1, Side - 1 };
        i32 n = 0;
        ShadeBuildMesh(box, &a, &n, 0);
        auto ours = [&] {
            for (i32 y = 0; y < Side; y++) {
                const PolyRect clip = { 0, y, Side - 1, y };
                ShadeFillRow(y, &a, &rows[(size_t)y * Side * 4], &clip, 4, 0);
            }
        };
        cairo_pattern_t *p = nullptr;
        auto stop = [&](double at, const ColorRec &col) {
            cairo_pattern_add_color_stop_rgb(p, at, col.cr_red / 255.0, col.cr_green / 255.0, col.cr_blue / 255.0);
        };
        if (c.kind == OBJ_FILL_LINEAR) {
            const double r = c.angle * M_PI / 1800, h = Side / 2.0;
            p = cairo_pattern_create_linear(h - h * std::cos(r), h - h * std::sin(r), h + h * std::cos(r),
                                            h + h * std::sin(r));
            for (i32 i = 0; i < c.colours; i++) stop((double)i / (c.colours - 1), table[i]);
        } else if (c.kind == OBJ_FILL_CIRCULAR) {
            p = cairo_pattern_create_radial(Side / 2.0, Side / 2.0, 0, Side / 2.0, Side / 2.0, Side * 0.75);
            for (i32 i = 0; i < c.colours; i++) stop((double)i / (c.colours - 1), table[c.colours - 1 - i]);
        } else {
            p = cairo_pattern_create_mesh();
            cairo_mesh_pattern_begin_patch(p);
            cairo_mesh_pattern_move_to(p, 0, 0);
            cairo_mesh_pattern_line_to(p, Side, 0);
            cairo_mesh_pattern_line_to(p, Side, Side);
            cairo_mesh_pattern_line_to(p, 0, Side);
            for (int i = 0; i < 4; i++) {
                const ColorRec &col = a.oa_points[i].gp_colour;
                cairo_mesh_pattern_set_corner_color_rgb(p, i, col.cr_red / 255.0, col.cr_green / 255.0,
                                                        col.cr_blue / 255.0);
            }
            cairo_mesh_pattern_end_patch(p);
        }
        auto theirs = [&] {
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_surface_flush(surface);
        };
        std::fill(rows.begin(), rows.end(), 0);
        ours();
        const double oursSum = pixelSum(rows.data(), (size_t)Side * 4);
        theirs();
        const double cairoSum = pixelSum(cairo_image_surface_get_data(surface),
                                         (size_t)cairo_image_surface_get_stride(surface));
        double tOurs, tCairo;
        // Rounds of about 40 ms, the best of fifteen.
        BenchTimePair(ours, theirs, 0.04, 15, &tOurs, &tCairo);
        cairo_pattern_destroy(p);
        MemFree(a.oa_mesh);
        std::printf("%-14s %10.2f %10.2f %8.2f %12.1f %12.1f\n", c.name, tOurs * 1e3, tCairo * 1e3, tCairo / tOurs,
                    oursSum, cairoSum);
        std::fflush(stdout);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
