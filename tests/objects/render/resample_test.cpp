// objects/render/resample_test.cpp - the row kernels, the bicubic table, the proxy row
// stretchers and TransformImage (right angles, nearest 2x, box reductions
// judged by PIL, the general walk).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include "imagestore/vitest_util.h"
#include "objects/render/engineos.h"
#include "objects/render/resample.h"
#include "objects/render/resamplekern.h"

namespace {
typedef std::vector<u8> Row;
}

// The expected values are worked out by hand, so a change in a kernel's rounding or in the way it
// treats the row end shows up here as a literal mismatch.
TEST(ResampleKernels, CasesOfTheKernels)
{
    Row out(4);
    const Row two = { 0, 100 };
    // Step 2 with fraction 0 means two output pixels per source pixel. Output 1 lies halfway
    // between 0 and 100 and gives 50; output 3 lies past the last source pixel and repeats it.
    ResampleExpandLinear(two.data(), out.data(), 2, 4, 2, 0, 1);
    EXPECT_EQ((Row{ 0, 50, 100, 100 }), out);

    // Step 2, fraction 128: 2, 2, 3, 2, 3 output pixels per source pixel,
    // so the source pixels land at 0, 2, 4, 7, 9.
    Row src = { 0, 10, 20, 30, 40 }, wide(12);
    ResampleExpandLinear(src.data(), wide.data(), 5, 12, 2, 128, 1);
    // The source values are multiples of 10, so an output pixel that coincides with a source pixel
    // must be one too. In the run of three after 20 the values are 20, 23.3 and 26.7, which round
    // to 20, 23 and 27.
    for (int i : { 0, 2, 4, 7, 9 }) EXPECT_EQ(0, wide[i] % 10) << i;
    EXPECT_EQ((Row{ 0, 5, 10, 15, 20, 23, 27, 30, 35, 40, 40, 40 }), wide);

    Row four = { 10, 20, 30, 40 }, half(2);
    // Boxes of two pixels: (10 + 20) / 2 = 15 and (30 + 40) / 2 = 35. The divisor 512 is the box
    // width in 1/256 of a pixel, so the next case, with one pixel per box, passes 256 and must
    // copy the row.
    ResampleShrinkBox(four.data(), half.data(), 4, 2, 1, 0, 512, 1);
    EXPECT_EQ((Row{ 15, 35 }), half);
    Row same(4);
    ResampleShrinkBox(four.data(), same.data(), 4, 4, 0, 0, 256, 1);
    EXPECT_EQ(four, same);

    // The adding forms give the same values, unscaled sums for the box.
    std::vector<u32> sums(2, 5);
    // The sums start at 5 rather than 0 to prove that the kernel adds to them: 5 + 30 = 35 and 5 +
    // 70 = 75. The linear form below starts at 1 for the same reason.
    ResampleShrinkBoxAdd(four.data(), sums.data(), 4, 2, 1, 0, 1);
    EXPECT_EQ((std::vector<u32>{ 35, 75 }), sums);
    std::vector<u32> lin(4, 1);
    ResampleExpandLinearAdd(two.data(), lin.data(), 2, 4, 2, 0, 1);
    EXPECT_EQ((std::vector<u32>{ 1, 51, 101, 101 }), lin);

    Row a = { 1 }, b = { 2 }, mixed(1);
    // Equal weights over 2 give 1.5, and the kernel adds half the divisor before dividing: (1 + 2
    // + 1) / 2 = 2. A truncating division would give 1.
    ResampleMixRows(a.data(), b.data(), mixed.data(), 1, 1, 1, 2);
    EXPECT_EQ(2, mixed[0]);

    // Normalising: half of the boundary row belongs to this output.
    std::vector<u32> acc = { 100 }, carry = { 300 };
    Row norm(1);
    // The carry holds the full rows at weight 256 and acc the boundary row at weight 128. That is
    // (76800 + 12800 + 448) / 896 = 100 after truncation. The other half of the boundary row, 100
    // * 128 / 256 = 50, stays in carry as the start of the next output row.
    ResampleNormalizeSums(acc.data(), carry.data(), norm.data(), 1, 128, 3 * 256 + 128);
    EXPECT_EQ((300 * 256 + 100 * 128 + (3 * 256 + 128) / 2) / (3 * 256 + 128), norm[0]);
    EXPECT_EQ(50u, carry[0]);
    // Sums of a 4000 x 3000 file in a 10 x 10 fill: no 32-bit overflow.
    acc = { 400u * 300u * 255u };
    carry = { 400u * 300u * 255u };
    // Each sum is 30,600,000, and multiplied by 256 it is about 7.8 billion, beyond 32 bits. The
    // weighted total is about 509 times the divisor, so the expected 255 also shows that the
    // result saturates rather than wraps.
    ResampleNormalizeSums(acc.data(), carry.data(), norm.data(), 1, 255, (i64)400 * 300 * 256);
    EXPECT_EQ(255, norm[0]);
}

