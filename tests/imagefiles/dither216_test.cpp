// Reduction to the 216-colour cube: palette, ordered dither, error
// diffusion and the mapping of quantised pixels.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "imagefiles/dither216.h"
#include "shell/mem.h"

namespace {

typedef std::vector<u8> Row;

Row GreyPixels(std::initializer_list<int> values)
{
    Row r;
    for (int v : values)
        r.insert(r.end(), { (u8)v, (u8)v, (u8)v, 255 });
    return r;
}

TEST(Dither216, CubePalette)
{
    u8 pal[CUBE_COLORS * 4];
    BuildCubePalette(pal);
    struct Case { int index; u8 b, g, r; } cases[] = {
        { 0, 0, 0, 0 }, { 1, 0, 0, 51 }, { 6, 0, 51, 0 }, { 36, 51, 0, 0 },
        { 86, 102, 102, 102 }, { 215, 255, 255, 255 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pal[c.index * 4 + 0], c.b);
        EXPECT_EQ(pal[c.index * 4 + 1], c.g);
        EXPECT_EQ(pal[c.index * 4 + 2], c.r);
        EXPECT_EQ(pal[c.index * 4 + 3], 0);
    }
}

TEST(Dither216, ThresholdMatrix)
{
    DitherTables t;
    BuildDitherTables(&t);
    const u8 first[16] = { 0, 44, 9, 41, 3, 46, 12, 43, 1, 44, 10, 41, 3, 46, 12, 43 };
    for (int y = 0; y < 16; y++)
        EXPECT_EQ(t.dt_threshold[0][y], first[y]) << y;
    int lo = 255, hi = 0;
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++) {
            lo = std::min(lo, (int)t.dt_threshold[x][y]);
            hi = std::max(hi, (int)t.dt_threshold[x][y]);
            // The formula in floating point, as a second opinion.
            static const int B[4][4] = { { 0, 14, 3, 13 }, { 11, 5, 8, 6 }, { 12, 2, 15, 1 }, { 7, 9, 4, 10 } };
            int want = (int)(3.125 * (B[x % 4][y % 4] + B[x / 4][y / 4] / 16.0) + 0.5);
            ASSERT_EQ(t.dt_threshold[x][y], want) << x << "," << y;
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
}

TEST(Dither216, OrderedKnownPixels)
{
    DitherTables t;
    BuildDitherTables(&t);
    Row r = GreyPixels({ 60, 51, 255, 0 });
    r.insert(r.end(), { 0, 0, 255, 255 });               // pure red
    DitherRowOrdered(&t, r.data(), 5, 0, 0);
    // At (0, 0) the threshold is 0: 60 has remainder 9 and goes up a level.
    EXPECT_EQ(r[0], 86);
    EXPECT_EQ(r[1], 43);
    // Whites and blacks are exact everywhere; the red channel is the low digit.
    EXPECT_EQ(r[2], 215);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[4], 5);
}

// Over one 16 x 16 tile of a flat grey, the share of pixels that go up a
// level is the share of thresholds below the value's remainder, so the
// mean of the output is the input to within one level / 256.
TEST(Dither216, OrderedTileKeepsTheMean)
{
    DitherTables t;
    BuildDitherTables(&t);
    for (int v : { 1, 25, 26, 100, 153, 230, 254 }) {
        SCOPED_TRACE(v);
        int up = 0, sum = 0;
        for (int y = 0; y < 16; y++) {
            Row r = GreyPixels({ v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v });
            DitherRowOrdered(&t, r.data(), 16, 48, y + 32);     // any tile position
            for (int x = 0; x < 16; x++) {
                int level = r[x] % 6;
                EXPECT_EQ(r[x], 43 * level);        // grey stays grey
                sum += level * 51;
                up += level > v / 51;
                EXPECT_LT(t.dt_threshold[x][y], 51);
            }
        }
        int want = 0;
        for (int x = 0; x < 16; x++)
            for (int y = 0; y < 16; y++)
                want += (v % 51) > t.dt_threshold[x][y];
        EXPECT_EQ(up, want);
        EXPECT_NEAR(sum / 256.0, v, 51.0 * 8 / 256);
    }
    // Positions left of the image origin wrap into the matrix.
    Row r = GreyPixels({ 60, 60 });
    DitherRowOrdered(&t, r.data(), 2, -17, -1);
    EXPECT_EQ(r[0], 43 * (60 % 51 > t.dt_threshold[15][15] ? 2 : 1));
}

