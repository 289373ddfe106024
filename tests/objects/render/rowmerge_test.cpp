// objects/render/rowmerge_test.cpp - the row merge engine against its formulas written
// out here, and MergeRow on image rows (mask mode, HLS, noise, opacity).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "imagestore/vitest_util.h"
#include "objects/render/resample.h"
#include "objects/render/rowmerge.h"
#include "rastertools/blend.h"
#include "rastertools/colorrec.h"
#include "rastertools/pixrow.h"
#include "objects/render/rowmergevec.h"

namespace {

// Pixels lie packed with the colour bytes first and alpha last. In 4-byte pixels the order is
// blue, green, red, alpha, which is why the HLS tests below pass byte 2 as red.
typedef std::vector<u8> Row;

// Combines one target byte d with one source byte s, before any alpha is applied. Normal has no
// case here because Expect settles it before calling.
int R(int mode, int d, int s)
{
    switch (mode) {
    case MERGE_MODE_ADD:        return std::min(d + s, 255);
    case MERGE_MODE_DARKER:     return std::min(d, s);
    case MERGE_MODE_DIFFERENCE: return std::abs(s - d);
    // Adding 255 before the shift makes the ends exact, since (255 * x + 255) >> 8 is x for every
    // byte x. So s = 0 leaves d and s = 255 gives 255; in between, d = 100 and s = 128 give 100 +
    // 78 = 178.
    case MERGE_MODE_DOUBLE:     return d + (((255 - d) * s + 255) >> 8);
    case MERGE_MODE_LIGHTER:    return std::max(d, s);
    // The share taken away is rounded up: d = 100 and s = 128 give 100 - 50 = 50. At s = 255
    // nothing is taken and d stays; at s = 0 all of d is taken.
    case MERGE_MODE_MULTIPLY:   return d - (((255 - s) * d + 255) >> 8);
    case MERGE_MODE_SUB_SOURCE: return std::max(d - s, 0);
    case MERGE_MODE_SUB_TARGET: return std::max(s - d, 0);
    }
    return -1;
}

// Joins target alpha t and source alpha a by multiplying what each lets through: t = 128 and a =
// 128 give 255 - ((127 * 127 + 128) >> 8) = 255 - 63 = 192.
int ScreenAlpha(int t, int a)
{
    // A transparent target must take the source alpha exactly. The rounded formula would be off by
    // one for some values: t = 0 and a = 77 would give 255 - 177 = 78.
    if (t == 0) return a;
    if (t == 255) return 255;
    return 255 - (((255 - t) * (255 - a) + 128) >> 8);
}

// The expected colour byte of one merge.
int Expect(int mode, bool straight, bool cmyk, int d, int s, int a)
{
    if (mode == MERGE_MODE_NORMAL) {
        // The copy has to be exact. The premultiplied formula would still add (d + 128) >> 8,
        // which is 1 for any d from 128 up.
        if (a == 255) return s;
        // With d = 100, s = 200 and a = 128, the straight form gives (12700 + 25600 + 255) >> 8 =
        // 150. The premultiplied form adds s unscaled, 50 + 200 = 250, and is clamped because a
        // colour byte larger than its alpha could pass 255.
        return straight ? (d * (255 - a) + s * a + 255) >> 8 : std::min(255, ((d * (256 - a) + 128) >> 8) + s);
    }
    // CMYK bytes are complemented on the way in and the result on the way out, so the mode works
    // on the inverted values. ADD of d = 100 and s = 50 sums 155 + 205, stops at 255 and comes
    // back as 0.
    const int r = cmyk ? 255 - R(mode, 255 - d, 255 - s) : R(mode, d, s);
    // Unlike Normal, the other modes have no shortcut at a = 255, so in the premultiplied form a
    // target byte of 128 or more still adds 1 to r there.
    return straight ? ((255 - a) * d + a * r + 255) >> 8 : std::min(255, (((256 - a) * d + 128) >> 8) + r);
}

}  // namespace