TEST(ResampleKernels, RowMixingIsExactForEveryPairOfBytes)
{
    // Every (a, b) pair, sixteen bytes at a time and a tail, against the
    // rounded quotient; weights that fill the divisor and that fall short.
    Row a(65536 + 5), b(65536 + 5), out(65536 + 5);
    // The high byte of the index goes to a and the low byte to b, so the first 65536 entries hold
    // each pair once. The five extra entries keep the length from being a multiple of sixteen,
    // which leaves the tail to be handled separately.
    for (size_t i = 0; i < a.size(); i++) { a[i] = (u8)(i >> 8); b[i] = (u8)i; }
    for (int d : { 1, 2, 3, 5, 7, 64, 100, 191, 254, 255, 256, 1000 })
        for (int wa : { 0, 1, d / 3, d - 1, d }) {
            // The weights add up to d or one less, and wb is held at 0 when wa already equals d.
            // With a sum of at most d the rounded quotient cannot pass 255.
            for (int wb : { d - wa, std::max(0, d - wa - 1) }) {
                ResampleMixRows(a.data(), b.data(), out.data(), (i32)a.size(), wa, wb, d);
                for (size_t i = 0; i < a.size(); i++) {
                    const int want = std::min(255, (a[i] * wa + b[i] * wb + d / 2) / d);
                    // FAIL leaves the test at the first wrong byte; with 65541 bytes for each
                    // weight combination, a nonfatal check could flood the log.
                    if (out[i] != want)
                        FAIL() << "d " << d << " wa " << wa << " wb " << wb << " a " << (int)a[i] << " b "
                               << (int)b[i] << ": " << (int)out[i] << " != " << want;
                }
            }
        }
}

TEST(ResampleKernels, LinearExpansionOfFourBytePixelsEqualsItsChannelsAlone)
{
    // Channels are independent: a 4-byte row expands as its four channels
    // do one by one (4-byte pixels take a path of their own).
    const i32 n = 37;
    Row src((size_t)n * 4);
    u32 seed = 99;
    // A fixed seed makes the noise the same on each run. The byte comes from bits 16 to 23 because
    // the low bits of such a generator repeat after a short period.
    for (u8 &v : src) { seed = seed * 1103515245u + 12345u; v = (u8)(seed >> 16); }
    for (i32 step : { 1, 2, 3, 7, 30, 254, 300 })
        for (i32 fraction : { 0, 1, 128, 255 }) {
            // A source pixel covers less than step + 1 output pixels, since the fraction stays
            // below 256. This width therefore runs past the last source pixel and also tests the
            // repeated end: for step 1 and fraction 255 about 74 pixels are covered and m is 77.
            const i32 m = n * (step + 1) + 3;
            Row wide((size_t)m * 4), one(n), oneWide(m);
            // The one-channel path serves as the reference: each channel is pulled out of the
            // interleaved row, expanded alone with the same step and fraction, and compared byte
            // for byte.
            ResampleExpandLinear(src.data(), wide.data(), n, m, step, fraction, 4);
            for (int c = 0; c < 4; c++) {
                for (i32 i = 0; i < n; i++) one[i] = src[(size_t)i * 4 + c];
                ResampleExpandLinear(one.data(), oneWide.data(), n, m, step, fraction, 1);
                for (i32 i = 0; i < m; i++)
                    if (wide[(size_t)i * 4 + c] != oneWide[i])
                        FAIL() << "step " << step << " fraction " << fraction << " pixel " << i << " channel " << c;
            }
        }
}

