// Row work of the display: device-depth conversion, the cube dither, the
// overlays and the rectangle union of the display cache.
#include <gtest/gtest.h>
#include "imagestore/disprows.h"
#include <cstring>
#include <vector>

namespace {

// Each case converts one pixel, with sb and db in bytes per pixel and 0 meaning one bit. Two-byte
// results hold the low byte first and blue in the low five bits: FF 00 08 gives blue 31 and red 1,
// so 0x041F, stored as 1F 04.
TEST(ConvertRowToDevice, EveryConversionOfOnePixel)
{
    struct Case { int sb, db; std::vector<u8> in, out; };
    const Case cases[] = {
        { 0, 1, { 0x80 }, { 255 } },
        { 0, 2, { 0x80 }, { 0xFF, 0x7F } },
        { 0, 4, { 0x00 }, { 0, 0, 0, 0 } },
        { 1, 2, { 0xFF }, { 0xFF, 0x7F } },
        { 1, 3, { 77 }, { 77, 77, 77 } },
        { 2, 1, { 0x1F, 0x00 }, { 90 } },
        { 2, 4, { 0x1F, 0x80 }, { 255, 0, 0, 255 } },
        { 2, 3, { 0x00, 0x7C }, { 0, 0, 255 } },
        { 3, 1, { 10, 20, 31 }, { 21 } },
        { 3, 2, { 0xFF, 0x00, 0x08 }, { 0x1F, 0x04 } },
        { 3, 4, { 1, 2, 3 }, { 1, 2, 3, 0 } },
        { 4, 2, { 0, 0, 0, 1 }, { 0x00, 0x80 } },
        { 4, 2, { 0, 0, 0, 0 }, { 0x00, 0x00 } },
        { 4, 3, { 1, 2, 3, 4 }, { 1, 2, 3 } },
        { 4, 5, { 1, 2, 3, 4 }, { 1, 2, 3, 4, 0 } },
        { 5, 4, { 1, 2, 3, 4, 5 }, { 1, 2, 3, 4 } },
        { 5, 3, { 1, 2, 3, 4, 5 }, { 9, 9, 9 } },   // no conversion: unchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sb << " -> " << c.db);
        // The fill of 9 exposes bytes that were never written. For 5 to 3 the call still returns
        // db, so the return value doesn't show that a conversion took place.
        std::vector<u8> out(c.out.size(), 9);
        EXPECT_EQ(c.db, ConvertRowToDevice(c.in.data(), out.data(), 1, c.sb, c.db));
        EXPECT_EQ(c.out, out);
    }
}

TEST(ConvertRowToDevice, OneBitRowsReadTheHighBitFirst)
{
    // 0xA0 sets pixels 0 and 2; the lowest bit of 0x01 is pixel 15.
    const u8 in[2] = { 0xA0, 0x01 };
    u8 out[16];
    ConvertRowToDevice(in, out, 16, 0, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 0 || i == 2 || i == 15 ? 255 : 0, out[i]) << i;
}

TEST(DisplayBandHeight, BandsStayWithin65520Bytes)
{
    struct Case { i32 rows, batch, width, bytes; bool bands; i32 band; };
    // A row costs width x bytes + 4. The band is also capped by rows and batch, and never drops
    // below 1: a 30000 x 4 row exceeds the limit alone yet still gets a band of one. With bands
    // set, the batch of 50 stands despite the byte limit.
    const Case cases[] = {
        { 300, 50, 1000, 3, false, 21 },   // 65,520 / 3,004
        { 300, 50, 1000, 3, true, 50 },
        { 10, 50, 100, 3, false, 10 },
        { 5, 0, 100, 3, false, 1 },
        { 300, 50, 30000, 4, false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " " << c.width);
        EXPECT_EQ(c.band, DisplayBandHeight(c.rows, c.batch, c.width, c.bytes, c.bands));
    }
}

// Dithers one pixel of a grey or colour value at a phase.
static u8 DitherOne(u8 b, u8 g, u8 r, int x, int y)
{
    u8 px[4] = { b, g, r, 0 }, out[4] = {};
    DitherRowToCube(px, out, 4, x, 1, 1, y);
    return out[0];
}

TEST(DitherRowToCube, ChannelLevelsAtTheirEdges)
{
    int roundedUp50 = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // 255 is level 5 and never rounds up: index 215 everywhere.
            ASSERT_EQ(215, DitherOne(255, 255, 255, x, y));
            u8 i = DitherOne(0, 0, 50, x, y);   // red 50: level 0, remainder 50
            // Red has weight 1 in the cube index, so with green and blue at 0 the index is the red
            // level and the sum counts the cells that rounded up.
            ASSERT_TRUE(i == 0 || i == 1);
            roundedUp50 += i;
        }
    // Only the cells whose threshold is 50 keep level 0.
    EXPECT_GT(roundedUp50, 240);
    EXPECT_LT(roundedUp50, 256);
}