// Runs the picked merger over the whole row at once, then checks every byte against the scalar
// formulas, using a copy of the target taken before the call because the merge works in place.
TEST(RowMerge, EveryMergerOverAllValuePairs)
{
    // Each (d, s) pair is one pixel of a row; the source alpha, target
    // alpha, mode, form, pixel size and keep mask vary per run. The values
    // step by 5 (so 255 is among them) plus the ones next to the ends and
    // the middle.
    const int alphas[] = { 0, 1, 77, 128, 254, 255 };
    // These four are not multiples of 5, so with the 52 stepped values there are 56 distinct ones
    // and 56 * 56 = 3136 pixels in a row.
    std::vector<int> values = { 1, 127, 128, 254 };
    for (int v = 0; v <= 255; v += 5) values.push_back(v);
    const i32 nv = (i32)values.size();
    const int modes[] = { MERGE_MODE_NORMAL, MERGE_MODE_ADD, MERGE_MODE_DARKER, MERGE_MODE_DIFFERENCE,
                          MERGE_MODE_DOUBLE, MERGE_MODE_LIGHTER, MERGE_MODE_MULTIPLY, MERGE_MODE_SUB_SOURCE,
                          MERGE_MODE_SUB_TARGET };
    const i32 n = nv * nv;
    for (int bpp : { 4, 5 })
        for (int straight = 0; straight < 2; straight++)
            for (int mode : modes)
                for (u32 keep : { 0u, 0x5u, 1u << (bpp - 1) }) {
                    const u32 flags = MergeModeToFlags(mode, straight ? (u32)BLEND_STRAIGHT : 0u);
                    MergeRowFn fn = MergeRowPick(flags);
                    for (int a : alphas) {
                        // None of the six source alphas gives a target alpha of 0 or 255 here (77
                        // gives 542 % 256 = 30). Those two ends are left to the random rows of the
                        // next test.
                        const int t = (a * 7 + 3) % 256;   // target alpha
                        Row src((size_t)n * bpp), dst((size_t)n * bpp);
                        for (i32 i = 0; i < n; i++) {
                            for (int j = 0; j < bpp - 1; j++) {
                                // The source index runs fastest and the target index steps once
                                // every nv pixels, so each colour byte meets every pair. The
                                // offsets by j give the bytes of one pixel different values, so
                                // that mixed-up channels show.
                                src[(size_t)i * bpp + j] = (u8)values[(i % nv + j * 7) % nv];
                                dst[(size_t)i * bpp + j] = (u8)values[(i / nv + j * 3) % nv];
                            }
                            src[(size_t)i * bpp + bpp - 1] = (u8)a;
                            dst[(size_t)i * bpp + bpp - 1] = (u8)t;
                        }
                        const Row before = dst;
                        fn(src.data(), dst.data(), n, bpp, keep, flags);
                        const bool cmykMode = bpp == 5 && mode != MERGE_MODE_NORMAL;
                        for (i32 i = 0; i < n; i++) {
                            const u8 *s = &src[(size_t)i * bpp], *d0 = &before[(size_t)i * bpp], *d = &dst[(size_t)i * bpp];
                            for (int j = 0; j < bpp; j++) {
                                int want;
                                const bool alpha = j == bpp - 1;
                                // Mask bits run against the byte order: in a 4-byte pixel bit 2
                                // guards byte 0, bit 0 guards byte 2 and bit 3 guards the alpha.
                                // In a 5-byte pixel 0x5 therefore keeps bytes 1 and 3.
                                const bool kept = (keep >> (alpha ? bpp - 1 : bpp - 2 - j)) & 1;
                                // A transparent source changes nothing, not even in the
                                // premultiplied form, where its colours would otherwise be added.
                                // In 5-byte pixels the fourth colour byte is merged by Normal
                                // alone; the other modes leave the target's.
                                if (a == 0 || kept || (cmykMode && j == 3)) want = d0[j];
                                else if (alpha) want = ScreenAlpha(d0[j], a);
                                else want = Expect(mode, straight, cmykMode, d0[j], s[j], a);
                                if (d[j] != want) {
                                    ADD_FAILURE() << "bpp " << bpp << " straight " << straight << " mode " << mode
                                                  << " keep " << keep << " a " << a << " d " << (int)d0[j] << " s "
                                                  << (int)s[j] << " byte " << j << ": " << (int)d[j] << " != " << want;
                                    // ADD_FAILURE does not stop the test, so this return limits a
                                    // wrong formula to one report instead of thousands.
                                    return;
                                }
                            }
                        }
                    }
                }
}