TEST(ResampleKernels, BicubicTableAndCubicKernels)
{
    std::vector<u16> t(BICUBIC_TABLE_SIZE);
    BuildBicubicTable(t.data(), 0.75, 256, 256);
    // The table has four runs of 256 phases, one per tap. The two outer taps are negative in this
    // kernel and are stored as magnitudes in unsigned entries, hence the minus signs. The weights
    // of each phase must add up to exactly 256, or flat areas would change brightness.
    for (int p = 0; p < 256; p++)
        ASSERT_EQ(256, (int)t[256 + p] + t[512 + p] - t[p] - t[768 + p]) << "phase " << p;
    const u16 *w3 = BicubicW3(t.data());
    // Outer pixels bright, the pair dark: the sum goes below 0 and gives 0;
    // the reverse goes above 255 and gives 255.
    const Row hi = { 255 }, lo = { 0 };
    Row out(1);
    // At phase 128 the outer weights are -0.09375 each and the inner ones 0.59375. Bright outer
    // rows give about -48 and a bright inner pair about 303, so both ends of the clamp are
    // reached.
    ResampleCubicRows(hi.data(), lo.data(), lo.data(), hi.data(), out.data(), 1, 128, w3);
    EXPECT_EQ(0, out[0]);
    ResampleCubicRows(lo.data(), hi.data(), hi.data(), lo.data(), out.data(), 1, 128, w3);
    EXPECT_EQ(255, out[0]);
    // A flat row stays flat, and output pixels on source pixels copy them.
    Row flat(6, 90), big(12);
    // Six pixels become twelve, so each output advances half a source pixel, which is 128 in 1/256
    // units. The even outputs fall on source pixels, which the ramp check relies on.
    ResampleExpandCubic(flat.data(), big.data(), 6, 12, 128, 0, 512, w3, 1);
    for (u8 v : big) EXPECT_NEAR(90, v, 1);
    Row ramp = { 0, 40, 80, 120, 160, 200 };
    ResampleExpandCubic(ramp.data(), big.data(), 6, 12, 128, 0, 512, w3, 1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(ramp[i], big[2 * i]) << i;
    std::vector<u32> sums(12, 0);
    // Starting from zero sums, the adding form must give the same clamped and rounded bytes as the
    // plain form, so a caller can accumulate rows without a second correction.
    ResampleExpandCubicAdd(ramp.data(), sums.data(), 6, 12, 128, 0, 512, w3, 1);
    for (int i = 0; i < 12; i++) EXPECT_EQ(big[i], sums[i]);
}

TEST(ResampleKernels, ProxyRowStretch)
{
    // Fills each pixel with its own index, stretches the row in place and reads back the first
    // byte of each output pixel, so the result lists which source pixel was chosen. Indices must
    // fit a byte.
    auto run = [](bool forward, i32 src, i32 dst, i32 step, i32 frac, i32 ps) {
        // Source and result share one buffer, so it must hold the longer of the two. A pixel size
        // of 0 is sized as 4 bytes, as the stretchers treat it.
        Row row((size_t)std::max(src, dst) * (ps < 1 ? 4 : ps));
        const i32 size = ps < 1 ? 4 : ps;
        for (i32 i = 0; i < src; i++)
            for (i32 c = 0; c < size; c++) row[(size_t)i * size + c] = (u8)i;
        if (forward) StretchRowForward(row.data(), src, dst, step, frac, ps);
        else StretchRowBackward(row.data(), src, dst, step, frac, ps);
        std::vector<int> got;
        for (i32 i = 0; i < dst; i++) got.push_back(row[(size_t)i * size]);
        return got;
    };
    EXPECT_EQ((std::vector<int>{ 0, 2, 4, 6 }), run(true, 8, 4, 2, 0, 4));
    // Positions advance by 1.5 and are truncated: 0, 1.5, 3, 4.5, 6 pick pixels 0, 1, 3, 4, 6.
    EXPECT_EQ((std::vector<int>{ 0, 1, 3, 4, 6 }), run(true, 8, 5, 1, 128, 3));
    // Here the row grows within its own buffer. Working from the far end keeps source pixels from
    // being overwritten before they are read.
    EXPECT_EQ((std::vector<int>{ 0, 0, 1, 1, 2, 2 }), run(false, 3, 6, 2, 0, 4));
    // Repeat 1, fraction 128: the last pixel once, the one before twice...
    EXPECT_EQ((std::vector<int>{ 0, 1, 1, 2, 3, 3, 4 }), run(false, 5, 7, 1, 128, 2));
    EXPECT_EQ(run(true, 8, 4, 2, 0, 4), run(true, 8, 4, 2, 0, 0));   // 0 bytes count as 4
}

// ==== TransformImage ==========================================================

namespace {

// A picture whose first byte, x * 16 + y, is different for each pixel as long as both sides are at
// most 16, so a misplaced pixel is recognised. Alpha starts at 200 and stays nonzero at the widths
// used here, which lets the tests tell written pixels from cleared ones.
struct Source {
    vitest::TestImage img;
    Source(u32 w, u32 h) : img(w, h, 4) {
        for (u32 y = 0; y < h; y++) {
            Row r((size_t)w * 4);
            for (u32 x = 0; x < w; x++) {
                r[x * 4] = (u8)(x * 16 + y);
                r[x * 4 + 1] = (u8)(y * 16 + x);
                r[x * 4 + 2] = (u8)(x * y);
                r[x * 4 + 3] = (u8)(200 + x);
            }
            // A nonfatal check, because the fatal gtest assertions return from the function and
            // cannot be used in a constructor.
            EXPECT_EQ(0, VIRecordPutRow(&img.vi, nullptr, r.data(), 0, w - 1, y, VIPUT_NODISPLAY));
        }
    }
    // Reads one pixel back through the store. The pointer refers to the caller's scratch row, so
    // the next call with the same row overwrites the earlier result.
    const u8 *Pixel(u32 x, u32 y, Row &scratch) {
        scratch.resize(4);
        EXPECT_EQ(0, VIRecordGetRow(&img.vi, scratch.data(), x, x, y, 0));
        return scratch.data();
    }
};

// Parameters for an unscaled, fully opaque copy of the source; tests change single fields
// afterwards. The result keeps a pointer into s, so s must outlive it. The angle is in tenths of a
// degree, and cp_kernel stays null, so a cubic method needs a table set by the caller.
ComposeParams Params(Source &s, int method, int angle, bool rightAngle)
{
    ComposeParams p = {};
    p.cp_bytesPerPixel = 4;
    p.cp_sourceKind = COMPOSE_SOURCE_WINDOW;
    p.cp_sourceWindow = (PvHandle)&s.img.vi;
    p.cp_sourceWidth = (i32)s.img.vi.vi_width;
    p.cp_sourceHeight = (i32)s.img.vi.vi_height;
    // The region's right edge is inclusive, hence the minus one.
    p.cp_regionX1 = p.cp_sourceWidth - 1;
    p.cp_maskMode = COMPOSE_MASK_ALPHA;
    p.cp_opacity = 255;
    p.cp_scaleX = p.cp_scaleY = 1.0;
    p.cp_scaleMethod = p.cp_rotateMethod = method;
    p.cp_angle = angle;
    p.cp_engineFlags = rightAngle ? (u32)ENGINE_RIGHT_ANGLE : 0u;
    return p;
}

// A destination buffer covering an inclusive clip rectangle. It starts as 0xEE rather than 0, so a
// pixel found with alpha 0 after the call was cleared by TransformImage and not just left alone.
struct Out {
    PvRect clip;
    Row px;
    Out(PvRect c) : clip(c), px((size_t)(c.right - c.left + 1) * (c.bottom - c.top + 1) * 4, 0xEE) {}
    // Takes destination coordinates, not buffer offsets, and does no range check: the caller must
    // stay inside clip.
    const u8 *At(i32 x, i32 y) const {
        return &px[((size_t)(y - clip.top) * (clip.right - clip.left + 1) + (x - clip.left)) * 4];
    }
};

// Derives the bounding box from the corners, which must come in the order top left, bottom left,
// bottom right, top right of the source. w and h are the source size. Returns TransformImage's
// result: 0 when done, -1 on escape.
int RunTransform(ComposeParams &p, Out &o, const PvPoint *c, i32 w, i32 h)
{
    PvRect b = BoundsOfFourPoints(c);
    return TransformImage(&p, o.px.data(), c, &b, w, h, &o.clip, nullptr, 0);
}

}  // namespace

class Transform : public vitest::StoreTest {};

TEST_F(Transform, RightAnglesAreExactRotations)
{
    // Different sides expose swapped width and height, and the offset of (3, 2) exposes a
    // placement that ignores its origin.
    const i32 w = 7, h = 5, ox = 3, oy = 2;
    Source s((u32)w, (u32)h);
    // The image of source pixel (x, y) under each placement, and the
    // corners: images of (0,0), (0,h-1), (w-1,h-1), (w-1,0).
    struct Case {
        int angle;
        PvPoint (*map)(i32 x, i32 y, i32 w, i32 h);
    } cases[] = {
        { 0, [](i32 x, i32 y, i32, i32) { return PvPoint{ x, y }; } },
        { 900, [](i32 x, i32 y, i32, i32 h) { return PvPoint{ h - 1 - y, x }; } },
        { 1800, [](i32 x, i32 y, i32 w, i32 h) { return PvPoint{ w - 1 - x, h - 1 - y }; } },
        { 2700, [](i32 x, i32 y, i32 w, i32) { return PvPoint{ y, w - 1 - x }; } },
    };
    // For 900 the source pixel (6, 0) maps to (4, 6) and lands at (7, 8) with the offset. Linear
    // must match as exactly as nearest, because at this scale each destination pixel falls on a
    // source pixel.
    for (const Case &c : cases) {
        for (int method : { RESAMPLE_NEAREST, RESAMPLE_LINEAR }) {
            SCOPED_TRACE(testing::Message() << "angle " << c.angle << " method " << method);
            PvPoint corner[4];
            const PvPoint src[4] = { { 0, 0 }, { 0, h - 1 }, { w - 1, h - 1 }, { w - 1, 0 } };
            for (int i = 0; i < 4; i++) {
                corner[i] = c.map(src[i].x, src[i].y, w, h);
                corner[i].x += ox;
                corner[i].y += oy;
            }
            ComposeParams p = Params(s, method, c.angle, true);
            Out o(PvRect{ 0, 0, 14, 12 });
            ASSERT_EQ(0, RunTransform(p, o, corner, w, h));
            Row scratch;
            int covered = 0;
            for (i32 y = 0; y < h; y++)
                for (i32 x = 0; x < w; x++) {
                    PvPoint d = c.map(x, y, w, h);
                    ASSERT_EQ(0, std::memcmp(s.Pixel((u32)x, (u32)y, scratch), o.At(d.x + ox, d.y + oy), 4))
                        << x << "," << y;
                }
            // Counting nonzero alpha over the whole clip, which is larger than the picture,
            // catches strays: exactly 35 pixels may be covered, and the rest must have been
            // cleared from 0xEE.
            for (i32 y = 0; y <= 12; y++)
                for (i32 x = 0; x <= 14; x++) covered += o.At(x, y)[3] != 0;
            EXPECT_EQ(w * h, covered);
            // Clipped: the same pixels where the clip lets them through.
            Out part(PvRect{ 5, 4, 8, 6 });
            // Built afresh, since the first call received its parameters through a non-const
            // pointer.
            ComposeParams q = Params(s, method, c.angle, true);
            ASSERT_EQ(0, RunTransform(q, part, corner, w, h));
            for (i32 y = 4; y <= 6; y++)
                for (i32 x = 5; x <= 8; x++) ASSERT_EQ(0, std::memcmp(o.At(x, y), part.At(x, y), 4)) << x << "," << y;
        }
    }
}

TEST_F(Transform, NearestTwiceIsPixelDoublingAndMirrors)
{
    const i32 w = 6, h = 4;
    Source s((u32)w, (u32)h);
    // Corners name the last covered pixel, so twice the width ends at 2 * 6 - 1 = 11, not 12.
    const PvPoint c[4] = { { 0, 0 }, { 0, 2 * h - 1 }, { 2 * w - 1, 2 * h - 1 }, { 2 * w - 1, 0 } };
    Row scratch;
    for (int mirror = 0; mirror < 2; mirror++) {
        ComposeParams p = Params(s, RESAMPLE_NEAREST, 0, true);
        // The mirror comes from the sign of the scale alone; the corners stay the same in both
        // passes.
        if (mirror) p.cp_scaleX = -1.0;
        Out o(PvRect{ 0, 0, 2 * w - 1, 2 * h - 1 });
        ASSERT_EQ(0, RunTransform(p, o, c, w, h));
        for (i32 y = 0; y < 2 * h; y++)
            for (i32 x = 0; x < 2 * w; x++) {
                // Mirrored, output columns 0 and 1 show source column 5, and columns 10 and 11
                // show column 0.
                const i32 sx = mirror ? w - 1 - x / 2 : x / 2;
                ASSERT_EQ(0, std::memcmp(s.Pixel((u32)sx, (u32)(y / 2), scratch), o.At(x, y), 4)) << x << "," << y << " got " << (int)o.At(x, y)[0] << " " << (int)o.At(x, y)[3] << " want " << (int)s.Pixel((u32)sx, (u32)(y / 2), scratch)[0];
            }
    }
}

#ifndef _WIN32
// The raw pixels go through a file to a Python script that reduces them, and its output is
// compared with TransformImage on the same data. The test depends on a Python interpreter at a
// fixed path and on /tmp, so it is left out on Windows.
TEST_F(Transform, BoxReductionsAgreeWithPil)
{
    // Both sides divide by 2, 3 and 4, so each output pixel is the mean of whole n by n boxes and
    // no partial pixels enter the comparison.
    const i32 w = 48, h = 36;
    vitest::TestImage img((u32)w, (u32)h, 4);
    Row all((size_t)w * h * 4);
    u32 seed = 7;
    for (u8 &b : all) {
        seed = seed * 1103515245u + 12345u;
        b = (u8)(seed >> 16);
    }
    for (i32 y = 0; y < h; y++)
        ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, &all[(size_t)y * w * 4], 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY));
    // The process id keeps test runs in parallel from sharing files.
    const std::string base = "/tmp/pvreduce-" + std::to_string((long)getpid());
    {
        FILE *f = std::fopen((base + ".in").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(all.data(), 1, all.size(), f);
        // Closing flushes the data, which must be on file before the script opens it.
        std::fclose(f);
    }
    for (int n : { 2, 3, 4 }) {
        SCOPED_TRACE(n);
        const i32 W = w / n, H = h / n;
        std::string cmd = std::string("/usr/bin/python3 ") + PV_TEST_DATA + "/../objects/render/pilreduce.py " + base +
                          ".in " + base + ".out " + std::to_string(w) + " " + std::to_string(h) + " " +
                          std::to_string(n);
        ASSERT_EQ(0, std::system(cmd.c_str()));
        Row want((size_t)W * H * 4);
        FILE *f = std::fopen((base + ".out").c_str(), "rb");
        ASSERT_TRUE(f);
        // A short file would leave zeros in want, so the length is checked before the pixels are.
        ASSERT_EQ(want.size(), std::fread(want.data(), 1, want.size(), f));
        std::fclose(f);
        ComposeParams p = {};
        p.cp_bytesPerPixel = 4;
        p.cp_sourceKind = COMPOSE_SOURCE_WINDOW;
        p.cp_sourceWindow = (PvHandle)&img.vi;
        p.cp_sourceWidth = w;
        p.cp_sourceHeight = h;
        p.cp_maskMode = COMPOSE_MASK_ALPHA;
        p.cp_scaleX = p.cp_scaleY = 1.0 / n;
        p.cp_scaleMethod = p.cp_rotateMethod = RESAMPLE_LINEAR;
        p.cp_engineFlags = ENGINE_RIGHT_ANGLE;
        const PvPoint c[4] = { { 0, 0 }, { 0, H - 1 }, { W - 1, H - 1 }, { W - 1, 0 } };
        Out o(PvRect{ 0, 0, W - 1, H - 1 });
        ASSERT_EQ(0, RunTransform(p, o, c, w, h));
        int worst = 0;
        for (size_t i = 0; i < want.size(); i++) worst = std::max(worst, std::abs((int)want[i] - (int)o.px[i]));
        // One level is allowed for a different rounding of the same mean.
        EXPECT_LE(worst, 1);
    }
    std::remove((base + ".in").c_str());
    std::remove((base + ".out").c_str());
}
#endif

