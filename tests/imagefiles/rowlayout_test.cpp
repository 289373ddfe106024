// Pixel-row layouts: depth conversion in place, colour-map expansion and
// mirroring.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "imagefiles/rowlayout.h"

namespace {

// Checks row conversion between pixel layouts, colour-map expansion and mirroring, mostly in place
// on one buffer. A layout is named by its bytes per pixel, 1 to 5, with 0 standing for packed
// 1-bit pixels. Convert runs the code under test on a private copy, and its results are held
// against hand-worked bytes, against the same pixels converted singly, and against PlainConvert, a
// slow second version of the rules. Expansion and mirroring are called directly on small rows.
typedef std::vector<u8> Row;

Row Convert(Row row, i32 count, int from, int to, size_t *bytes = nullptr)
{
    // The conversion works in place, so the buffer must hold the larger of the two layouts: 3 grey
    // pixels going to 32 bits start as 3 bytes but need 12.
    size_t need = std::max(RowLayoutBytes(count, from), RowLayoutBytes(count, to));
    row.resize(std::max(row.size(), need));
    size_t n = ConvertRowDepth(row.data(), count, from, to);
    if (bytes)
        *bytes = n;
    // Cutting the row to the returned size makes a plain comparison of rows check the byte count
    // as well.
    row.resize(n);
    return row;
}

TEST(RowLayout, KnownPixels)
{
    // Worked example for the first two cases: grey 200 gives 200 >> 3 = 25, and 25 in all three
    // fields is 25 * 1057 = 0x6739, stored low byte first. Going back, 25 widens to 25 * 8 + 25 /
    // 4 = 206, so the low bits of the grey are lost.
    struct Case { const char *name; Row in; i32 count; int from, to; Row want; } cases[] = {
        { "grey 200 to 15 bits", { 200 }, 1, 1, 2, { 0x39, 0x67 } },
        { "15 bits back to grey", { 0x39, 0x67 }, 1, 2, 1, { 206 } },
        { "blue to grey", { 255, 0, 0 }, 1, 3, 1, { 85 } },
        { "blue to 15 bits", { 255, 0, 0 }, 1, 3, 2, { 0x1F, 0x00 } },
        { "alpha 1 sets bit 15", { 0, 0, 0, 1 }, 1, 4, 2, { 0x00, 0x80 } },
        { "alpha 0 leaves it clear", { 255, 255, 255, 0 }, 1, 4, 2, { 0xFF, 0x7F } },
        { "bit 15 gives alpha 255", { 0x1F, 0x80 }, 1, 2, 4, { 255, 0, 0, 255 } },
        { "no bit 15 gives alpha 0", { 0x00, 0x7C }, 1, 2, 4, { 0, 0, 255, 0 } },
        { "15 to 24 widens", { 0x21, 0x04 }, 1, 2, 3, { 8, 8, 8 } },
        { "grey to 32", { 7 }, 1, 1, 4, { 7, 7, 7, 255 } },
        { "32 to 24 drops alpha", { 1, 2, 3, 4 }, 1, 4, 3, { 1, 2, 3 } },
        { "32 to grey rounds", { 1, 2, 4, 9 }, 1, 4, 1, { 3 } },
        { "32 to 40 adds a zero", { 1, 2, 3, 4 }, 1, 4, 5, { 1, 2, 3, 4, 0 } },
        { "40 to 32 drops the fifth", { 1, 2, 3, 4, 5 }, 1, 5, 4, { 1, 2, 3, 4 } },
        { "1 bit to grey", { 0xC0, 0x40 }, 10, 0, 1, { 255, 255, 0, 0, 0, 0, 0, 0, 0, 255 } },
        { "1 bit to 15", { 0x80 }, 2, 0, 2, { 0xFF, 0x7F, 0, 0 } },
        { "1 bit to 24", { 0x40 }, 2, 0, 3, { 0, 0, 0, 255, 255, 255 } },
        { "1 bit to 32", { 0x80 }, 2, 0, 4, { 255, 255, 255, 255, 0, 0, 0, 255 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.in, c.count, c.from, c.to), c.want);
    }
}

TEST(RowLayout, UnsupportedAndSamePairs)
{
    Row in = { 1, 2, 3, 4, 5, 6 };
    size_t n;
    Row out = Convert(in, 2, 3, 5, &n);          // 24 to 40 is not a pair
    // An unsupported pair still returns the size of the target layout, 2 * 5 = 10, but leaves the
    // source bytes as they were.
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(Row(out.begin(), out.begin() + 6), in);
    out = Convert(in, 2, 3, 3, &n);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(out, in);
    Row bits = { 0xA5, 0x80 };
    out = Convert(bits, 9, 0, 0, &n);            // 1-bit rows count whole bytes
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(out, bits);
    Convert(in, 0, 1, 4, &n);
    EXPECT_EQ(n, 0u);
}

// Every supported pair, converted in place over a long row that holds the
// extremes, gives what each pixel gives when converted on its own: the
// pass order never reads a byte that an earlier pixel already overwrote.
TEST(RowLayout, InPlaceMatchesPixelByPixel)
{
    // The supported pairs, each direction listed separately. The 5-byte layout is paired with the
    // 4-byte one alone.
    const int pairs[][2] = {
        { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 },
        { 2, 1 }, { 2, 3 }, { 2, 4 }, { 3, 1 }, { 3, 2 }, { 3, 4 },
        { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 5 }, { 5, 4 },
    };
    // 37 is not a multiple of 8, so a 1-bit row ends in a partly used byte: 4 full bytes and 5
    // bits of the fifth.
    const i32 count = 37;
    for (const auto &p : pairs) {
        int from = p[0], to = p[1];
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        Row src(RowLayoutBytes(count, from));
        for (size_t i = 0; i < src.size(); i++)
            src[i] = (u8)(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : i * 37 + 11);
        Row whole = Convert(src, count, from, to);
        size_t tb = (size_t)to;
        for (i32 i = 0; i < count; i++) {
            Row one;
            if (from == 0)
                one = { (u8)(((src[i / 8] >> (7 - i % 8)) & 1) << 7) };
            else
                one.assign(src.begin() + i * from, src.begin() + (i + 1) * from);
            Row conv = Convert(one, 1, from, to);
            ASSERT_EQ(Row(whole.begin() + i * tb, whole.begin() + (i + 1) * tb), conv) << i;
        }
    }
}

// The conversions written out pixel by pixel from the layout table, into
// a separate row: what the block-wise loops must give.
Row PlainConvert(const Row &src, i32 count, int from, int to)
{
    Row out(RowLayoutBytes(count, to));
    for (i32 i = 0; i < count; i++) {
        u32 b, g, r, a = 255;          // the pixel as 8-bit blue, green, red, alpha
        u32 grey = 0, w = 0;
        const u8 *s = from == 0 ? nullptr : &src[(size_t)i * from];
        u8 *d = &out[(size_t)i * to];
        switch (from) {
        case 0: {
            u32 set = (src[i / 8] >> (7 - i % 8)) & 1;
            // White is 0x7FFF, with bit 15 clear, because a 1-bit source carries no alpha.
            if (to == 2) { d[0] = set ? 0xFF : 0; d[1] = set ? 0x7F : 0; continue; }
            b = g = r = grey = set ? 255 : 0;
            break;
        }
        case 1: b = g = r = grey = s[0]; break;
        case 2:
            w = s[0] | s[1] << 8;
            // Five bits widen by repeating their top bits below: 1 becomes 8, and 31 becomes 248 +
            // 7 = 255, so full intensity stays full.
            b = (w & 31) * 8 + (w & 31) / 4;
            g = ((w >> 5) & 31) * 8 + ((w >> 5) & 31) / 4;
            r = ((w >> 10) & 31) * 8 + ((w >> 10) & 31) / 4;
            a = (w & 0x8000) ? 255 : 0;
            // The average is rounded while still in 5 bits and widened afterwards. Widening first
            // could round differently.
            grey = ((w & 31) + ((w >> 5) & 31) + ((w >> 10) & 31) + 2) / 3;
            grey = grey * 8 + grey / 4;
            break;
        default:
            b = s[0]; g = s[1]; r = s[2];
            a = from >= 4 ? s[3] : 255;
            // Adding 2 before dividing by 3 rounds up: pure blue gives (255 + 2) / 3 = 85, and 1,
            // 2, 4 gives 9 / 3 = 3.
            grey = (b + g + r + 2) / 3;
            break;
        }
        if (from == 5 || (from == 4 && to == 5)) {     // the bytes as they are
            std::memcpy(d, s, 4);
            if (to == 5)
                d[4] = 0;
            continue;
        }
        switch (to) {
        case 1: d[0] = (u8)grey; break;
        case 2:
            // Colours narrow by truncation, 8 levels to one. The factors 1, 32 and 1024 put blue,
            // green and red at bits 0, 5 and 10.
            w = from == 1 ? (grey >> 3) * (1 + 32 + 1024) : b / 8 + (g / 8) * 32 + (r / 8) * 1024;
            // Any alpha but 0 sets bit 15, so even alpha 1 counts as opaque.
            if (from == 4 && a)
                w |= 0x8000;
            d[0] = (u8)w;
            d[1] = (u8)(w >> 8);
            break;
        case 3: d[0] = (u8)b; d[1] = (u8)g; d[2] = (u8)r; break;
        // Only a 15-bit source passes on an alpha of its own here; the other sources become
        // opaque.
        case 4: d[0] = (u8)b; d[1] = (u8)g; d[2] = (u8)r; d[3] = (u8)(from == 2 ? a : 255); break;
        }
    }
    return out;
}

// Random rows of many lengths (around and across the blocks the loops work
// in), every supported pair, against the plain conversion.
TEST(RowLayout, RandomRowsMatchThePlainConversion)
{
    const int pairs[][2] = {
        { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 },
        { 2, 1 }, { 2, 3 }, { 2, 4 }, { 3, 1 }, { 3, 2 }, { 3, 4 },
        { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 5 }, { 5, 4 },
    };
    // A fixed start makes every run use the same rows. The generator carries on from row to row,
    // so changing the order of pairs or lengths changes the data.
    u32 seed = 2024;
    for (const auto &p : pairs)
        for (i32 count : { 1, 2, 7, 8, 9, 31, 255, 511, 512, 513, 1023, 1025, 1500, 4097 }) {
            SCOPED_TRACE(testing::Message() << p[0] << " -> " << p[1] << ", " << count << " pixels");
            Row src(RowLayoutBytes(count, p[0]));
            for (u8 &v : src) {
                seed = seed * 1103515245u + 12345u;
                v = (u8)(seed >> 16);
            }
            // Bytes 3 and 7 are the alphas of the first two pixels. They pin both sides of the
            // rule that only alpha 0 clears bit 15, which random bytes would seldom hit.
            if (p[0] == 4 && count > 2)
                src[3] = 0;                  // alpha 0 and 1 beside the random ones
            if (p[0] == 4 && count > 2)
                src[7] = 1;
            ASSERT_EQ(PlainConvert(src, count, p[0], p[1]), Convert(src, count, p[0], p[1]));
        }
}

TEST(RowLayout, RoundTrips)
{
    // Every grey and every 15-bit word survive widening and narrowing back.
    Row grey(256);
    for (int i = 0; i < 256; i++)
        grey[i] = (u8)i;
    // Grey survives because three equal channels average back exactly: (3 * g + 2) / 3 is g.
    for (int wide : { 3, 4 })
        EXPECT_EQ(Convert(Convert(grey, 256, 1, wide), 256, wide, 1), grey) << wide;
    Row words(2 * 65536);
    for (int w = 0; w < 65536; w++) {
        words[2 * w] = (u8)w;
        words[2 * w + 1] = (u8)(w >> 8);
    }
    // Bit 15 travels as alpha 255 or 0, and each 5-bit field returns by dropping the bits added in
    // widening: 25 becomes 206, and 206 / 8 is 25.
    Row back = Convert(Convert(words, 65536, 2, 4), 65536, 4, 2);
    EXPECT_EQ(back, words);
    Row no15 = Convert(Convert(words, 65536, 2, 3), 65536, 3, 2);
    // 24 bits have no room for bit 15, so 0x8001 comes back as 0x0001.
    for (int w = 0; w < 65536; w++)
        ASSERT_EQ(no15[2 * w] | (no15[2 * w + 1] << 8), w & 0x7FFF) << w;
    // 32 -> 40 -> 32 and 24 -> 32 -> 24 are exact.
    Row rgba = { 0, 255, 17, 128,  255, 0, 1, 0 };
    EXPECT_EQ(Convert(Convert(rgba, 2, 4, 5), 2, 5, 4), rgba);
    Row rgb = { 0, 255, 17,  255, 0, 1 };
    EXPECT_EQ(Convert(Convert(rgb, 2, 3, 4), 2, 4, 3), rgb);
}

TEST(RowLayout, ExpandIndexed)
{
    u8 map4[256 * 4], map2[256 * 2], map1[256];
    for (int i = 0; i < 256; i++) {
        map1[i] = (u8)(255 - i);
        map2[2 * i] = (u8)i; map2[2 * i + 1] = 0x80;
        // The sums wrap at 256, so entry 255 is 255, 0, 1, 255.
        map4[4 * i] = (u8)i; map4[4 * i + 1] = (u8)(i + 1); map4[4 * i + 2] = (u8)(i + 2); map4[4 * i + 3] = 255;
    }
    // The indices fill the first 3 bytes and the expanded pixels overwrite them, so the row has
    // room for 3 * 4 bytes from the start.
    Row r(12, 0);
    r[0] = 0; r[1] = 5; r[2] = 255;
    Row r4 = r;
    ExpandIndexedRow(r4.data(), map4, 3, 4);
    EXPECT_EQ(r4, (Row{ 0, 1, 2, 255,  5, 6, 7, 255,  255, 0, 1, 255 }));
    Row r2 = r;
    ExpandIndexedRow(r2.data(), map2, 3, 2);
    EXPECT_EQ(Row(r2.begin(), r2.begin() + 6), (Row{ 0, 0x80, 5, 0x80, 255, 0x80 }));
    Row r1 = r;
    ExpandIndexedRow(r1.data(), map1, 3, 1);
    EXPECT_EQ(Row(r1.begin(), r1.begin() + 3), (Row{ 255, 250, 0 }));
    Row r3 = r;
    ExpandIndexedRow(r3.data(), map4, 3, 3);      // not a supported size
    EXPECT_EQ(r3, r);
}

TEST(RowLayout, Mirror)
{
    // Mirroring reverses the order of the pixels but keeps the bytes within each one in order.
    Row px = { 1, 1, 1, 1,  2, 2, 2, 2,  3, 3, 3, 3 };
    MirrorRow(px.data(), px.data(), 3, 4);
    EXPECT_EQ(px, (Row{ 3, 3, 3, 3,  2, 2, 2, 2,  1, 1, 1, 1 }));
    Row even = { 1, 2, 3, 4, 5, 6 };
    MirrorRow(even.data(), even.data(), 6, 1);
    EXPECT_EQ(even, (Row{ 6, 5, 4, 3, 2, 1 }));
    Row one = { 9, 8 };
    MirrorRow(one.data(), one.data(), 1, 2);
    EXPECT_EQ(one, (Row{ 9, 8 }));
    // Items wider than 8 bytes reverse in place too.
    Row wide(36);
    for (int i = 0; i < 36; i++)
        wide[i] = (u8)i;
    MirrorRow(wide.data(), wide.data(), 3, 12);
    // For i = 13 the formula gives (2 - 1) * 12 + 1 = 13: the middle item stays, while the outer
    // two change places.
    for (int i = 0; i < 36; i++)
        ASSERT_EQ(wide[i], (u8)((2 - i / 12) * 12 + i % 12)) << i;
    Row src = { 1, 2, 3, 4, 5, 6 }, dst(6, 0);
    MirrorRow(src.data(), dst.data(), 3, 2);
    EXPECT_EQ(dst, (Row{ 5, 6, 3, 4, 1, 2 }));
    EXPECT_EQ(src, (Row{ 1, 2, 3, 4, 5, 6 }));
}

} // namespace