TEST(RowMerge, VectorGroupsMatchTheFormulasOnRandomRows)
{
    // The 4-byte mergers work in groups of four or eight pixels with the
    // rest pixel by pixel: rows of every length up to 41 pixels, with
    // source and target alphas of 0 and 255 mixed among others pixel by
    // pixel (transparent groups, opaque runs, transparent targets), on the
    // widest registers the processor has and on 128-bit ones.
    const int modes[] = { MERGE_MODE_NORMAL, MERGE_MODE_ADD, MERGE_MODE_DARKER, MERGE_MODE_DIFFERENCE,
                          MERGE_MODE_DOUBLE, MERGE_MODE_LIGHTER, MERGE_MODE_MULTIPLY, MERGE_MODE_SUB_SOURCE,
                          MERGE_MODE_SUB_TARGET };
    u32 seed = 12345;
    // A fixed seed and wrapping 32-bit arithmetic give the same rows on every run, so a reported
    // failure can be repeated. The byte is taken from bits 16 to 23.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (int)(seed >> 16) & 255; };
    auto alpha = [&] {
        const int pick = next() & 7;
        // A quarter of the alphas are 0, a quarter 255 and the rest are drawn from the whole byte
        // range.
        return pick < 2 ? 0 : pick < 4 ? 255 : next();
    };
    for (bool narrow : { false, true }) {
        // This setting outlives the test, so every way out below has to put it back to false.
        MergeWideForbid(narrow);
        for (int straight = 0; straight < 2; straight++)
            for (int mode : modes) {
                const u32 flags = MergeModeToFlags(mode, straight ? (u32)BLEND_STRAIGHT : 0u);
                MergeRowFn fn = MergeRowPick(flags);
                // 41 is five groups of eight plus one pixel, so every possible remainder occurs,
                // both alone and after full groups.
                for (i32 n = 1; n <= 41; n++)
                    for (int rep = 0; rep < 4; rep++) {
                        Row src((size_t)n * 4), dst((size_t)n * 4);
                        // Runs of four transparent sources now and then.
                        const bool clearRun = rep == 3;
                        for (i32 i = 0; i < n; i++) {
                            // The test on bit 2 clears pixels 4 to 7, 12 to 15 and so on: a whole
                            // group of four, but only half a group of eight.
                            const int a = clearRun && (i & 4) ? 0 : alpha();
                            for (int j = 0; j < 3; j++) {
                                // Premultiplied colours are scaled to stay at or below their
                                // alpha. Under an alpha of 0 they stay random in both forms, to
                                // show that they have no effect.
                                src[(size_t)i * 4 + j] = (u8)(straight || a == 0 ? next() : next() * a / 255);
                                dst[(size_t)i * 4 + j] = (u8)next();
                            }
                            src[(size_t)i * 4 + 3] = (u8)a;
                            dst[(size_t)i * 4 + 3] = (u8)alpha();
                        }
                        const Row before = dst;
                        fn(src.data(), dst.data(), n, 4, 0, flags);
                        for (i32 i = 0; i < n * 4; i++) {
                            // i | 3 is the alpha byte of the pixel that holds byte i: byte 5 is
                            // colour byte 1 of the second pixel, whose alpha is byte 7.
                            const int a = src[(size_t)(i | 3)], j = i & 3;
                            const int want = a == 0   ? before[i]
                                             : j == 3 ? ScreenAlpha(before[i], a)
                                                      : Expect(mode, straight, false, before[i], src[i], a);
                            if (dst[i] != want) {
                                // FAIL returns from the test at once, so the wide registers must
                                // be allowed again before it.
                                MergeWideForbid(false);
                                FAIL() << "narrow " << narrow << " straight " << straight << " mode " << mode
                                       << " n " << n << " byte " << i << " a " << a << " d " << (int)before[i]
                                       << " s " << (int)src[i] << ": " << (int)dst[i] << " != " << want;
                            }
                        }
                    }
            }
    }
    MergeWideForbid(false);
}