TEST_F(Transform, GeneralWalkRotatesAndFadesItsBorder)
{
    // A flat opaque 20 x 12 source turned 30 degrees about its placement:
    // inside pixels keep the colour, pixels far outside stay untouched (0),
    // the border fades.
    const i32 w = 20, h = 12;
    vitest::TestImage img((u32)w, (u32)h, 4);
    Row flat((size_t)w * 4);
    for (i32 x = 0; x < w; x++) { flat[x * 4] = 40; flat[x * 4 + 1] = 90; flat[x * 4 + 2] = 160; flat[x * 4 + 3] = 255; }
    for (i32 y = 0; y < h; y++)
        ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, flat.data(), 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY));
    const double a = 30 * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
    // Turns a source position about the first pixel, placed at (10, 2), and rounds to whole
    // pixels. The rounded corners can thus be off by up to half a pixel in each axis, which the
    // margins below have to absorb.
    auto place = [&](double x, double y) { return PvPoint{ (i32)std::lround(10 + x * cs - y * sn), (i32)std::lround(2 + x * sn + y * cs) }; };
    const PvPoint c[4] = { place(0, 0), place(0, h - 1), place(w - 1, h - 1), place(w - 1, 0) };
    for (int method : { RESAMPLE_NEAREST, RESAMPLE_LINEAR, RESAMPLE_CUBIC }) {
        SCOPED_TRACE(method);
        std::vector<u16> table(BICUBIC_TABLE_SIZE);
        BuildBicubicTable(table.data(), 0.75, 256, 256);
        ComposeParams p = {};
        p.cp_bytesPerPixel = 4;
        p.cp_sourceKind = COMPOSE_SOURCE_WINDOW;
        p.cp_sourceWindow = (PvHandle)&img.vi;
        p.cp_sourceWidth = w;
        p.cp_sourceHeight = h;
        p.cp_maskMode = COMPOSE_MASK_ALPHA;
        p.cp_scaleX = p.cp_scaleY = 1.0;
        p.cp_scaleMethod = RESAMPLE_LINEAR;
        p.cp_rotateMethod = method;
        // Tenths of a degree: the same 30 degrees from which the corners were computed.
        p.cp_angle = 300;
        p.cp_kernel = table.data();
        Out o(PvRect{ 0, 0, 39, 39 });
        ASSERT_EQ(0, RunTransform(p, o, c, w, h));
        int inside = 0, faded = 0;
        for (i32 y = 0; y < 40; y++)
            for (i32 x = 0; x < 40; x++) {
                // Source position of the pixel.
                const double dx = x - 10, dy = y - 2, sx = dx * cs + dy * sn, sy = -dx * sn + dy * cs;
                const u8 *q = o.At(x, y);
                // Three zones: at least 1.5 pixels inside the outer pixel centres the colour must
                // hold, more than 2.5 outside alpha must be 0, and the band between is not judged
                // pixel by pixel, only counted when partly transparent.
                if (sx >= 1.5 && sx <= w - 2.5 && sy >= 1.5 && sy <= h - 2.5) {
                    inside++;
                    ASSERT_NEAR(40, q[0], 2) << x << "," << y;
                    ASSERT_NEAR(160, q[2], 2) << x << "," << y;
                    ASSERT_NEAR(255, q[3], 2) << x << "," << y;
                } else if (sx < -2.5 || sx > w + 1.5 || sy < -2.5 || sy > h + 1.5) {
                    ASSERT_EQ(0, q[3]) << x << "," << y;
                } else if (q[3] > 0 && q[3] < 250) {
                    faded++;
                }
            }
        // The inner zone measures 16 by 8 source pixels and rotation keeps its area, so about 128
        // pixels are expected and more than 115 required. Without this count the test could pass
        // with no pixel checked.
        EXPECT_GT(inside, (w - 4) * (h - 4) * 9 / 10);
        // Nearest takes single source pixels and does not blend, so no fade is demanded of it.
        if (method != RESAMPLE_NEAREST) {
            EXPECT_GT(faded, 10);
        }
    }
}

