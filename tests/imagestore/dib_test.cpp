// Packed DIBs: another program's bitmaps read to 32-bit pixels or refused
// when they do not fit their block, and the DIB we write.
#include <gtest/gtest.h>
#include "imagestore/dib.h"
#include <cstring>
#include <vector>

namespace {

// Writes little-endian, the byte order of DIB headers, whatever the host's order. The vector must
// already reach at + 3, since nothing here grows it.
void Put32(std::vector<u8> &v, size_t at, u32 x) { for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i)); }
void Put16(std::vector<u8> &v, size_t at, u16 x) { v[at] = (u8)x; v[at + 1] = (u8)(x >> 8); }

// A BITMAPINFOHEADER DIB with its table, masks and zeroed rows.
std::vector<u8> Dib(i32 w, i32 h, u16 bits, u32 compression = DIB_RGB, u32 used = 0, u32 headerSize = 40)
{
    // A count of 0 means the full table, so 8 bits gives 256 entries and 1 bit gives 2; above 8
    // bits there is no table unless used asks for one.
    u32 colors = used ? used : bits <= 8 ? 1u << bits : 0;
    // Only the 40-byte header is followed by three separate 32-bit masks; longer headers hold them
    // inside.
    size_t masks = compression == DIB_BITFIELDS && headerSize == 40 ? 12 : 0;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and 271 / 32 * 4 gives 32
    // bytes. Sizes come from the magnitudes, so a negative width still gets a block of full size.
    size_t stride = ((size_t)bits * (size_t)(w < 0 ? -w : w) + 31) / 32 * 4;
    std::vector<u8> v(headerSize + masks + colors * 4 + stride * (size_t)(h < 0 ? -h : h), 0);
    Put32(v, 0, headerSize);
    Put32(v, 4, (u32)w);
    Put32(v, 8, (u32)h);
    Put16(v, 12, 1);
    Put16(v, 14, bits);
    Put32(v, 16, compression);
    Put32(v, 32, used);
    return v;
}