TEST(RowMerge, AlphaMergeOpacityAndTargetMask)
{
    // MergeRowAlpha: straight, premultiplied, keep alpha.
    struct Case { u32 flags; Row src, dst, want; } cases[] = {
        { MERGE_ALPHA_STRAIGHT, { 200, 100, 0, 128 }, { 0, 100, 255, 0 }, { 100, 100, 127, 128 } },
        { 0, { 100, 50, 0, 128 }, { 0, 100, 255, 255 }, { 100, 100, 128, 255 } },
        { MERGE_ALPHA_KEEP, { 9, 8, 7, 255 }, { 1, 2, 3, 40 }, { 9, 8, 7, 40 } },
        { 0, { 9, 8, 7, 0 }, { 1, 2, 3, 40 }, { 1, 2, 3, 40 } },
    };
    for (const Case &c : cases) {
        Row d = c.dst;
        MergeRowAlpha(c.src.data(), d.data(), 1, 4, c.flags);
        EXPECT_EQ(c.want, d) << c.flags;
    }
    // Opacity: 0 gives the unmerged row, 255 the row, 128 about half.
    const Row merged = { 255, 0, 100, 200 }, unmerged = { 0, 255, 100, 0 };
    for (u32 o : { 0u, 128u, 255u }) {
        Row r = merged;
        BlendRowsOpacity(r.data(), unmerged.data(), o, 1, 4);
        for (int j = 0; j < 4; j++) EXPECT_EQ((merged[j] * o + unmerged[j] * (255 - o) + 255) >> 8, r[j]);
    }
    // The target's alpha as a mask: premultiplied scales every byte,
    // straight only the alpha; inverted for the outside sense.
    Row s = { 200, 100, 50, 255 }, t = { 0, 0, 0, 128 };
    // The mask value is 128, so 50 becomes (50 * 128 + 255) >> 8 = 25 and 255 becomes 128.
    MaskRowByTargetAlpha(s.data(), t.data(), 1, 4, 0);
    EXPECT_EQ((Row{ 100, 50, 25, 128 }), s);
    s = { 200, 100, 50, 255 };
    MaskRowByTargetAlpha(s.data(), t.data(), 1, 4, MASK_BY_ALPHA_STRAIGHT);
    EXPECT_EQ((Row{ 200, 100, 50, 128 }), s);
    t[3] = 255;
    MaskRowByTargetAlpha(s.data(), t.data(), 1, 4, MASK_BY_ALPHA_INVERT);
    // Inverting 255 gives a mask of 0. Only the alpha is checked, since an alpha of 0 already
    // makes the mergers skip the pixel whatever its colours are.
    EXPECT_EQ(0, s[3]);
    // MergeRowByMode: the mode of (unmerged, new); Normal changes nothing.
    Row nw = { 10, 200, 30, 77 }, old = { 100, 100, 100, 9 };
    MergeRowByMode(nw.data(), old.data(), 1, 4, MERGE_MODE_NORMAL);
    EXPECT_EQ((Row{ 10, 200, 30, 77 }), nw);
    // The old row is the target side of the formula: 100 - 10 = 90, 100 - 200 stops at 0, 100 - 30
    // = 70. The alpha stays the new row's 77.
    MergeRowByMode(nw.data(), old.data(), 1, 4, MERGE_MODE_SUB_SOURCE);
    EXPECT_EQ((Row{ 90, 0, 70, 77 }), nw);
    // Same model and depth: untouched.
    Row keep4 = { 1, 2, 3, 4 };
    EXPECT_EQ(4, ConvertRowColorModel(keep4.data(), 1, 4, 4, ROW_MODEL_RGB, ROW_MODEL_RGB));
    EXPECT_EQ((Row{ 1, 2, 3, 4 }), keep4);
}

// ==== into image rows =========================================================

class RowMergeImage : public vitest::StoreTest {};

namespace {

// Reads a full row; the right bound is inclusive. The check is an EXPECT because gtest's fatal
// ASSERT works only in functions returning void, so after a failed read the caller still gets a
// row of the right size.
Row ReadRow(VirtualImage *vi, u32 y)
{
    Row r((size_t)vi->vi_width * vi->vi_bytesPerPixel);
    EXPECT_EQ(0, VIRecordGetRow(vi, r.data(), 0, vi->vi_width - 1, y, 0));
    return r;
}

// r must hold the image's full width, because the write runs to the last column.
void WriteRow(VirtualImage *vi, u32 y, const Row &r)
{
    EXPECT_EQ(0, VIRecordPutRow(vi, nullptr, r.data(), 0, vi->vi_width - 1, y, VIPUT_NODISPLAY));
}

}  // namespace