TEST_F(Transform, LongRowsEscapeAndDegeneratePlacements)
{
    // A 4-pixel row enlarged past 32768 pixels keeps its positions: the far
    // end shows the last source column.
    Source s(4, 2);
    const PvPoint c[4] = { { 0, 0 }, { 0, 3 }, { 39000, 13 }, { 39000, 10 } };
    ComposeParams p = Params(s, RESAMPLE_NEAREST, 10, false);
    // A small window at the far end of the row, since a buffer for the full 39000 columns is not
    // needed to see whether positions hold up there.
    Out o(PvRect{ 38980, 8, 38995, 14 });
    ASSERT_EQ(0, RunTransform(p, o, c, 4, 2));
    Row scratch;
    const u8 *last = s.Pixel(3, 0, scratch);
    int hits = 0;
    for (i32 y = 8; y <= 14; y++)
        for (i32 x = 38980; x <= 38995; x++)
            if (o.At(x, y)[3]) {
                hits++;
                // The first byte is x * 16 + y, so its high four bits are the source column: 0x30
                // for column 3. The mask leaves out the row, which may be 0 or 1.
                EXPECT_EQ(last[0] & 0xF0, o.At(x, y)[0] & 0xF0) << x << "," << y;
            }
    EXPECT_GT(hits, 0);
    // Escape after two polls: -1.
    Source tall(4, 8);
    ComposeParams q = Params(tall, RESAMPLE_LINEAR, 0, true);
    const PvPoint big[4] = { { 0, 0 }, { 0, 40 }, { 40, 40 }, { 40, 0 } };
    Out o2(PvRect{ 0, 0, 40, 40 });
    EngineEscAfter(2);
    // Must not be a fatal assertion: the next line has to run even on failure, because the escape
    // countdown is shared engine state and would otherwise stop later transforms.
    EXPECT_EQ(-1, RunTransform(q, o2, big, 4, 8));
    EngineEscAfter(-1);
    // A first row that maps to one point produces nothing.
    const PvPoint point[4] = { { 5, 5 }, { 5, 9 }, { 5, 9 }, { 5, 5 } };
    ComposeParams r = Params(s, RESAMPLE_LINEAR, 450, false);
    Out o3(PvRect{ 0, 0, 10, 10 });
    // The top corners coincide at (5, 5), so the row has no length to step along. The call still
    // succeeds, and the buffer must be cleared from 0xEE.
    ASSERT_EQ(0, RunTransform(r, o3, point, 4, 2));
    for (i32 y = 0; y <= 10; y++)
        for (i32 x = 0; x <= 10; x++) EXPECT_EQ(0, o3.At(x, y)[3]);
}