// Byte 0 is the lowest, so a blue, green, red, alpha pixel reads as 0xAARRGGBB.
u32 Px(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

TEST(Dib, EachDepthReadsToItsPixels)
{
    {   // 8-bit through a table of 3 colours; an index past the table is black
        std::vector<u8> v = Dib(4, 2, 8, DIB_RGB, 3);
        const u32 table[3] = { 0x000000FF, 0x0000FF00, 0x00FF0000 };
        for (int i = 0; i < 3; ++i) Put32(v, 40 + 4 * i, table[i]);
        const size_t px = 40 + 12;
        // Height is positive, so rows are stored bottom first and row 1 is the second in memory,
        // one 4-byte stride in.
        v[px + 4 + 0] = 2; v[px + 4 + 1] = 1; v[px + 4 + 2] = 0; v[px + 4 + 3] = 9;   // row 1
        DibInfo d;
        ASSERT_EQ(DIB_OK, DibParse(v.data(), v.size(), &d));
        u8 out[16];
        // The row is counted from the bottom of the picture, and both column bounds are inclusive:
        // 0 to 3 fills four pixels.
        DibRowTo32(v.data(), &d, 1, 0, 3, out);
        EXPECT_EQ(0xFFFF0000u, Px(out));
        EXPECT_EQ(0xFF00FF00u, Px(out + 4));
        EXPECT_EQ(0xFF0000FFu, Px(out + 8));
        EXPECT_EQ(0xFF000000u, Px(out + 12));
    }
    {   // 24-bit top-down: memory row 0 is the picture's top row
        std::vector<u8> v = Dib(2, -3, 24);
        const size_t stride = 8;
        v[40 + 0 * stride + 0] = 0x11;                     // top row, blue
        // Byte 5 is pixel 1's offset 3 plus 2 for red.
        v[40 + 2 * stride + 5] = 0x22;                     // bottom row, pixel 1 red
        DibInfo d;
        ASSERT_EQ(DIB_OK, DibParse(v.data(), v.size(), &d));
        EXPECT_TRUE(d.di_topDown);
        // The sign of the height goes into di_topDown; the height itself is reported positive.
        EXPECT_EQ(3, d.di_height);
        u8 out[8];
        DibRowTo32(v.data(), &d, 0, 0, 1, out);            // bottom row
        EXPECT_EQ(0xFF000000u, Px(out));
        EXPECT_EQ(0xFF220000u, Px(out + 4));
        DibRowTo32(v.data(), &d, 2, 0, 0, out);
        EXPECT_EQ(0xFF000011u, Px(out));
    }
    {   // 16-bit 5-5-5, 32-bit BI_BITFIELDS keeping its fourth byte, 1 and 4 bits
        std::vector<u8> v16 = Dib(1, 1, 16);
        // Red 31, green 16 and blue 1 must widen to 0xFF, 0x84 and 0x08.
        Put16(v16, 40, (u16)(31 << 10 | 16 << 5 | 1));
        std::vector<u8> v32 = Dib(1, 1, 32, DIB_BITFIELDS);
        Put32(v32, 40, 0xFF0000); Put32(v32, 44, 0xFF00); Put32(v32, 48, 0xFF);
        Put32(v32, 52, 0x80123456);
        std::vector<u8> v32z = Dib(2, 1, 32);            // no fourth byte anywhere: opaque
        Put32(v32z, 40, 0x00123456);
        std::vector<u8> v1 = Dib(9, 1, 1);
        Put32(v1, 40, 0); Put32(v1, 44, 0x00FFFFFF);
        // The highest bit is the leftmost pixel, so 0x40 sets pixel 1 and pixel 8 begins the
        // second byte.
        v1[48] = 0x40; v1[49] = 0x80;                      // pixels 1 and 8 set
        std::vector<u8> v4 = Dib(3, 1, 4);
        Put32(v4, 40 + 4 * 5, 0x00ABCDEF);
        // The 16-entry table takes 64 bytes. The high nibble comes first: 0x05 holds pixels 0 and
        // 1, 0x50 starts with pixel 2.
        v4[40 + 64] = 0x05; v4[40 + 65] = 0x50;            // pixels 1 and 2 are index 5
        struct Case { std::vector<u8> *v; i32 x; u32 want; };
        const Case cases[] = {
            { &v16, 0, 0xFFFF8408u }, { &v32, 0, 0x80123456u }, { &v32z, 0, 0xFF123456u },
            { &v1, 0, 0xFF000000u }, { &v1, 1, 0xFFFFFFFFu }, { &v1, 8, 0xFFFFFFFFu }, { &v1, 7, 0xFF000000u },
            { &v4, 0, 0xFF000000u }, { &v4, 1, 0xFFABCDEFu }, { &v4, 2, 0xFFABCDEFu },
        };
        for (const Case &c : cases) {
            DibInfo d;
            ASSERT_EQ(DIB_OK, DibParse(c.v->data(), c.v->size(), &d));
            u8 out[4];
            // Asking for one column alone makes the reader start inside a byte, as for pixel 7 at
            // 1 bit.
            DibRowTo32(c.v->data(), &d, 0, c.x, c.x, out);
            EXPECT_EQ(c.want, Px(out)) << d.di_bitCount << " x " << c.x;
        }
    }
    {   // a core header with 3-byte table entries, pixels right after its own size
        std::vector<u8> v(12 + 2 * 3 + 4, 0);
        // The core header has 16-bit width and height at 4 and 6, then planes and bit count at 8
        // and 10.
        Put32(v, 0, 12); Put16(v, 4, 2); Put16(v, 6, 1); Put16(v, 8, 1); Put16(v, 10, 1);
        v[12 + 3] = 0x10; v[12 + 4] = 0x20; v[12 + 5] = 0x30;
        v[18] = 0x40;                                      // pixel 1 is index 1
        DibInfo d;
        ASSERT_EQ(DIB_OK, DibParse(v.data(), v.size(), &d));
        u8 out[8];
        DibRowTo32(v.data(), &d, 0, 0, 1, out);
        EXPECT_EQ(0xFF302010u, Px(out + 4));
    }
}

TEST(Dib, ForeignHeadersThatDoNotFitAreRefused)
{
    struct Case { const char *what; std::vector<u8> v; int want; };
    std::vector<u8> rows = Dib(10, 10, 24);
    // The byte removed is only padding, as 30 of the 32 bytes in a row are pixels, yet the block
    // must still be refused.
    rows.resize(rows.size() - 1);
    std::vector<u8> big = Dib(1, 1, 24);
    // At 24 bits this width is 0x600000000 bits, which would wrap to 0 in 32-bit arithmetic and
    // seem to fit.
    Put32(big, 4, 0x40000000);                             // rows far past the block
    std::vector<u8> tall = Dib(1, 1, 32);
    // The smallest 32-bit integer has no positive counterpart, so it cannot be negated into a
    // top-down height.
    Put32(tall, 8, 0x80000000);
    std::vector<u8> header = Dib(1, 1, 24);
    Put32(header, 0, 4000);                                // header larger than the block
    std::vector<u8> small = Dib(1, 1, 24);
    Put32(small, 0, 20);
    std::vector<u8> tableBig = Dib(1, 1, 24);
    Put32(tableBig, 32, 0x10000000);                       // colours used past the block
    // The negative width, 24-bit bitfields and 257-colour blocks are large enough for what they
    // declare, so it is the field itself that must be refused. Run-length data is told apart as
    // unsupported rather than damaged.
    const Case cases[] = {
        { "empty", {}, DIB_DAMAGED },
        { "short header", std::vector<u8>(20, 0), DIB_DAMAGED },
        { "rle8", Dib(4, 4, 8, DIB_RLE8), DIB_UNSUPPORTED },
        { "rle4", Dib(4, 4, 4, DIB_RLE4), DIB_UNSUPPORTED },
        { "2 bits", Dib(4, 4, 2), DIB_DAMAGED },
        { "0 bits", Dib(4, 4, 0), DIB_DAMAGED },
        { "bitfields 24", Dib(4, 4, 24, DIB_BITFIELDS), DIB_DAMAGED },
        { "zero height", Dib(4, 0, 24), DIB_DAMAGED },
        { "negative width", Dib(-4, 4, 24), DIB_DAMAGED },
        { "table over 256", Dib(4, 4, 8, DIB_RGB, 257), DIB_DAMAGED },
        { "last row cut", rows, DIB_DAMAGED },
        { "huge width", big, DIB_DAMAGED },
        { "min height", tall, DIB_DAMAGED },
        { "header size", header, DIB_DAMAGED },
        { "header below 40", small, DIB_DAMAGED },
        { "colours used", tableBig, DIB_DAMAGED },
    };
    for (const Case &c : cases) {
        DibInfo d;
        EXPECT_EQ(c.want, DibParse(c.v.data(), c.v.size(), &d)) << c.what;
    }
    std::vector<u8> v5 = Dib(2, 2, 32, DIB_BITFIELDS, 0, 124);   // masks inside a long header
    DibInfo d;
    EXPECT_EQ(DIB_OK, DibParse(v5.data(), v5.size(), &d));
    // With 12 more bytes for masks after the header, the pixels would wrongly start at 136.
    EXPECT_EQ(124u, d.di_pixelOffset);
}

TEST(Dib, OurHeaderRowsAndCompositing)
{
    EXPECT_EQ(300u, DibStride(100, 24));
    // 101 pixels take 303 bytes, rounded up to 304.
    EXPECT_EQ(304u, DibStride(101, 24));
    EXPECT_EQ(404u, DibStride(101, 32));
    u8 h[40];
    DibWriteHeader(h, 100, 50, 3, 300, 72);
    std::vector<u8> v(h, h + 40);
    v.resize(40 + 300 * 50);
    DibInfo d;
    ASSERT_EQ(DIB_OK, DibParse(v.data(), v.size(), &d));
    EXPECT_EQ(24u, d.di_bitCount);
    EXPECT_FALSE(d.di_topDown);
    // Resolution is stored in pixels per metre, rounded: 300 / 0.0254 is 11811 and 72 / 0.0254 is
    // 2834.6, hence 2835.
    EXPECT_EQ(11811u, (u32)(h[24] | h[25] << 8 | h[26] << 16));
    EXPECT_EQ(2835u, (u32)(h[28] | h[29] << 8 | h[30] << 16));
    const u8 px[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    u8 out[8] = {};
    // Every fourth byte is dropped, so two pixels shrink from 8 bytes to 6.
    DibPackRow(px, out, 2, 3);
    EXPECT_EQ(0, std::memcmp(out, "\x01\x02\x03\x05\x06\x07", 6));
    const u8 color[4] = { 200, 100, 0, 255 };
    u8 row[12] = { 10, 20, 30, 0, 10, 20, 30, 255, 10, 20, 30, 128 };
    // Blends in place and leaves each alpha byte as it was. Alpha 0 gives the colour and 255 keeps
    // the pixel; at 128 the first channel is (200 * 127 + 10 * 128 + 255) >> 8 = 105. Adding 255
    // before the shift lets a full weight return its value exactly.
    RowCompositeOverColor(row, 3, color);
    const u8 want[12] = { 200, 100, 0, 0, 10, 20, 30, 255,
                          (u8)((200 * 127 + 10 * 128 + 255) >> 8), (u8)((100 * 127 + 20 * 128 + 255) >> 8),
                          (u8)((0 * 127 + 30 * 128 + 255) >> 8), 128 };
    EXPECT_EQ(0, std::memcmp(row, want, 12));
}

} // namespace