TEST(DitherRowToCube, GreyAlternatesBetweenNeighbouringLevels)
{
    int low = 0, high = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // 128 is 2 x 51 + 26, about half a step above level 2. Equal channels must round
            // together, giving 86 or 129; a mixed index would tint the grey.
            u8 i = DitherOne(128, 128, 128, x, y);
            if (i == 2 + 6 * 2 + 36 * 2) ++low;
            else if (i == 3 + 6 * 3 + 36 * 3) ++high;
            else ADD_FAILURE() << "index " << (int)i;
        }
    EXPECT_NEAR(low, high, 16);
}

TEST(DitherRowToCube, SegmentsJoinAndPaddingIsSkipped)
{
    const int w = 37;
    std::vector<u8> src(w * 4);
    // 29 is odd, so these 148 bytes all differ and a shifted pixel would show up.
    for (int i = 0; i < w * 4; ++i)
        src[i] = (u8)(i * 29 + 7);
    std::vector<u8> whole(40, 0xEE), parts(40, 0xEE);
    DitherRowToCube(src.data(), whole.data(), 4, 3, w, 1, 5);
    DitherRowToCube(src.data(), parts.data(), 4, 3, 13, 1, 5);
    // The second segment must pass its own starting column, 3 + 13, or the dither pattern would
    // restart at the seam.
    DitherRowToCube(src.data() + 13 * 4, parts.data() + 13, 4, 3 + 13, w - 13, 1, 5);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + w, parts.begin()));
    // The three padding bytes after the row are left alone.
    EXPECT_EQ(0xEE, whole[37]);
    EXPECT_EQ(0xEE, whole[39]);
}

TEST(CubePalette, EntriesAndTheirRepeat)
{
    u8 e[256][4];
    CubePaletteEntries(e);
    // Index is r + 6g + 36b in steps of 51. Past 215 the cube starts over: 255 - 216 = 39 = 3 +
    // 36, hence 153, 0, 51.
    const struct { int i; u8 r, g, b; } rows[] = {
        { 0, 0, 0, 0 }, { 1, 51, 0, 0 }, { 6, 0, 51, 0 }, { 36, 0, 0, 51 }, { 215, 255, 255, 255 },
        { 216, 0, 0, 0 }, { 255, 153, 0, 51 },
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(r.r, e[r.i][0]);
        EXPECT_EQ(r.g, e[r.i][1]);
        EXPECT_EQ(r.b, e[r.i][2]);
        EXPECT_EQ(0, e[r.i][3]);
    }
}

TEST(Overlays, ZeroFourthByteIsUntouchedAndMaskWeighs192)
{
    u8 row[8] = { 10, 20, 30, 0, 0, 0, 0, 255 };
    MaskOverlayRow(row, 2);
    EXPECT_EQ(10, row[0]);
    EXPECT_EQ(30, row[2]);
    // a = (255 x 192 + 255) >> 8 = 192: blue 255 x 192 / 256, green 0.
    EXPECT_EQ((255 * 192 + 255) >> 8, row[4]);
    // Green is 0 in both inputs, so only the rounding term 255 remains and shifts out to 0.
    EXPECT_EQ((255 >> 8), row[5]);
    EXPECT_EQ(255, row[7]);
    u8 sel[8] = { 10, 20, 30, 0, 0, 100, 200, 1 };
    SelectionOverlayRow(sel, 2);
    EXPECT_EQ(10, sel[0]);
    // A fourth byte of 1 already gets the full 128 to 127 blend; its size doesn't scale the
    // weight.
    EXPECT_EQ((255 * 128 + 0 * 127 + 255) >> 8, sel[4]);
    EXPECT_EQ((255 * 128 + 200 * 127 + 255) >> 8, sel[6]);
    EXPECT_EQ(1, sel[7]);
}

TEST(Rectangles, UnionTreatsAllZeroAsEmpty)
{
    // The 7s in out prove that a union of nothing clears the result as well as returning 0.
    PvRect e = {}, a = { 1, 2, 5, 6 }, b = { -3, 4, 2, 9 }, out = { 7, 7, 7, 7 };
    EXPECT_EQ(0, RectUnionNonEmpty(&out, &e, nullptr));
    EXPECT_TRUE(RectIsEmptyAll(&out));
    EXPECT_EQ(1, RectUnionNonEmpty(&out, &e, &a));
    EXPECT_EQ(5, out.right);
    EXPECT_EQ(1, RectUnionNonEmpty(&out, &a, &b));
    EXPECT_EQ(-3, out.left);
    EXPECT_EQ(2, out.top);
    EXPECT_EQ(5, out.right);
    EXPECT_EQ(9, out.bottom);
}

} // namespace
