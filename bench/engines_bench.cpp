// engines_bench - speed of the raster engines against outside anchors in
// the same run: the row mergers against pixman's compositing operators on
// 4096-pixel rows (outputs compared byte by byte; a mode whose pixels
// differ from pixman's operator gets no ratio), write-as-is rows against memcpy, and TransformImage of a
// 4000 x 3000 image (0.37x, 2.7x, 30 degrees) against pixman with the same
// transform and filter.
//   scripts/bench.sh native engines_bench   (optimised, no sanitizers)
#include <chrono>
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
#include "objects/render/resample.h"
#include "objects/render/resamplekern.h"
#include "objects/render/rowmerge.h"
#include "rastertools/blend.h"
#include <pixman.h>

#include "benchimage.h"
#include "benchtime.h"

namespace {

void Random(std::vector<u8> &v, u32 seed, bool premultiplied)
{
    for (size_t i = 0; i < v.size(); i += 4) {
        for (int c = 0; c < 4; c++) {
            seed = seed * 1103515245u + 12345u;
            v[i + c] = (u8)(seed >> 16);
        }
        if (premultiplied)
            for (int c = 0; c < 3; c++) v[i + c] = (u8)(v[i + c] * v[i + 3] / 255);
    }
}

volatile u32 Sink;

using Image = BenchImage;

// Largest difference of a byte, ours against pixman's, that still counts
// as the same pixel (rounding of the two fixed-point schemes).
const int Tolerance = 2;

void Mergers()
{
    const i32 W = 4096, H = 256;
    std::vector<u8> src((size_t)W * H * 4), dst((size_t)W * H * 4);
    Random(src, 1, true);
    Random(dst, 2, true);
    std::printf("Mergers, %d rows of %d pixels, premultiplied (Mpixel/s; ours / pixman)\n", H, W);
    struct Mode {
        const char *name;
        int id;
        pixman_op_t op;
    } modes[] = {
        { "OVER", MERGE_MODE_NORMAL, PIXMAN_OP_OVER },      { "ADD", MERGE_MODE_ADD, PIXMAN_OP_ADD },
        { "MULTIPLY", MERGE_MODE_MULTIPLY, PIXMAN_OP_MULTIPLY }, { "DARKEN", MERGE_MODE_DARKER, PIXMAN_OP_DARKEN },
        { "LIGHTEN", MERGE_MODE_LIGHTER, PIXMAN_OP_LIGHTEN }, { "DIFFERENCE", MERGE_MODE_DIFFERENCE, PIXMAN_OP_DIFFERENCE },
    };
    // A ratio counts only where both compute the same pixels: every byte of
    // a pass over the same rows within Tolerance of the other's.
    std::printf("  (a ratio only where both give the same bytes within %d; ADD: ours is the merge mode,\n"
                "   min(255, ((256 - a) d + 128) >> 8) + min(255, d + s)) with the alpha screened; pixman's ADD\n"
                "   is a plain saturated d + s on all four bytes)\n", Tolerance);
    for (const Mode &m : modes) {
        const u32 flags = MergeModeToFlags(m.id, 0);
        MergeRowFn fn = MergeRowPick(flags);
        // Each run starts from the same target, so the alphas do not drift
        // towards opaque over the runs; the copy is outside the timing.
        std::vector<u8> d = dst, d2 = dst;
        pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t *)src.data(), W * 4);
        pixman_image_t *t = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t *)d2.data(), W * 4);
        // Ours and pixman's turn about, so a busy spell of the machine
        // falls on both; the best of each counts.
        double ours = 1e30, px = 1e30;
        for (int run = 0; run < 9; run++) {
            d = dst;
            ours = std::min(ours, BenchBest(1, [&] {
                for (i32 y = 0; y < H; y++) fn(&src[(size_t)y * W * 4], &d[(size_t)y * W * 4], W, 4, 0, flags);
            }));
            d2 = dst;
            px = std::min(px, BenchBest(1, [&] {
                for (i32 y = 0; y < H; y++) pixman_image_composite32(m.op, s, nullptr, t, 0, y, 0, 0, 0, y, W, 1);
            }));
        }
        // The same pixels? One pass of each from the same target.
        d = dst;
        for (i32 y = 0; y < H; y++) fn(&src[(size_t)y * W * 4], &d[(size_t)y * W * 4], W, 4, 0, flags);
        d2 = dst;
        for (i32 y = 0; y < H; y++) pixman_image_composite32(m.op, s, nullptr, t, 0, y, 0, 0, 0, y, W, 1);
        int worst = 0;
        size_t off = 0;
        for (size_t i = 0; i < d.size(); i++) {
            const int e = std::abs((int)d[i] - (int)d2[i]);
            worst = std::max(worst, e);
            off += e > Tolerance;
        }
        pixman_image_unref(s);
        pixman_image_unref(t);
        const double mp = (double)W * H / 1e6;
        if (worst <= Tolerance)
            std::printf("  %-10s ours %8.1f  pixman %8.1f  ratio %.2f  (same pixels, within %d; worst %d)\n", m.name,
                        mp / ours, mp / px, px / ours, Tolerance, worst);
        else
            std::printf("  %-10s ours %8.1f  pixman %8.1f  no ratio: different pixels (worst %d, %.1f%% of bytes "
                        "off by more than %d)\n", m.name, mp / ours, mp / px, worst, 100.0 * off / d.size(), Tolerance);
        Sink += d[100];
    }
}

