// objects/render/softness_test.cpp - the streamed erosion and box average against a
// brute-force filter, its edge values, the command's mask modes and
// opacity, and the softening of proxy buffers.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>
#include "imagestore/vitest_util.h"
#include "objects/render/engineos.h"
#include "objects/render/resample.h"
#include "objects/render/rowmerge.h"
#include "objects/render/softness.h"
#include "rastertools/blend.h"
#include "rastertools/filltool.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

namespace {

typedef std::vector<u8> Plane;

// Erosion over (2e+1)^2 then box mean over (2b+1)^2, rows and columns
// beyond the plane repeated.
Plane BruteForce(const Plane &a, int w, int h, int e, int b)
{
    auto at = [&](int x, int y) { return a[(size_t)std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
    // A pixel keeps its own alpha unless one in its window is exactly 0, and then becomes 0. This
    // is no minimum: 128 beside 255 leaves both as they are.
    auto eroded = [&](int x, int y) {
        for (int dy = -e; dy <= e; dy++)
            for (int dx = -e; dx <= e; dx++)
                if (!at(x + dx, y + dy)) return 0;
        return (int)at(x, y);
    };
    // The eroded plane is b pixels larger on every side, and E at (x, y) is the erosion at (x - b,
    // y - b). The box for output pixel x then runs from x to x + 2b without leaving E, so the
    // averaging needs no clamping.
    const int ew = w + 2 * b, eh = h + 2 * b;
    std::vector<int> E((size_t)ew * eh);
    for (int y = 0; y < eh; y++)
        for (int x = 0; x < ew; x++) E[(size_t)y * ew + x] = eroded(x - b, y - b);
    Plane out((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sum = 0;
            for (int dy = 0; dy <= 2 * b; dy++)
                for (int dx = 0; dx <= 2 * b; dx++) sum += E[(size_t)(y + dy) * ew + x + dx];
            // The mean is cut off, not rounded; with b = 5 the divisor is 121.
            out[(size_t)y * w + x] = (u8)(sum / ((2 * b + 1) * (2 * b + 1)));
        }
    return out;
}

struct Image {
    vitest::TestImage img;
    Image(u32 w, u32 h) : img(w, h, 4) { img.vi.vi_maskView[0] = IMAGE_MASK_OFF; }
    // Puts the plane into byte 3 and a pattern into the colours: byte 0 changes with x and byte 1
    // with y, so pixels copied to the wrong place can be told apart. The plane must hold width *
    // height values.
    void Put(const Plane &alpha, u8 colour) {
        const u32 w = img.vi.vi_width;
        for (u32 y = 0; y < img.vi.vi_height; y++) {
            std::vector<u8> r((size_t)w * 4);
            for (u32 x = 0; x < w; x++) {
                r[x * 4] = (u8)(colour + x);
                r[x * 4 + 1] = (u8)(colour + y);
                r[x * 4 + 2] = colour;
                r[x * 4 + 3] = alpha[(size_t)y * w + x];
            }
            EXPECT_EQ(0, VIRecordPutRow(&img.vi, nullptr, r.data(), 0, w - 1, y, VIPUT_NODISPLAY));
        }
    }
    std::vector<u8> Row(u32 y) {
        std::vector<u8> r((size_t)img.vi.vi_width * 4);
        EXPECT_EQ(0, VIRecordGetRow(&img.vi, r.data(), 0, img.vi.vi_width - 1, y, 0));
        return r;
    }
    Plane Alpha() {
        Plane p;
        for (u32 y = 0; y < img.vi.vi_height; y++) {
            std::vector<u8> r = Row(y);
            for (u32 x = 0; x < img.vi.vi_width; x++) p.push_back(r[x * 4 + 3]);
        }
        return p;
    }
};

}  // namespace

class Softness : public vitest::StoreTest {};

TEST_F(Softness, StreamedFilterEqualsBruteForce)
{
    std::mt19937 rng(5);
    for (int run = 0; run < 4; run++) {
        SCOPED_TRACE(run);
        const int w = 30 + run * 7, h = 24 + run * 5;
        Plane a((size_t)w * h);
        // Blobs of opaque alpha with holes, so erosion has work to do.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) a[(size_t)y * w + x] = ((x / 9 + y / 7 + run) % 3) ? (u8)(128 + rng() % 128) : 0;
        // A single zero inside a blob clears the 11 by 11 pixels around it in the erosion.
        for (int k = 0; k < 6; k++) a[rng() % a.size()] = 0;
        Image im((u32)w, (u32)h);
        im.Put(a, 50);
        const PvRect all = { 0, 0, w - 1, h - 1 };
        ASSERT_EQ(0, ApplySoftness((PvHandle)&im.img.vi, &all, SOFT_MASK_WHOLE, SOFTNESS_COMMAND));
        // Erosion and box both reach 5 pixels, and they run one after the other, so a hole can
        // lower the alpha of pixels up to 10 away.
        EXPECT_EQ(BruteForce(a, w, h, 5, 5), im.Alpha());
        // Colours are the original ones (straight copy at full opacity).
        EXPECT_EQ(50 + 3, im.Row(2)[3 * 4]);
    }
}

TEST_F(Softness, EdgeValuesBordersMaskModeAndOpacity)
{
    const int w = 40, h = 16;
    Plane a((size_t)w * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 20; x < w; x++) a[(size_t)y * w + x] = 255;
    Image im(w, h);
    im.Put(a, 10);
    const PvRect all = { 0, 0, w - 1, h - 1 };
    ASSERT_EQ(0, ApplySoftness((PvHandle)&im.img.vi, &all, SOFT_MASK_WHOLE, SOFTNESS_COMMAND));
    const Plane got = im.Alpha();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Erosion moves the first opaque column from 20 to 25, and the box mean reaches 5
            // columns back. Column 20 has d = 1 and sees one opaque column of 11 rows: 255 * 11 =
            // 2805, and 2805 / 121 is cut to 23. Column 29 sees ten: 28050 / 121 gives 231. From
            // column 30 on the box is wholly opaque.
            const int d = x - 19;   // 1 for the first opaque column
            // Borders repeat: the region touches the top, bottom and right
            // edges and stays opaque there.
            const int want = d < 1 ? 0 : d >= 11 ? 255 : 2805 * d / 121;
            ASSERT_EQ(want, got[(size_t)y * w + x]) << x << "," << y;
        }
    EXPECT_EQ(23, got[20]);
    EXPECT_EQ(231, got[29]);

    // Tools edit only the mask: colours stay, the alpha softens.
    Image m(w, h);
    m.Put(a, 10);
    m.img.vi.vi_maskView[0] = IMAGE_MASK_BUILD;
    std::vector<u8> before = m.Row(5);
    // The mode is global, so it goes back to normal right after the call. The alpha must match
    // got, the result of the run with the mask view off.
    SoftMergeMode = MERGE_MODE_ADD;
    ASSERT_EQ(0, ApplySoftness((PvHandle)&m.img.vi, &all, SOFT_MASK_WHOLE, SOFTNESS_COMMAND));
    SoftMergeMode = MERGE_MODE_NORMAL;
    std::vector<u8> after = m.Row(5);
    for (int x = 0; x < w; x++) {
        for (int c = 0; c < 3; c++) ASSERT_EQ(before[x * 4 + c], after[x * 4 + c]);
        ASSERT_EQ(got[(size_t)5 * w + x], after[x * 4 + 3]);
    }

    // Opacity 0 leaves the rectangle; another command only clears status.
    Image z(w, h);
    z.Put(a, 10);
    SoftAreaOpacity = 0;
    ASSERT_EQ(0, ApplySoftness((PvHandle)&z.img.vi, &all, SOFT_MASK_WHOLE, SOFTNESS_COMMAND));
    SoftAreaOpacity = 255;
    EXPECT_EQ(a, z.Alpha());
    ASSERT_EQ(0, ApplySoftness((PvHandle)&z.img.vi, &all, SOFT_MASK_WHOLE, 6396));
    EXPECT_EQ(a, z.Alpha());
    // Escape ends the command with -1; earlier rows stay written.
    EngineEscAfter(3);
    EXPECT_EQ(-1, ApplySoftness((PvHandle)&z.img.vi, &all, SOFT_MASK_WHOLE, SOFTNESS_COMMAND));
    EngineEscAfter(-1);
    EXPECT_EQ(0, z.Alpha()[19]);
}

TEST_F(Softness, ProxyBufferSoftensItsAlphaIntoTheDestination)
{
    const int w = 26, h = 20;
    Plane a((size_t)w * h, 0);
    for (int y = 4; y < 16; y++)
        for (int x = 3; x < 23; x++) a[(size_t)y * w + x] = 255;
    std::vector<u8> proxy((size_t)w * h * 4);
    for (size_t i = 0; i < a.size(); i++) {
        proxy[i * 4] = 7;
        proxy[i * 4 + 1] = 8;
        proxy[i * 4 + 2] = 9;
        proxy[i * 4 + 3] = a[i];
    }
    vitest::TestImage rec(4, 4, 4);
    rec.vi.vi_maskView[0] = IMAGE_MASK_OFF;
    // Both rectangles share one coordinate system and include their ends. The proxy covers 10..35
    // by 20..39 and the destination 0..19 by 0..29, so only the 10 by 10 pixels where they overlap
    // may change. The expected values still come from the whole proxy, including the part outside
    // the destination.
    const PvRect pr = { 10, 20, 10 + w - 1, 20 + h - 1 }, dr = { 0, 0, 19, 29 };
    std::vector<u8> dest((size_t)20 * 30 * 4, 0xEE);
    ASSERT_EQ(0, SoftenProxyBuffer(&rec.vi, proxy.data(), dest.data(), &pr, &dr, 0, 0));
    const Plane want = BruteForce(a, w, h, 5, 5);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 20; x++) {
            const u8 *q = &dest[((size_t)y * 20 + x) * 4];
            const int px = x - 10, py = y - 20;
            if (px >= 0 && px < w && py >= 0 && py < h) {
                ASSERT_EQ(want[(size_t)py * w + px], q[3]) << x << "," << y;
                ASSERT_EQ(7, q[0]);
            } else {
                ASSERT_EQ(0xEE, q[3]) << x << "," << y;
            }
        }
    // The record describes its own image again.
    EXPECT_EQ(4u, rec.vi.vi_width);
    EXPECT_EQ((u32)IMAGE_MASK_OFF, rec.vi.vi_maskView[0]);
}

TEST_F(Softness, TheFillMaskSourceSoftensOnlyTheMarkedPixels)
{
    SettingsBlock settings = {};
    // The thread's settings are pointed at a block on the stack, so the old pointer has to be put
    // back before that block goes out of scope.
    SettingsBlock *saved = ThreadDataGet()->td_settings;
    ThreadDataGet()->td_settings = &settings;
    const int w = 40, h = 30;
    Plane a((size_t)w * h, 255);
    for (int y = 10; y < 20; y++)
        for (int x = 15; x < 25; x++) a[(size_t)y * w + x] = 0;
    Image im(w, h);
    im.Put(a, 10);
    im.img.vi.vi_windowFlags |= VIWIN_ACTIVE;
    PvHandle window = (PvHandle)&im.img.vi;
    ASSERT_EQ(0, FillToolOp(window, FILL_OP_SETUP));
    FillRecord *fr = im.img.vi.vi_fillRecord;
    ASSERT_NE(nullptr, fr);
    // The fill marked columns 0..19 of every row.
    std::vector<u8> bits(fr->fr_mask.rs_rowBytes, 0);
    // One bit a pixel, highest bit first: two full bytes and the upper 4 bits of 0xF0 mark 20
    // columns.
    bits[0] = bits[1] = 0xFF;
    bits[2] = 0xF0;
    for (int y = 0; y < h; y++)
        ASSERT_EQ(0, RowStorePutRow(nullptr, &fr->fr_mask, bits.data(), 0, fr->fr_mask.rs_rowBytes - 1, (u32)y, 0));
    // The bits went straight into the row store, so the range of marked columns is set here by
    // hand to match them.
    fr->fr_minX = 0;
    fr->fr_maxX = 19;
    const PvRect all = { 0, 0, w - 1, h - 1 };
    ASSERT_EQ(0, ApplySoftness(window, &all, SOFT_MASK_FILL, SOFTNESS_COMMAND));
    const Plane got = im.Alpha();
    // Filtered from the whole plane: the mask limits which pixels are written, not which are read.
    // Column 19 is averaged with unmarked columns to its right.
    const Plane soft = BruteForce(a, w, h, 5, 5);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ASSERT_EQ(x < 20 ? soft[(size_t)y * w + x] : a[(size_t)y * w + x], got[(size_t)y * w + x]) << x << "," << y;
    EXPECT_LT(got[(size_t)15 * w + 14], 255);   // marked, beside the hole
    FillRecordFree(&im.img.vi);
    ThreadDataGet()->td_settings = saved;
}

TEST(LassoSoftness, BoxBlurAveragesTheNewestRowsAndColumns)
{
    // k = 3 over 6 columns: a single marked pixel spreads to a 3 x 3 box
    // of 255 / 9 once the rows have passed it.
    ASSERT_EQ(0, LassoSoftBegin(3, 6));
    EXPECT_EQ(3, LassoSoftSize());
    std::vector<std::vector<u8>> out;
    // The mark enters in row 1. Each call replaces its row with the mean of the newest three, so
    // the box appears in rows 1 to 3, trailing downwards, while across it is centred on column 2.
    // 255 / 9 is cut to 28.
    for (int y = 0; y < 5; y++) {
        std::vector<u8> row(6, 0);
        if (y == 1) row[2] = 255;
        BoxBlurMaskRow(row.data(), 6);
        out.push_back(row);
    }
    const std::vector<u8> none(6, 0), box = { 0, 28, 28, 28, 0, 0 };
    EXPECT_EQ(none, out[0]);
    EXPECT_EQ(box, out[1]);
    EXPECT_EQ(box, out[2]);
    EXPECT_EQ(box, out[3]);
    EXPECT_EQ(none, out[4]);
    // The lasso rows hold no coverage: blurred or not, they stay empty.
    std::vector<u8> row(6, 9);
    // Nonzero bytes go in, so the check shows that the row is cleared and not merely left alone.
    EXPECT_EQ(0, LassoSoftRow(row.data(), 6, nullptr));
    EXPECT_EQ(none, row);
    LassoSoftEnd();
    EXPECT_EQ(0, LassoSoftSize());
}