TEST_F(Transform, GeneralWalkMatchesTheExactInverseMap)
{
    // A smooth 64 x 48 picture turned by several angles: each destination
    // pixel whose sampler lies inside the source must be what the exact
    // inverse map through the corners gives with the same sampler in
    // double precision (the corners the images of the first and last pixel
    // centres). A walk that places the picture half a pixel off, or
    // steps its positions with drift, has a mean error of 4 or more here.
    const i32 w = 64, h = 48;
    vitest::TestImage img((u32)w, (u32)h, 4);
    // A copy of the picture kept beside the store, so the reference samplers do not depend on the
    // code under test. The waves stay within 128 plus or minus 110, which fits a byte without
    // wrapping.
    std::vector<Row> px((size_t)h, Row((size_t)w * 4));
    for (i32 y = 0; y < h; y++) {
        for (i32 x = 0; x < w; x++)
            for (int c = 0; c < 4; c++)
                px[y][x * 4 + c] = c == 3 ? 255
                                          : (u8)std::lround(128 + 60 * std::sin(0.21 * x + 0.13 * y + c) +
                                                            50 * std::cos(0.17 * y - 0.09 * x - 2 * c));
        ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, px[y].data(), 0, (u32)w - 1, (u32)y, VIPUT_NODISPLAY));
    }
    // Coordinates are clamped so the edge pixel repeats. For the pixels compared below even the
    // cubic taps stay inside the source.
    auto tap = [&](i32 x, i32 y, int c) -> double {
        return px[std::clamp(y, 0, h - 1)][std::clamp(x, 0, w - 1) * 4 + c];
    };
    // The cubic kernel with parameter 0.75, the value passed to BuildBicubicTable; the two must
    // agree. It is 1 at distance 0 and 0 at distances 1 and 2, so a position on a pixel returns
    // that pixel.
    auto cubic = [](double t) {
        t = std::fabs(t);
        return t < 1 ? t * t * (1.25 * t - 2.25) + 1 : t < 2 ? -0.75 * (t * t * t - 5 * t * t + 8 * t - 4) : 0;
    };
    // The reference value in double precision, left unrounded, so the measured error includes the
    // rounding of the tested code.
    auto sample = [&](int method, double sx, double sy, int c) {
        if (method == RESAMPLE_NEAREST) return tap((i32)std::floor(sx + 0.5), (i32)std::floor(sy + 0.5), c);
        const i32 X = (i32)std::floor(sx), Y = (i32)std::floor(sy);
        const double fx = sx - X, fy = sy - Y;
        if (method == RESAMPLE_LINEAR)
            return (tap(X, Y, c) * (1 - fx) + tap(X + 1, Y, c) * fx) * (1 - fy) +
                   (tap(X, Y + 1, c) * (1 - fx) + tap(X + 1, Y + 1, c) * fx) * fy;
        double sum = 0;
        for (int j = -1; j <= 2; j++)
            for (int i = -1; i <= 2; i++) sum += tap(X + i, Y + j, c) * cubic(i - fx) * cubic(j - fy);
        // The negative outer weights can overshoot at steep edges, and the tested kernels clamp as
        // well.
        return std::clamp(sum, 0.0, 255.0);
    };
    std::vector<u16> table(BICUBIC_TABLE_SIZE);
    BuildBicubicTable(table.data(), 0.75, 256, 256);
    // The interpolating samplers are off by their final rounding only;
    // nearest may take the other neighbour where a position falls on half
    // a pixel, so only its mean is pinned.
    struct Case { int method; double mean, worst; } cases[] = {
        { RESAMPLE_NEAREST, 0.05, 255 }, { RESAMPLE_LINEAR, 0.35, 1.5 }, { RESAMPLE_CUBIC, 0.4, 2 },
    };
    for (double deg : { 30.0, 100.0, 200.0 }) {
        // The picture's outer edges turned about its centre; a sub-pixel
        // shift is chosen so that the placed rows are as long and as many
        // as the source's, and the scale stage copies them.
        const double a = deg * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
        PvPoint c[4] = {};
        bool found = false;
        // Tries 64 shifts in eighths of a pixel, x fastest: k = 19 shifts by 3/8 across and 2/8
        // down. Each shift rounds the corners differently.
        for (int k = 0; k < 64 && !found; k++) {
            auto place = [&](double x, double y) {
                x -= w / 2.0;
                y -= h / 2.0;
                return PvPoint{ (i32)std::lround(50 + (k % 8) / 8.0 + x * cs - y * sn),
                                (i32)std::lround(50 + (k / 8) / 8.0 + x * sn + y * cs) };
            };
            c[0] = place(0, 0); c[1] = place(0, h); c[2] = place(w, h); c[3] = place(w, 0);
            const double dl = VecLength(c[3].x - c[0].x, c[3].y - c[0].y);
            const double el = VecLength(c[1].x - c[0].x, c[1].y - c[0].y);
            const double A = std::atan2(std::abs(c[3].y - c[0].y), std::abs(c[3].x - c[0].x));
            const double B = std::atan2(std::abs(c[1].x - c[0].x), std::abs(c[1].y - c[0].y));
            // Rounding the corners can make the placement slightly skewed. Multiplying the side
            // length by the cosine of the skew gives the distance between first and last row,
            // which must round to 48 as the row length must to 64.
            found = (i32)(dl + 0.5) == w && (i32)(el * std::cos(std::fabs(A - B)) + 0.5) == h;
        }
        ASSERT_TRUE(found) << deg;
        const double dx = c[3].x - c[0].x, dy = c[3].y - c[0].y, ex = c[1].x - c[0].x, ey = c[1].y - c[0].y;
        // The signed area spanned by the row and column vectors, used as the divisor of the
        // inverse map. The accepted placement is close to 64 by 48, so it is far from zero.
        const double det = dx * ey - dy * ex;
        for (const Case &tc : cases) {
            SCOPED_TRACE(testing::Message() << deg << " degrees, method " << tc.method);
            ComposeParams p = {};
            p.cp_bytesPerPixel = 4;
            p.cp_sourceKind = COMPOSE_SOURCE_WINDOW;
            p.cp_sourceWindow = (PvHandle)&img.vi;
            p.cp_sourceWidth = w;
            p.cp_sourceHeight = h;
            p.cp_regionX1 = w - 1;
            p.cp_maskMode = COMPOSE_MASK_ALPHA;
            p.cp_scaleX = p.cp_scaleY = 1.0;
            p.cp_scaleMethod = RESAMPLE_LINEAR;
            p.cp_rotateMethod = tc.method;
            p.cp_angle = (i32)(deg * 10);
            p.cp_kernel = table.data();
            Out o(BoundsOfFourPoints(c));
            ASSERT_EQ(0, RunTransform(p, o, c, w, h));
            double sum = 0, worst = 0;
            int n = 0;
            for (i32 y = o.clip.top; y <= o.clip.bottom; y++)
                for (i32 x = o.clip.left; x <= o.clip.right; x++) {
                    // Solves (x, y) - c[0] = u * (dx, dy) + v * (ex, ey) by Cramer's rule. u and v
                    // run from 0 to 1 between the corners and are then scaled to pixel centres: u
                    // = 0.5 gives sx = 31.5.
                    const double u = ((x - c[0].x) * ey - (y - c[0].y) * ex) / det;
                    const double v = (dx * (y - c[0].y) - dy * (x - c[0].x)) / det;
                    const double sx = u * (w - 1), sy = v * (h - 1);
                    // Leaves out positions outside the source or within two pixels of its edge,
                    // where the border fade and missing neighbours would enter the error.
                    if (sx < 2 || sy < 2 || sx > w - 3 || sy > h - 3) continue;
                    for (int k = 0; k < 3; k++) {
                        const double e = std::fabs(sample(tc.method, sx, sy, k) - o.At(x, y)[k]);
                        sum += e;
                        worst = std::max(worst, e);
                        n++;
                    }
                }
            // The accepted area is 59 by 43 source pixels with three colour channels each; nine
            // tenths of that must have been compared, so the mean cannot rest on a few pixels.
            ASSERT_GT(n, 3 * (w - 5) * (h - 5) * 9 / 10);
            EXPECT_LT(sum / n, tc.mean);
            EXPECT_LE(worst, tc.worst);
        }
    }
}