TEST_F(RowMergeImage, MaskModeHlsOpacityAndNoise)
{
    const u32 w = 4;
    vitest::TestImage img(w, 2, 4);
    PvHandle win = (PvHandle)&img.vi;
    // The target alphas 0, 128, 255 and 255 double as the mask in the masked cases: inside, the
    // first pixel is shut out, the second half open and the last two fully open.
    const Row target = { 10, 20, 30, 0, 200, 100, 50, 128, 0, 0, 255, 255, 128, 128, 128, 255 };
    const Row src = { 100, 0, 0, 128, 50, 60, 70, 255, 0, 255, 0, 255, 200, 200, 200, 255 };
    struct Case {
        const char *name;
        u32 maskMode, sense, colorModel, channelMask, opacity, flags;
    } cases[] = {
        { "plain straight", IMAGE_MASK_OFF, 0, COLOR_MODEL_RGB, 0, 255, BLEND_STRAIGHT },
        { "opacity 0", IMAGE_MASK_OFF, 0, COLOR_MODEL_RGB, 0, 0, BLEND_STRAIGHT },
        { "opacity 100", IMAGE_MASK_OFF, 0, COLOR_MODEL_RGB, 0, 100, MergeModeToFlags(MERGE_MODE_ADD, 1) },
        { "keep green", IMAGE_MASK_OFF, 0, COLOR_MODEL_RGB, ROW_PROTECT_GREEN, 255, 0 },
        { "masked inside", IMAGE_MASK_EDIT_AREAS, IMAGE_MASK_INSIDE, COLOR_MODEL_RGB, 0, 255, BLEND_STRAIGHT },
        { "masked outside", IMAGE_MASK_BUILD, IMAGE_MASK_OUTSIDE, COLOR_MODEL_RGB, 0, 255, 0 },
        { "hls keeps hue", IMAGE_MASK_OFF, 0, COLOR_MODEL_HLS, ROW_PROTECT_HUE, 255, BLEND_STRAIGHT },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same target, as the merge before it has changed the row.
        WriteRow(&img.vi, 1, target);
        img.vi.vi_maskView[0] = c.maskMode;
        img.vi.vi_maskView[1] = c.sense;
        img.vi.vi_colorModel = c.colorModel;
        img.vi.vi_channelMask = c.channelMask;
        ASSERT_EQ(0, MergeRow(win, src.data(), 0, (i32)w - 1, 1, 0, VIPUT_NODISPLAY, c.opacity, c.flags));
        // The same steps written out.
        Row s = src, d = target;
        const bool masked = c.maskMode != IMAGE_MASK_OFF;
        u32 keep = c.channelMask;
        // In HLS the low three bits name hue, lightness and saturation, not colour bytes.
        // RowMergeHls applies them, so they must not reach the RGB merger as well.
        if (c.colorModel == COLOR_MODEL_HLS) keep &= ~7u;
        if (masked) {
            // Bit 3 guards the alpha byte. The target's alpha is the mask here, so merging through
            // it must not alter it.
            keep |= 8;
            for (u32 x = 0; x < w; x++) {
                u32 m = d[x * 4 + 3];
                if (c.sense == IMAGE_MASK_OUTSIDE) m = 255 - m;
                if (m == 255) continue;
                // Straight pixels need only their alpha scaled: the second pixel inside has m =
                // 128, so 255 becomes 128. Premultiplied ones have all four bytes scaled to stay
                // consistent.
                if (c.flags & BLEND_STRAIGHT) s[x * 4 + 3] = m ? (u8)((s[x * 4 + 3] * m + 255) >> 8) : 0;
                else if (m == 0) s[x * 4 + 3] = 0;
                else for (int j = 0; j < 4; j++) s[x * 4 + j] = (u8)((s[x * 4 + j] * m + 255) >> 8);
            }
        }
        if (c.colorModel == COLOR_MODEL_HLS) {
            RowRgbToHls(s.data(), (i32)w);
            // Works out the protected parts from the target and leaves RGB in s, so the ordinary
            // merger can follow.
            RowMergeHls(s.data(), d.data(), (i32)w, c.channelMask);
        }
        Row merged = d;
        MergeRowPick(c.flags)(s.data(), merged.data(), (i32)w, 4, keep, c.flags);
        // Opacity mixes the finished merge with the untouched target, alpha included, so it has to
        // come after the merge. At 0 it gives back the target exactly.
        if (c.opacity < 255)
            for (size_t i = 0; i < merged.size(); i++)
                merged[i] = (u8)((merged[i] * c.opacity + d[i] * (255 - c.opacity) + 255) >> 8);
        EXPECT_EQ(merged, ReadRow(&img.vi, 1));
        if (masked) {
            for (u32 x = 0; x < w; x++) EXPECT_EQ(target[x * 4 + 3], ReadRow(&img.vi, 1)[x * 4 + 3]);
        }
        if (c.opacity == 0) {
            EXPECT_EQ(target, ReadRow(&img.vi, 1));
        }
    }
    // The last case leaves HLS and a protected hue set, which would disturb the checks that
    // follow.
    img.vi.vi_maskView[0] = IMAGE_MASK_OFF;
    img.vi.vi_colorModel = COLOR_MODEL_RGB;
    img.vi.vi_channelMask = 0;
    // Noise changes colours, never the alpha or the other row.
    WriteRow(&img.vi, 1, target);
    const Row row0 = ReadRow(&img.vi, 0);
    img.vi.vi_noise[0] = img.vi.vi_noise[1] = img.vi.vi_noise[2] = 40;
    const Row opaque = { 100, 100, 100, 255, 100, 100, 100, 255, 100, 100, 100, 255, 100, 100, 100, 255 };
    ASSERT_EQ(0, MergeRow(win, opaque.data(), 0, (i32)w - 1, 1, 0, VIPUT_NODISPLAY, 255, BLEND_STRAIGHT));
    const Row got = ReadRow(&img.vi, 1);
    // Without noise, fully opaque straight pixels would simply replace the target, so any
    // difference from the source row comes from the noise.
    EXPECT_NE(opaque, got);
    for (u32 x = 0; x < w; x++) EXPECT_EQ(255, got[x * 4 + 3]);
    EXPECT_EQ(row0, ReadRow(&img.vi, 0));
    img.vi.vi_noise[0] = img.vi.vi_noise[1] = img.vi.vi_noise[2] = 0;
    // An image with a mask plane ends at its reader: nothing is written.
    WriteRow(&img.vi, 1, target);
    int plane = 0;
    img.vi.vi_maskPlane = &plane;
    EXPECT_NE(0, MergeRow(win, opaque.data(), 0, (i32)w - 1, 1, 0, VIPUT_NODISPLAY, 255, BLEND_STRAIGHT));
    // The pointer is cleared before the row is read back, since reading would be refused too, and
    // before the local it points to goes away.
    img.vi.vi_maskPlane = nullptr;
    EXPECT_EQ(target, ReadRow(&img.vi, 1));
}