void WriteAsIs()
{
    const u32 W = 4096, H = 512;
    Image img(W, H);
    std::vector<u8> src((size_t)W * 4), plane((size_t)W * H * 4);
    Random(src, 3, false);
    for (u32 y = 0; y < H; y++) PutVIRow(&img.vi, src.data(), 0, W - 1, y, VIPUT_NODISPLAY);
    const double ours = BenchBest(5, [&] {
        for (u32 y = 0; y < H; y++) MergeRow(&img.vi, src.data(), 0, (i32)W - 1, (i32)y, 0, VIPUT_NODISPLAY, 255, 0x10);
    });
    const double mc = BenchBest(5, [&] {
        for (u32 y = 0; y < H; y++) std::memcpy(&plane[(size_t)y * W * 4], src.data(), (size_t)W * 4);
    });
    Sink += plane[5];
    const double mp = (double)W * H / 1e6;
    std::printf("Write as is (MergeRow into image rows): ours %.1f Mpixel/s, memcpy %.1f, ratio %.2f\n", mp / ours,
                mp / mc, mc / ours);
}

void Transforms(const char *only)
{
    const i32 w = 4000, h = 3000;
    Image img((u32)w, (u32)h);
    std::vector<u8> all((size_t)w * h * 4);
    Random(all, 4, true);
    for (i32 y = 0; y < h; y++) PutVIRow(&img.vi, &all[(size_t)y * w * 4], 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY);
    std::printf("TransformImage of %d x %d (seconds; pixman / ours)\n", w, h);
    struct Case { const char *name; double scale, angle; i32 clipW, clipH; } cases[] = {
        { "0.37x box", 0.37, 0, 0, 0 },
        { "2.7x linear (4096 x 4096 of it)", 2.7, 0, 4096, 4096 },
        { "30 degrees bilinear", 1.0, 30, 0, 0 },
    };
    for (const Case &c : cases) {
        if (only && !std::strstr(c.name, only)) continue;
        const double a = c.angle * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
        const double sw = w * c.scale, sh = h * c.scale;
        const double ox = (sh - 1) * sn;
        auto place = [&](double x, double y) {
            return PvPoint{ (i32)std::lround(ox + x * cs - y * sn), (i32)std::lround(x * sn + y * cs) };
        };
        const PvPoint corners[4] = { place(0, 0), place(0, sh - 1), place(sw - 1, sh - 1), place(sw - 1, 0) };
        PvRect b = BoundsOfFourPoints(corners);
        PvRect clip = b;
        if (c.clipW) { clip.right = clip.left + c.clipW - 1; clip.bottom = clip.top + c.clipH - 1; }
        const i32 cw = clip.right - clip.left + 1, ch = clip.bottom - clip.top + 1;
        std::vector<u8> out((size_t)cw * ch * 4);
        ComposeParams p = {};
        auto oursRun = [&] {
            p = ComposeParams{};
            p.cp_bytesPerPixel = 4;
            p.cp_sourceKind = COMPOSE_SOURCE_WINDOW;
            p.cp_sourceWindow = &img.vi;
            p.cp_sourceWidth = w;
            p.cp_sourceHeight = h;
            p.cp_maskMode = COMPOSE_MASK_ALPHA;
            p.cp_scaleX = p.cp_scaleY = c.scale;
            p.cp_scaleMethod = p.cp_rotateMethod = RESAMPLE_LINEAR;
            p.cp_angle = (i32)(c.angle * 10);
            p.cp_engineFlags = c.angle == 0 ? (u32)ENGINE_RIGHT_ANGLE : 0u;
            TransformImage(&p, out.data(), corners, &b, w, h, &clip, nullptr, 0);
        };
        std::vector<u8> out2((size_t)cw * ch * 4);
        pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, (uint32_t *)all.data(), w * 4);
        pixman_image_t *t = pixman_image_create_bits(PIXMAN_a8r8g8b8, cw, ch, (uint32_t *)out2.data(), cw * 4);
        // Destination to source: undo the offset, the rotation, the scale.
        pixman_f_transform ft;
        pixman_f_transform_init_identity(&ft);
        pixman_f_transform_translate(&ft, nullptr, -ox, 0);
        pixman_f_transform_rotate(&ft, nullptr, cs, -sn);
        pixman_f_transform_scale(&ft, nullptr, 1 / c.scale, 1 / c.scale);
        pixman_transform tr;
        pixman_transform_from_pixman_f_transform(&tr, &ft);
        pixman_image_set_transform(s, &tr);
        int nparams = 0;
        pixman_fixed_t *params = nullptr;
        if (c.scale < 1) {
            params = pixman_filter_create_separable_convolution(&nparams, pixman_double_to_fixed(1 / c.scale),
                                                                pixman_double_to_fixed(1 / c.scale), PIXMAN_KERNEL_BOX,
                                                                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                                                                1, 1);
            pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, nparams);
        } else {
            pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        auto pixmanRun = [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, t, clip.left, clip.top, 0, 0, 0, 0, cw, ch);
        };
        // Ours and pixman's turn about (the first of each also touches its
        // output's pages); the best of each counts.
        double ours = 1e30, px = 1e30;
        for (int run = 0; run < 4; run++) {
            ours = std::min(ours, BenchBest(1, oursRun));
            px = std::min(px, BenchBest(1, pixmanRun));
        }
        std::printf("  %-34s ours %6.3f", c.name, ours);
        free(params);
        pixman_image_unref(s);
        pixman_image_unref(t);
        std::printf("  pixman %6.3f  ratio %.2f", px, px / ours);
        Sink += out2[7];
        std::printf("\n");
        Sink += out[7];
    }
}

}  // namespace

// Arguments (for profiling one part): a section, mergers, asis or
// transforms, and for transforms a word of the case names.
int main(int argc, char **argv)
{
    const char *section = argc > 1 ? argv[1] : nullptr, *only = argc > 2 ? argv[2] : nullptr;
    auto on = [&](const char *name) { return !section || std::strcmp(section, name) == 0; };
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder) || SpillFileOpen(&ImageSpillFile, folder, "ZMBSPILL.TMP")) {
        std::fprintf(stderr, "no spill file\n");
        return 1;
    }
    HeapAvailBytes = (i64)1200 * (VIBlockSize + VI_HEADER_SIZE);
    if (on("mergers")) Mergers();
    if (on("asis")) WriteAsIs();
    if (on("transforms")) Transforms(only);
    SpillFileClose(&ImageSpillFile, 1);
    return 0;
}