TEST(Dither216, LevelTables)
{
    DitherTables t;
    i16 *err = nullptr;
    ASSERT_EQ(CubeLevelTable(&t, &err, 4, 32), 0);
    ASSERT_NE(err, nullptr);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(err[i], 0);
    MemFree(err);
    struct Case { int v, level, error; } cases[] = {
        { 255, 254, 1 }, { 5, 8, -3 }, { 4, 0, 4 }, { 12, 8, 4 }, { 13, 16, -3 },
        { 45, 49, -4 }, { 44, 40, 4 }, { 250, 246, 4 }, { 251, 254, -3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(t.dt_values[c.v].dv_level, c.level);
        EXPECT_EQ(t.dt_values[c.v].dv_error, c.error);
    }
    EXPECT_EQ(t.dt_levelIndex[255], 31);
    EXPECT_EQ(t.dt_levelIndex[48], 5);
    EXPECT_EQ(t.dt_levelIndex[49], 6);

    ASSERT_EQ(CubeLevelTable(&t, &err, 1, 6), 0);
    MemFree(err);
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(t.dt_values[51 * k].dv_level, 51 * k);
        EXPECT_EQ(t.dt_levelIndex[51 * k], k);
    }
    EXPECT_EQ(t.dt_values[25].dv_level, 0);      // ties go down
    EXPECT_EQ(t.dt_values[26].dv_level, 51);

    for (int bad : { 0, 1, 257 }) {
        i16 *none = nullptr;
        EXPECT_EQ(CubeLevelTable(&t, &none, 4, bad), -5) << bad;
        EXPECT_EQ(none, nullptr);
    }
}

TEST(Dither216, DiffusionFixtures)
{
    DitherTables t;
    i16 *err = nullptr;
    ASSERT_EQ(CubeLevelTable(&t, &err, 2, 6), 0);
    // Two rows of grey 25: 3/8 of each error to the right, 3/8 below and
    // 2/8 below right.
    Row r0 = GreyPixels({ 25, 25 }), r1 = GreyPixels({ 25, 25 });
    r0[3] = 77;
    DitherRowDiffuse(&t, r0.data(), err, 2, 4);
    DitherRowDiffuse(&t, r1.data(), err, 2, 4);
    EXPECT_EQ(r0, (Row{ 0, 0, 0, 77,  51, 51, 51, 255 }));    // alpha left as is
    EXPECT_EQ(r1, (Row{ 51, 51, 51, 255,  0, 0, 0, 255 }));
    MemFree(err);

    // Over a block of rows a flat grey keeps its mean (only a single row
    // does not: 5/8 of each error goes to the row below).
    for (int v : { 10, 25, 100, 200, 250 }) {
        ASSERT_EQ(CubeLevelTable(&t, &err, 64, 6), 0);
        long sum = 0;
        for (int y = 0; y < 64; y++) {
            Row g(64, (u8)v);
            DitherRowDiffuse(&t, g.data(), err, 64, 1);
            for (u8 p : g) {
                ASSERT_EQ(p % 51, 0);
                sum += p;
            }
        }
        EXPECT_NEAR(sum / (64.0 * 64.0), v, 1.5) << v;
        MemFree(err);
    }
}

// With 32 levels white tops out at 254; the carried error grows with every
// row of a tall white image but is held at the 16-bit limit, so the output
// never flips to black.
TEST(Dither216, TallWhiteColumnStaysWhite)
{
    DitherTables t;
    i16 *err = nullptr;
    ASSERT_EQ(CubeLevelTable(&t, &err, 2, 32), 0);
    for (int y = 0; y < 70000; y++) {
        u8 px[2] = { 255, 255 };
        DitherRowDiffuse(&t, px, err, 2, 1);
        ASSERT_EQ(px[0], 254) << y;
        ASSERT_EQ(px[1], 254) << y;
    }
    MemFree(err);
}

TEST(Dither216, DiffuseThenMapToCube)
{
    DitherTables t;
    i16 *err = nullptr;
    ASSERT_EQ(CubeLevelTable(&t, &err, 3, 6), 0);
    Row r = { 255, 255, 255, 9,  0, 0, 255, 9,  204, 102, 51, 9 };
    DitherRowDiffuse(&t, r.data(), err, 3, 4);
    CubeMapRowNearest(&t, r.data(), 3);
    EXPECT_EQ(r[0], 215);
    EXPECT_EQ(r[1], 5);                       // red level 5
    EXPECT_EQ(r[2], 36 * 4 + 6 * 2 + 1);
    MemFree(err);
}

} // namespace