// Each case fills got[0] through MergeRow and got[1] through MergeRowRun and compares whole image
// rows, margins included.
TEST_F(RowMergeImage, ARunMergesAsItsSourceRowWould)
{
    // MergeRowRun against MergeRow of the source with the run laid in: on
    // a resident row (targets of every alpha, 0 among them), with a keep
    // mask and in HLS (both through the copy), and on a row never stored.
    const u32 w = 23;
    struct Case { const char *name; u32 colorModel, channelMask; bool blank; u8 alpha; } cases[] = {
        { "resident", COLOR_MODEL_RGB, 0, false, 60 },  { "opaque", COLOR_MODEL_RGB, 0, false, 255 },
        { "clear", COLOR_MODEL_RGB, 0, false, 0 },      { "keep green", COLOR_MODEL_RGB, ROW_PROTECT_GREEN, false, 200 },
        { "hls", COLOR_MODEL_HLS, 0, false, 140 },      { "never stored", COLOR_MODEL_RGB, 0, true, 90 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Row target(w * 4), src(w * 4);
        for (u32 i = 0; i < w * 4; i++) {
            target[i] = (u8)(i * 37 + 11);
            src[i] = (u8)(i * 53 + 5);
        }
        for (u32 x = 0; x < w; x += 3) target[x * 4 + 3] = 0;
        const u8 run[4] = { 30, 140, 250, c.alpha };
        Row laid = src;
        // The source begins at image column 1, so its pixels 4 to 17 are the columns 5 to 18
        // passed to MergeRowRun. Four source pixels before the run and five after it merge as
        // usual.
        for (u32 x = 4; x <= 17; x++) std::copy(run, run + 4, laid.begin() + x * 4);
        Row got[2];
        for (int k = 0; k < 2; k++) {
            // A new image for each pass keeps the second merge from working on the result of the
            // first. The extra column on each side shows any write outside columns 1 to 23.
            vitest::TestImage img(w + 2, 2, 4);
            img.vi.vi_maskView[0] = IMAGE_MASK_OFF;
            img.vi.vi_colorModel = c.colorModel;
            img.vi.vi_channelMask = c.channelMask;
            Row whole(4 * (w + 2), 9);
            std::copy(target.begin(), target.end(), whole.begin() + 4);
            if (!c.blank) WriteRow(&img.vi, 1, whole);
            PvHandle win = (PvHandle)&img.vi;
            // MergeRowRun takes no opacity or blend flags; the MergeRow it is compared with uses
            // full opacity and straight alpha.
            ASSERT_EQ(0, k ? MergeRowRun(win, src.data(), 1, (i32)w, 1, 0, VIPUT_NODISPLAY, run, 5, 18)
                           : MergeRow(win, laid.data(), 1, (i32)w, 1, 0, VIPUT_NODISPLAY, 255, BLEND_STRAIGHT));
            got[k] = ReadRow(&img.vi, 1);
        }
        EXPECT_EQ(got[0], got[1]);
    }
}

TEST(RowMergeHls, AGreySourceLeavesThePixelsHue)
{
    // HLS model, saturation protected: a grey source paints lightness only;
    // the pixel keeps its hue and saturation instead of turning red.
    const Row blue = { 200, 0, 0, 255 };   // hue 1024
    Row grey = { 90, 90, 90, 255 };
    RowRgbToHls(grey.data(), 1);
    RowMergeHls(grey.data(), blue.data(), 1, ROW_PROTECT_SAT);
    int h, l, s, r, g, b;
    RgbToHls(grey[2], grey[1], grey[0], &h, &l, &s);
    EXPECT_EQ(1024, h);
    // Hue and saturation come from the blue target and lightness 90 from the grey source. The hue
    // is kept although only saturation is protected, because a grey source has none to give.
    HlsToRgb(&r, &g, &b, 1024, 90, 255);
    EXPECT_EQ((Row{ (u8)b, (u8)g, (u8)r, 255 }), grey);
    // A grey target with its hue protected takes the source's hue (it has
    // none to keep), not a red.
    Row green = { 0, 200, 0, 255 };
    const Row greyTarget = { 50, 50, 50, 255 };
    RowRgbToHls(green.data(), 1);
    RowMergeHls(green.data(), greyTarget.data(), 1, ROW_PROTECT_HUE);
    EXPECT_GT(green[1], green[2]);
    EXPECT_GT(green[1], green[0]);
}

TEST_F(RowMergeImage, ComposeDriverRowsAndBlocks)
{
    const u32 w = 6, h = 5;
    vitest::TestImage img(w, h, 4);
    ComposeParams p = {};
    p.cp_bytesPerPixel = 4;
    p.cp_opacity = 255;
    p.cp_blendFlags = BLEND_STRAIGHT;
    // The rectangles include their right and bottom edges: the target covers columns 1 to 4 and
    // rows 1 to 3, smaller than the 6 by 5 source, so the surplus must be clipped.
    const PvRect target = { 1, 1, 4, 3 }, source = { 0, 0, 5, 4 };
    p.cp_engineFlags = MERGE_DRIVE_START | MERGE_DRIVE_FROM_TARGET;
    // This call comes before any row is sent and gets the same p that the sink uses afterwards.
    ASSERT_EQ(0, MergeRowsDriver((PvHandle)&img.vi, &p, &target, &source, nullptr, nullptr));
    // Rows through the sink: row r is all r * 40, opaque; 5 rows sent,
    // the rows past the target's bottom are only stepped.
    MergeRowsBlock pr = {};
    for (int r = 0; r < 5; r++) {
        Row row((size_t)w * 4, (u8)(r * 40));
        for (u32 x = 0; x < w; x++) row[x * 4 + 3] = 255;
        ASSERT_EQ(0, ComposeRowSink(&p, row.data(), (i32)w, &pr));
    }
    EXPECT_EQ(3u, pr.mb_flags);
    for (u32 y = 0; y < h; y++) {
        Row got = ReadRow(&img.vi, y);
        for (u32 x = 0; x < w; x++) {
            const bool in = y >= 1 && y <= 3 && x >= 1 && x <= 4;
            // Source row 0 lands on image row 1, so rows 1 to 3 hold 0, 40 and 80, while 120 and
            // 160 fall below the target. Pixels outside were not written and read as the canvas
            // colour; only the blue byte is compared.
            const u32 want = in ? (y - 1) * 40 : img.vi.vi_canvasColor.cr_blue;
            EXPECT_EQ(want, got[x * 4]) << x << "," << y;
        }
    }
    EXPECT_EQ(0, ComposeCore(&p, nullptr, &target, p.cp_corners));
}
