// Pixel-row primitives: HLS rows, compositing under alpha and masks, alpha
// transfers and noise.
#include <gtest/gtest.h>
#include <vector>
#include "rastertools/colorrec.h"
#include "rastertools/pixrow.h"

namespace {

// One row of pixels laid out as blue, green, red, alpha in the 4-byte cases. RowRgbToHls puts
// saturation, lightness and hue into the first three places.
typedef std::vector<u8> Row;

TEST(PixRow, RgbToHlsRow)
{
    Row row = { 0, 0, 255, 10,      // red
                255, 0, 0, 20,      // blue
                50, 100, 200, 30,   // 200, 100, 50
                77, 77, 77, 40 };   // grey
    Row out = row;
    RowRgbToHls(out.data(), 4);
    // Lightness is the mean of the largest and smallest channel: for 200, 100, 50 that is (200 +
    // 50) / 2 = 125. Hue counts 0 to 1535 and is divided by 6 to fit a byte. Alpha passes through.
    Row want = { 255, 127, 0, 10,
                 255, 127, 170, 20,     // 1024 / 6 truncated
                 153, 125, 14, 30,      // 86 / 6
                 0, 77, 0, 40 };
    EXPECT_EQ(out, want);
    RowRgbToHls(out.data(), 0);         // a count of 0 touches nothing
    EXPECT_EQ(out, want);
}

TEST(PixRow, MergeHlsTakesProtectedComponents)
{
    // Destination in HLS: pure red at full saturation, lightness 127.
    const Row red = { 255, 127, 0, 99 };
    const Row grey = { 0, 77, 0, 98 };          // a grey from RowRgbToHls
    const Row blueRgb = { 200, 0, 0, 7 };       // hue 1024, light 100, sat 255
    // A protected component is taken from the RGB row in place of the HLS row. Pure red of
    // lightness 127 comes back as 254, twice the lightness, so the round trip loses one step. With
    // the blue's lightness of 100 it becomes 200.
    struct Case { const Row *dst; u32 mask; Row want; } cases[] = {
        { &red, 0, { 0, 0, 254, 99 } },                       // plain conversion back
        { &red, ROW_PROTECT_HUE, { 254, 0, 0, 99 } },         // hue of the blue
        { &red, ROW_PROTECT_LIGHT, { 0, 0, 200, 99 } },       // lightness 100
        { &grey, 0, { 77, 77, 77, 98 } },
        { &grey, ROW_PROTECT_SAT, { 154, 0, 0, 98 } },        // a grey source keeps the pixel's hue
        { &grey, ROW_PROTECT_HUE | ROW_PROTECT_SAT, { 154, 0, 0, 98 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        Row d = *c.dst, rgb = blueRgb;
        RowMergeHls(d.data(), rgb.data(), 1, c.mask);
        EXPECT_EQ(d, c.want);
        // The RGB row is input only and must come out as it went in.
        EXPECT_EQ(rgb, blueRgb);
    }
    // Hue byte 255 stands for hue 1535, close to red.
    Row d = { 255, 127, 255, 0 };
    RowMergeHls(d.data(), blueRgb.data(), 1, 0);
    int r, g, b;
    HlsToRgb(&r, &g, &b, 1535, 127, 255);
    EXPECT_EQ(d, (Row{ (u8)b, (u8)g, (u8)r, 0 }));
}

TEST(PixRow, CopyUnderAlpha)
{
    // The blends round as (old * (255 - a) + new * a + 255) >> 8: 200 over 0 at alpha 128 is 25855
    // >> 8 = 100. Screening 128 over 128 leaves 255 - ((127 * 127 + 128) >> 8) = 192, and moving
    // 200 toward 40 at 128 gives 30775 >> 8 = 120.
    struct Case { const char *name; Row src, dst; u32 flags; int bpp; Row want; } cases[] = {
        { "alpha 0 skips the pixel", { 9, 9, 9, 0 }, { 1, 2, 3, 4 }, 0, 4, { 1, 2, 3, 4 } },
        { "alpha 255 copies, screen to 255", { 9, 8, 7, 255 }, { 1, 2, 3, 128 }, 0, 4, { 9, 8, 7, 255 } },
        { "screen 128 over 128", { 200, 0, 100, 128 }, { 0, 200, 100, 128 }, 0, 4,
          { 100, 100, 100, 192 } },
        { "screen over 0 takes a", { 0, 0, 0, 60 }, { 0, 0, 0, 0 }, 0, 4, { 0, 0, 0, 60 } },
        { "255 stays 255", { 0, 0, 0, 60 }, { 0, 0, 0, 255 }, 0, 4, { 0, 0, 0, 255 } },
        { "protect red and alpha", { 9, 8, 7, 255 }, { 1, 2, 3, 4 }, ROW_PROTECT_RED | ROW_PROTECT_ALPHA, 4,
          { 9, 8, 3, 4 } },
        { "erase at 255", { 9, 8, 7, 255 }, { 1, 2, 3, 200 }, ROW_ALPHA_ERASE, 4, { 9, 8, 7, 0 } },
        { "erase at 64", { 0, 0, 0, 64 }, { 0, 0, 0, 200 }, ROW_ALPHA_ERASE, 4, { 0, 0, 0, 150 } },
        { "toward constant 40", { 0, 0, 0, 128 }, { 0, 0, 0, 200 }, ROW_ALPHA_TO_CONSTANT | (40u << 16), 4,
          { 0, 0, 0, 120 } },
        { "constant at 255", { 0, 0, 0, 255 }, { 0, 0, 0, 200 }, ROW_ALPHA_TO_CONSTANT | (40u << 16), 4,
          { 0, 0, 0, 40 } },
        { "constant wins over erase", { 0, 0, 0, 255 }, { 0, 0, 0, 200 },
          ROW_ALPHA_TO_CONSTANT | ROW_ALPHA_ERASE | (40u << 16), 4, { 0, 0, 0, 40 } },
        { "grey and alpha", { 200, 255, 10, 0 }, { 100, 100, 20, 30 }, 0, 2, { 200, 255, 20, 30 } },
        { "grey protected (bit 1)", { 200, 255 }, { 100, 100 }, 1, 2, { 100, 255 } },
        { "five bytes, bit 16 is alpha", { 1, 2, 3, 4, 255 }, { 9, 9, 9, 9, 9 }, 16, 5, { 1, 2, 3, 4, 9 } },
        { "bpp 0 means 4", { 9, 8, 7, 255 }, { 1, 2, 3, 0 }, ROW_PROTECT_BLUE, 0, { 1, 8, 7, 255 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Row d = c.dst;
        // The test needs the real pixel size to count pixels, but c.bpp itself is passed on, so
        // the 0 reaches the function.
        int n = c.bpp <= 0 ? 4 : c.bpp;
        RowCopyUnderAlpha(c.src.data(), d.data(), (i32)(c.src.size() / n), c.flags, nullptr, c.bpp);
        EXPECT_EQ(d, c.want);
    }
}

TEST(PixRow, CopyUnderAlphaThroughTable)
{
    u8 table[256];
    for (int i = 0; i < 256; i++)
        table[i] = (u8)(i < 128 ? 0 : 255);      // a hard threshold
    Row src = { 9, 9, 9, 100,  8, 8, 8, 200 };
    Row dst = { 1, 1, 1, 50,   2, 2, 2, 50 };
    // Source alpha goes through the table before any rule sees it: 100 becomes 0 and the pixel is
    // skipped, 200 becomes 255 and is copied. The new alpha is 255 because the table's value is
    // used, not the stored 200.
    RowCopyUnderAlpha(src.data(), dst.data(), 2, 0, table, 4);
    EXPECT_EQ(dst, (Row{ 1, 1, 1, 50,  8, 8, 8, 255 }));
}

TEST(PixRow, CopyUnderMask)
{
    Row src = { 200, 200, 200, 200,  9, 8, 7, 6,  50, 60, 70, 80 };
    Row dst = { 100, 100, 100, 100,  1, 2, 3, 4,  0, 0, 0, 0 };
    Row mask = { 128, 0, 255 };
    // Under a mask the alpha byte is blended like a colour channel, and the source alpha does not
    // weigh the result: (100 * 127 + 200 * 128 + 255) >> 8 = 150. Green is protected and keeps 100
    // and 0.
    RowCopyUnderMask(src.data(), dst.data(), mask.data(), 3, ROW_PROTECT_GREEN, nullptr, 4);
    EXPECT_EQ(dst, (Row{ 150, 100, 150, 150,  1, 2, 3, 4,  50, 0, 70, 80 }));
    // The table can turn a mask value of 0 into a full one.
    u8 inv[256];
    for (int i = 0; i < 256; i++)
        inv[i] = (u8)(255 - i);
    Row d2 = { 1, 2, 3, 4 };
    Row m2 = { 0 };
    // The source starts at its second pixel, and the inverted mask value of 255 copies it whole.
    RowCopyUnderMask(src.data() + 4, d2.data(), m2.data(), 1, 0, inv, 4);
    EXPECT_EQ(d2, (Row{ 9, 8, 7, 6 }));
}

TEST(PixRow, AlphaCopyMultiplyAndTransfer)
{
    Row src = { 0, 0, 0, 0,  0, 0, 0, 255,  0, 0, 0, 128 };
    Row dst = { 1, 2, 3, 100,  4, 5, 6, 100,  7, 8, 9, 128 };
    Row d = dst;
    RowCopyAlpha(src.data(), d.data(), 3, 0, 4);
    EXPECT_EQ(d, (Row{ 1, 2, 3, 0,  4, 5, 6, 255,  7, 8, 9, 128 }));
    d = dst;
    // The 1 inverts the source alpha as it is read, so 128 arrives as 127.
    RowCopyAlpha(src.data(), d.data(), 3, 1, 4);
    EXPECT_EQ(d, (Row{ 1, 2, 3, 255,  4, 5, 6, 0,  7, 8, 9, 127 }));

    d = dst;
    RowMultiplyAlpha(src.data(), d.data(), 3, 0, 4);
    EXPECT_EQ(d, (Row{ 1, 2, 3, 0,  4, 5, 6, 100,  7, 8, 9, 64 }));   // 255 exact; (128*128+255)/256
    d = dst;
    // Inverted, the last pixel multiplies 128 by 127: (16256 + 255) / 256 is again 64.
    RowMultiplyAlpha(src.data(), d.data(), 3, 1, 4);
    EXPECT_EQ(d, (Row{ 1, 2, 3, 100,  4, 5, 6, 0,  7, 8, 9, 64 }));

    // Five-byte pixels: alpha is the fifth byte.
    Row px = { 1, 2, 3, 4, 50,  6, 7, 8, 9, 60 };
    Row grey = { 0, 0 };
    // The flag sets the direction, 0 from alpha to grey and 1 from grey to alpha. In both calls
    // the first argument is the row that gets written.
    RowAlphaGrayTransfer(grey.data(), px.data(), 2, 0, 5);
    EXPECT_EQ(grey, (Row{ 50, 60 }));
    Row g2 = { 11, 22 };
    RowAlphaGrayTransfer(px.data(), g2.data(), 2, 1, 5);
    EXPECT_EQ(px, (Row{ 1, 2, 3, 4, 11,  6, 7, 8, 9, 22 }));
}

TEST(PixRow, AddNoise)
{
    // Seed 0 keeps the register at 0: every noisy byte becomes source - A.
    Row src = { 100, 100, 100, 77,  3, 250, 100, 78 };
    // Amplitudes are listed red first while the bytes run blue first, so amps[0] belongs to byte
    // 2. Blue 100 - 20 gives 80, and blue 3 - 20 is clamped to 0.
    i32 amps[3] = { 10, 0, 20 };       // red 10, green untouched, blue 20
    Row d(8);
    RowAddNoise(src.data(), d.data(), 2, amps, 0, 4);
    EXPECT_EQ(d, (Row{ 80, 100, 90, 77,  0, 250, 90, 78 }));

    // From seed 1 the register runs 0xB400, 0x5A00, 0x2D00, ...: with
    // amplitude 100 the offsets are 80 - 100, 40 - 100, 120 - 100.
    // Green has amplitude 0 and does not step the generator.
    i32 a2[3] = { 100, 0, 100 };
    Row row = { 128, 128, 128, 5,  128, 128, 128, 6 };
    RowAddNoise(row.data(), row.data(), 2, a2, 1, 4);     // in place
    EXPECT_EQ(row[0], 108);
    EXPECT_EQ(row[1], 128);
    EXPECT_EQ(row[2], 68);
    EXPECT_EQ(row[3], 5);
    EXPECT_EQ(row[4], 148);
    EXPECT_EQ(row[7], 6);

    // Huge amplitudes stay defined and clamp.
    i32 big[1] = { INT32_MIN };
    Row g = { 10, 200 };
    RowAddNoise(g.data(), g.data(), 1, big, 1234, 2);
    EXPECT_EQ(g[0], 255);
    EXPECT_EQ(g[1], 200);
}

} // namespace

// {==== the row loops against plain ones

namespace {

// Gives the protection bit of byte i in an n-byte pixel. Colour bits run against the byte order
// and alpha has the highest: with 4 bytes, blue is 4, green 2, red 1 and alpha 8. Bytes beyond bit
// 31 get no bit, since shifting a 32-bit value by 32 or more is undefined.
u32 PlainBit(int i, int n)
{
    int shift = (i == n - 1) ? n - 1 : n - 2 - i;
    return shift < 32 ? (u32)1 << shift : 0;
}

// The compositing and noise rules written out byte by byte, each pixel
// tested on its own.
void PlainUnderAlpha(const u8 *src, u8 *dst, i32 count, u32 flags, const u8 *table, int n)
{
    const u32 c = (flags >> ROW_ALPHA_CONST_SHIFT) & 0xFF;
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        // The weight is read before anything is written, so the same row may serve as source and
        // target.
        u32 a = table ? table[src[n - 1]] : src[n - 1];
        if (a == 0)
            continue;
        // Adding 255 before the shift keeps equal bytes equal: 100 over 100 gives (25500 + 255) >>
        // 8 = 100 at any weight. Weight 255 is copied outright.
        for (int i = 0; i < n - 1; i++)
            if (!(flags & PlainBit(i, n)))
                dst[i] = (a == 255) ? src[i] : (u8)((dst[i] * (255 - a) + src[i] * a + 255) >> 8);
        if (flags & PlainBit(n - 1, n))
            continue;
        // The order of the tests matters: the constant wins over erase, and both over the screen.
        // An old alpha of 0 needs its own branch, because the screen formula would turn 60 over 0
        // into 61.
        u32 t = dst[n - 1];
        if (flags & ROW_ALPHA_TO_CONSTANT)
            dst[n - 1] = (a == 255) ? (u8)c : (u8)((t * (255 - a) + c * a + 255) >> 8);
        else if (flags & ROW_ALPHA_ERASE)
            dst[n - 1] = (a == 255) ? 0 : (u8)((t * (255 - a) + 255) >> 8);
        else if (t == 0)
            dst[n - 1] = (u8)a;
        else if (t != 255)
            dst[n - 1] = (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
    }
}

// Differs from PlainUnderAlpha in that the weight comes from a separate row of one byte per pixel,
// and alpha is blended as one more channel with no rule of its own.
void PlainUnderMask(const u8 *src, u8 *dst, const u8 *mask, i32 count, u32 channels, const u8 *table, int n)
{
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        u32 m = table ? table[mask[p]] : mask[p];
        if (m == 0)
            continue;
        for (int i = 0; i < n; i++)
            if (!(channels & PlainBit(i, n)))
                dst[i] = (m == 255) ? src[i] : (u8)((dst[i] * (255 - m) + src[i] * m + 255) >> 8);
    }
}

void PlainNoise(const u8 *src, u8 *dst, i32 count, const i32 *amps, u16 seed, int n)
{
    u32 reg = seed;
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        for (int i = 0; i < n - 1; i++) {
            // 64 bits hold twice the largest amplitude. For a negative one the remainder takes the
            // sign of reg and stays positive, so -5 gives offsets from 5 to 14.
            i64 amp = amps[n - 2 - i];
            if (amp == 0) {
                dst[i] = src[i];
                continue;
            }
            // The register shifts right and is mixed with 0xB400 when a 1 falls out. It steps once
            // per byte that gets noise, so a byte with amplitude 0 leaves the sequence where it
            // was.
            u32 out = reg & 1;
            reg >>= 1;
            if (out)
                reg ^= 0xB400;
            i64 v = (i64)src[i] + (i64)reg % (2 * amp) - amp;
            dst[i] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        dst[n - 1] = src[n - 1];
    }
}

// The seed is passed by reference, so successive calls continue one fixed sequence and a failing
// case comes back on the next run. One value in eight is forced to 0 and one to 255.
std::vector<u8> RandomBytes(size_t n, u32 &seed)
{
    std::vector<u8> v(n);
    for (u8 &b : v) {
        seed = seed * 1103515245u + 12345u;
        u32 r = seed >> 16;
        // Plenty of the values the rules treat apart: 0 and 255.
        b = (u8)((r & 7) == 0 ? 0 : (r & 7) == 1 ? 255 : r >> 3);
    }
    return v;
}

} // namespace

TEST(PixRow, CompositingMatchesThePlainRules)
{
    u32 seed = 31;
    std::vector<u8> table(256);
    // The table runs from 255 down to 128 and so turns a weight of 0 into a full copy, which a
    // loop testing the raw byte for 0 would miss.
    for (int i = 0; i < 256; i++)
        table[i] = (u8)(255 - i / 2);
    for (int n : { 4, 3, 5 })
        for (i32 count : { 0, 1, 3, 4, 5, 17, 1001 })
            for (u32 channels = 0; channels < (1u << n); channels++)
                for (u32 rule : { 0u, (u32)ROW_ALPHA_TO_CONSTANT | (77u << ROW_ALPHA_CONST_SHIFT),
                                  (u32)ROW_ALPHA_ERASE, (u32)ROW_ALPHA_TO_CONSTANT | ROW_ALPHA_ERASE })
                    for (const u8 *tab : { (const u8 *)nullptr, (const u8 *)table.data() }) {
                        SCOPED_TRACE(testing::Message() << n << " bytes, " << count << " pixels, mask " << channels
                                                        << ", rule " << rule << (tab ? ", table" : ""));
                        // The extra byte lies behind the last pixel. As whole vectors are
                        // compared, a write past the end is caught, and a count of 0 still has a
                        // byte to point at.
                        std::vector<u8> src = RandomBytes((size_t)count * n + 1, seed);
                        std::vector<u8> dst = RandomBytes((size_t)count * n + 1, seed);
                        std::vector<u8> mask = RandomBytes((size_t)count + 1, seed);
                        std::vector<u8> want = dst, got = dst;
                        PlainUnderAlpha(src.data(), want.data(), count, channels | rule, tab, n);
                        RowCopyUnderAlpha(src.data(), got.data(), count, channels | rule, tab, n);
                        ASSERT_EQ(want, got);
                        // RowCopyUnderMask takes no alpha rule, so it is run once per channel set,
                        // with rule 0.
                        if (rule)
                            continue;
                        want = got = dst;
                        PlainUnderMask(src.data(), want.data(), mask.data(), count, channels, tab, n);
                        RowCopyUnderMask(src.data(), got.data(), mask.data(), count, channels, tab, n);
                        ASSERT_EQ(want, got);
                    }
    // The same row as source and target takes the plain way and agrees.
    std::vector<u8> row = RandomBytes(4 * 300, seed), want = row;
    PlainUnderAlpha(want.data(), want.data(), 300, 0, nullptr, 4);
    RowCopyUnderAlpha(row.data(), row.data(), 300, 0, nullptr, 4);
    EXPECT_EQ(want, row);
}

TEST(PixRow, NoiseMatchesThePlainGenerator)
{
    u32 seed = 5;
    // Five-byte pixels need four amplitudes. Twice 32767 and twice 32768 are 65534 and 65536, on
    // either side of the 16-bit register's range, and the largest values would overflow 32-bit
    // doubling.
    const i32 ampSets[][4] = {
        { 10, 20, 30, 40 }, { 0, 20, 0, 7 }, { 1, 1, 1, 1 }, { -5, 300, 0, 0 },
        { 40000, 32767, 32768, 65535 }, { 2147483647, -2147483647 - 1, 3, 0 }, { 0, 0, 0, 0 },
    };
    for (int n : { 4, 3, 5, 2 })
        for (const auto &amps : ampSets)
            for (u16 s : { (u16)0, (u16)1, (u16)0xB400, (u16)12345, (u16)0xFFFF })
                for (i32 count : { 0, 1, 7, 1000 }) {
                    SCOPED_TRACE(testing::Message() << n << " bytes, amplitudes " << amps[0] << " " << amps[1] << " "
                                                    << amps[2] << ", seed " << s << ", " << count << " pixels");
                    std::vector<u8> src = RandomBytes((size_t)count * n + 1, seed);
                    std::vector<u8> want(src.size()), got(src.size());
                    PlainNoise(src.data(), want.data(), count, amps, s, n);
                    RowAddNoise(src.data(), got.data(), count, amps, s, n);
                    ASSERT_EQ(want, got);
                    std::vector<u8> in = src;   // source and target the same row
                    RowAddNoise(in.data(), in.data(), count, amps, s, n);
                    // The extra byte is left out here: in holds the source's byte there, while
                    // want still holds 0.
                    ASSERT_EQ(std::vector<u8>(want.begin(), want.begin() + (ptrdiff_t)count * n),
                              std::vector<u8>(in.begin(), in.begin() + (ptrdiff_t)count * n));
                }
}

// }==== the row loops against plain ones
