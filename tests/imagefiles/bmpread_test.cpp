// The image-format library's BMP reader: files of outside writers (PIL,
// ImageMagick) and of every kind they do not write (made by
// tools/make-lib-fixtures.py and checked there against PIL and
// ImageMagick) read to the fixture formulas; the edge cases and damage
// built in memory; and the resolution a JPEG, TIFF or PNG file stores.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "codec_testutil.h"
#include "imagefiles/imgio.h"
#include "imagefiles/libcodecs.h"

using namespace codectest;

namespace {

std::string LibData(const std::string &name) { return std::string(PV_TEST_DATA) + "/libfiles/" + name; }

// The levels of the 16-bit fixtures (make-lib-fixtures.py).
u32 Level(u32 q, u32 bits) { u32 m = (1u << bits) - 1; return (q * 255 + m / 2) / m; }
// The stored levels of a 16-bit pixel before widening: red and blue 0 to 31, green 0 to 63. Pixel
// (12, 6) gives 2, 14, 30.
void Q565(u32 x, u32 y, u32 q[3]) { q[0] = (x * 5 + y) % 32; q[1] = (x * 3 + y * 7) % 64; q[2] = (x + y * 3) % 32; }

enum Kind { KIND_RGB, KIND_MAPPED, KIND_BW, KIND_565, KIND_555, KIND_RGBA };

// R, G, B, A of top-down pixel (x, y) of a fixture kind.
void Want(Kind k, u32 x, u32 y, u8 out[4])
{
    // Opaque unless the RGBA case below replaces it, so the callers can compare all four bytes for
    // any kind.
    out[3] = 255;
    u32 q[3];
    switch (k) {
    case KIND_RGB: Rgb(x, y, out); break;
    case KIND_RGBA: Rgb(x, y, out); out[3] = Alpha(x, y); break;
    case KIND_MAPPED: Palette(Index(x, y), out); break;
    case KIND_BW: out[0] = out[1] = out[2] = Bit(x, y) ? 255 : 0; break;
    case KIND_565: Q565(x, y, q); out[0] = (u8)Level(q[0], 5); out[1] = (u8)Level(q[1], 6); out[2] = (u8)Level(q[2], 5); break;
    // 555 has 5 bits of green, so the 6-bit level loses its lowest bit: 14 becomes 7, which widens
    // to 58.
    case KIND_555: Q565(x, y, q); out[0] = (u8)Level(q[0], 5); out[1] = (u8)Level(q[1] >> 1, 5); out[2] = (u8)Level(q[2], 5); break;
    }
}

// Pixel x of DIB row y (bottom first) as R, G, B, A (palette pictures opaque).
void Pixel(const LibPicture &pic, u32 x, u32 y, u8 out[4])
{
    const u8 *row = LibRow(&pic, y);
    const u8 *c;
    out[3] = 255;
    if (pic.lp_bits <= 8) {
        u32 i = LibIndexAt(row, x, pic.lp_bits);
        static const u8 black[4] = {};
        // An index past the colour count reads as black, not as whatever the unused palette
        // entries hold. Entries are 4 bytes, blue first.
        c = i < pic.lp_colors ? pic.lp_palette + i * 4 : black;
    } else {
        // Above 8 bits a pixel takes 3 or 4 bytes, and the fourth counts as alpha at 32 bits
        // alone.
        c = row + (size_t)x * (pic.lp_bits / 8);
        if (pic.lp_bits == 32)
            out[3] = c[3];
    }
    // Stored as B, G, R; handed out as R, G, B like Want.
    out[0] = c[2]; out[1] = c[1]; out[2] = c[0];
}

// Compares a decoded picture with the formulas, turning the top-down y into the bottom-first row H
// - 1 - y. The size checks come first and end the function, so the loop does not read rows that
// are not there.
void ExpectPicture(const LibPicture &pic, Kind k)
{
    ASSERT_EQ((u32)W, pic.lp_width);
    ASSERT_EQ((u32)H, pic.lp_height);
    // The block must be exactly the rows, with nothing missing or left over.
    ASSERT_EQ((size_t)pic.lp_stride * H, pic.lp_pixels.size());
    for (u32 y = 0; y < (u32)H; y++)
        for (u32 x = 0; x < (u32)W; x++) {
            u8 got[4], want[4];
            Pixel(pic, x, H - 1 - y, got);
            Want(k, x, y, want);
            ASSERT_EQ(0, std::memcmp(got, want, 4)) << "pixel " << x << "," << y << ": " << (int)got[0] << " "
                                                    << (int)got[1] << " " << (int)got[2] << " " << (int)got[3];
        }
}

// A BMP built in memory: file header, information header, then `rest`.
std::vector<u8> Bmp(u32 hsize, i32 w, i32 h, u32 bits, u32 comp, u32 used, const std::vector<u8> &rest,
                    u32 offset = 0)
{
    // The fields are written into a 40-byte header, then cut to hsize.
    std::vector<u8> d(14 + (hsize > 40 ? hsize : 40), 0);
    d[0] = 'B'; d[1] = 'M';
    PutLE32(d.data() + 14, hsize);
    // The 12-byte header has 16-bit width and height, and no compression or colour count, so comp
    // and used are ignored for it.
    if (hsize == 12) {
        PutLE16(d.data() + 18, (u32)w);
        PutLE16(d.data() + 20, (u32)h);
        PutLE16(d.data() + 22, 1);
        PutLE16(d.data() + 24, bits);
    } else {
        PutLE32(d.data() + 18, (u32)w);
        // The cast keeps the bits of a negative height, which is how a top-down file or INT32_MIN
        // reaches the decoder.
        PutLE32(d.data() + 22, (u32)h);
        PutLE16(d.data() + 26, 1);
        PutLE16(d.data() + 28, bits);
        PutLE32(d.data() + 30, comp);
        PutLE32(d.data() + 46, used);
    }
    // A header of 16 bytes keeps size, width, height, planes and bits and loses what follows. One
    // of 64 bytes has zeros after the first 40.
    d.resize(14 + hsize);
    d.insert(d.end(), rest.begin(), rest.end());
    // Set after the rest is appended, so the field gives the whole length. The rows offset is
    // stored as passed, even a wrong one.
    PutLE32(d.data() + 2, (u32)d.size());
    PutLE32(d.data() + 10, offset);
    return d;
}

// Takes a copy, so the caller's bytes stay whole.
std::vector<u8> Cut(std::vector<u8> v, size_t n) { v.resize(n); return v; }

// Appends x low byte first, so a colour written 0x102030 lands as blue 0x30, green 0x20, red 0x10
// and a zero.
void Put32(std::vector<u8> *v, u32 x) { for (int i = 0; i < 4; i++) v->push_back((u8)(x >> (8 * i))); }

} // namespace

TEST(BmpRead, ReadsEveryKindOfFile)
{
    // bits is the depth after decoding: the 16-bit files and the 32-bit ones without alpha arrive
    // as 24. A dpi of 0 means that the file stores none; at this level no default is filled in.
    struct Case { const char *file; Kind kind; u32 bits; u32 dpi; u32 compression; } cases[] = {
        { "pil-bw1.bmp", KIND_BW, 1, 150, 0 },
        { "pil-mapped8.bmp", KIND_MAPPED, 8, 150, 0 },
        { "pil-rgb24.bmp", KIND_RGB, 24, 150, 0 },
        { "magick-mapped4.bmp", KIND_MAPPED, 4, 96, 0 },
        { "magick-mapped8-rle.bmp", KIND_MAPPED, 8, 96, 1 },
        { "magick-rgb565.bmp", KIND_565, 24, 72, 0 },
        { "magick-argb32.bmp", KIND_RGBA, 32, 72, 0 },
        { "hand-core-mapped8.bmp", KIND_MAPPED, 8, 0, 0 },
        { "hand-core-rgb24.bmp", KIND_RGB, 24, 0, 0 },
        { "hand-topdown-rgb24.bmp", KIND_RGB, 24, 150, 0 },
        { "hand-rle4.bmp", KIND_MAPPED, 4, 96, 2 },
        { "hand-rgb555.bmp", KIND_555, 24, 72, 0 },
        { "hand-bitfields32.bmp", KIND_RGB, 24, 0, 0 },
        { "hand-bitfields32-rgb.bmp", KIND_RGB, 24, 0, 0 },
        { "hand-topdown-bitfields10.bmp", KIND_RGB, 24, 300, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<u8> bytes = LoadFile(LibData(c.file));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(1, BmpProbe(bytes.data(), bytes.size()));
        // A BMP must not also pass as PCX.
        EXPECT_EQ(0, PcxProbe(bytes.data(), bytes.size()));
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(bytes.data(), bytes.size(), &pic));
        EXPECT_EQ(c.bits, pic.lp_bits);
        EXPECT_EQ(c.dpi, LibDpmToDpi(pic.lp_xDpm));
        EXPECT_EQ(c.dpi, LibDpmToDpi(pic.lp_yDpm));
        // Describes the file, not the picture: the pixels are already expanded, yet an RLE8 file
        // still reports 1 and an RLE4 file 2.
        EXPECT_EQ(c.compression, pic.lp_compression);
        ExpectPicture(pic, c.kind);
        // The facts alone: the same, without a pixel block.
        LibPicture facts;
        ASSERT_EQ(LIB_OK, BmpReadFacts(bytes.data(), bytes.size(), &facts));
        EXPECT_TRUE(facts.lp_pixels.empty());
        EXPECT_EQ(pic.lp_bits, facts.lp_bits);
        EXPECT_EQ(pic.lp_width, facts.lp_width);
        EXPECT_EQ(pic.lp_colors, facts.lp_colors);
        // Compares the whole palette array, so the entries past lp_colors must agree as well.
        EXPECT_EQ(0, std::memcmp(pic.lp_palette, facts.lp_palette, sizeof pic.lp_palette));
        // What the library writes of it reads back the same.
        std::vector<u8> out;
        ASSERT_EQ(LIB_OK, BmpEncode(pic, false, &out));
        LibPicture back;
        ASSERT_EQ(LIB_OK, BmpDecode(out.data(), out.size(), &back));
        // The picture with alpha must still encode and decode without an error, but its pixels are
        // not compared.
        if (c.kind != KIND_RGBA)
            ExpectPicture(back, c.kind);
    }
}

TEST(BmpRead, SmallKindsAndTheirEdges)
{
    // 2 bits: widened to 4-bit indices.
    {
        std::vector<u8> rest;
        for (u32 i = 0; i < 4; i++) Put32(&rest, i * 0x404040);
        // 0x1B is 00 01 10 11 in bits, the indices 0 to 3, and 0x80 starts with 10, the 2. Two
        // zero bytes pad the row to 4.
        rest.insert(rest.end(), { 0x1B, 0x80, 0, 0 });     // 0 1 2 3, 2
        std::vector<u8> d = Bmp(40, 5, 1, 2, 0, 0, rest);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(4u, pic.lp_bits);
        for (u32 x = 0; x < 5; x++)
            EXPECT_EQ(x < 4 ? x : 2u, LibIndexAt(LibRow(&pic, 0), x, 4)) << x;
        // Byte 4 is the blue of entry 1, so the four colours survive the widening.
        EXPECT_EQ(0x40, pic.lp_palette[4]);
    }
    // A table of 2 colours used for 4 bits; indices past it are black, and
    // the rows start where the file header says (past a gap).
    {
        std::vector<u8> rest;
        Put32(&rest, 0x102030);
        Put32(&rest, 0x405060);
        rest.insert(rest.end(), { 9, 9, 9, 9 });           // a gap before the rows
        rest.insert(rest.end(), { 0x01, 0xF0, 0, 0 });
        // The table of two entries ends at byte 62, and the offset of 66 skips the 4 gap bytes. A
        // reader that ignored it would take the 9s for pixels.
        std::vector<u8> d = Bmp(40, 3, 1, 4, 0, 2, rest, 14 + 40 + 12);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(2u, pic.lp_colors);
        u8 px[4];
        Pixel(pic, 1, 0, px);
        // The row bytes 0x01 0xF0 hold the indices 0, 1 and 15. Index 1 is 0x405060, with red
        // 0x40.
        EXPECT_EQ(0x40, px[0]);
        Pixel(pic, 2, 0, px);
        // Index 15 lies past the two colours; the OR is 0 only if all three channels are.
        EXPECT_EQ(0, px[0] | px[1] | px[2]);
    }
    // 8 bits with no colours-used count and the rows right after 3 entries:
    // the table stops where the rows begin.
    {
        std::vector<u8> rest;
        for (u32 i = 0; i < 3; i++) Put32(&rest, 0x010101 * (i + 1));
        rest.insert(rest.end(), { 2, 1, 0, 0 });
        // At 8 bits a count of 0 would mean 256 entries, 1024 bytes. The offset of 66 leaves room
        // for (66 - 54) / 4 = 3.
        std::vector<u8> d = Bmp(40, 3, 1, 8, 0, 0, rest, 14 + 40 + 12);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(3u, pic.lp_colors);
        EXPECT_EQ(2u, LibRow(&pic, 0)[0]);
    }
    // An offset of 0 means "after the table"; the last row may lack its padding.
    {
        // Three rows of one pixel, each 3 bytes and a pad, except the last: 11 bytes where full
        // rows would take 12.
        std::vector<u8> rest = { 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9 };
        std::vector<u8> d = Bmp(40, 1, 3, 24, 0, 0, rest, 0);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(7, LibRow(&pic, 2)[0]);
    }
    // An alpha mask whose alpha is 0 everywhere: no alpha, 24 bits. With
    // alpha in one pixel: 32 bits.
    for (u32 a : { 0u, 0x80u }) {
        std::vector<u8> rest;
        // The red, green, blue and alpha masks, in the order in which they follow a 40-byte
        // header.
        for (u32 m : { 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u }) Put32(&rest, m);
        Put32(&rest, 0x00112233);
        Put32(&rest, a << 24 | 0x445566);
        std::vector<u8> d = Bmp(40, 2, 1, 32, 6, 0, rest);     // BI_ALPHABITFIELDS
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(a ? 32u : 24u, pic.lp_bits);
        u8 px[4];
        Pixel(pic, 1, 0, px);
        EXPECT_EQ(0x44, px[0]);
        EXPECT_EQ(a ? 0x80 : 255, px[3]);
        Pixel(pic, 0, 0, px);
        // Once one pixel has alpha the channel is real for the whole picture, so the zero of pixel
        // 0 stays 0 and is not made opaque.
        EXPECT_EQ(a ? 0 : 255, px[3]);
    }
    // 32 bits without masks: the fourth byte is no alpha.
    {
        std::vector<u8> rest;
        // Stored as 33 22 11 7F. The 7F is dropped, and blue 0x33 comes first in the row.
        Put32(&rest, 0x7F112233);
        std::vector<u8> d = Bmp(40, 1, 1, 32, 0, 0, rest);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(24u, pic.lp_bits);
        EXPECT_EQ(0x33, LibRow(&pic, 0)[0]);
    }
    // The OS/2 2.x header of 16 bytes: the missing fields are 0.
    {
        // Black and white as 4-byte entries, then 0x40, which is 01 in bits: pixel 0 is black and
        // pixel 1 white.
        std::vector<u8> rest = { 0, 0, 0, 0, 255, 255, 255, 0, 0x40, 0, 0, 0 };
        std::vector<u8> d = Bmp(16, 2, 1, 1, 0, 0, rest);
        LibPicture pic;
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(1u, LibIndexAt(LibRow(&pic, 0), 1, 1));
        EXPECT_EQ(255, pic.lp_palette[4]);
    }
}

TEST(BmpRead, RunLengthCodesStayInsideThePicture)
{
    std::vector<u8> table;
    for (u32 i = 0; i < 16; i++) Put32(&table, i * 0x111111);
    // row0 is the bottom row, where the codes start. A pair is a count and a value; after a zero,
    // 0 ends the line, 1 ends the bitmap, 2 moves by the next two bytes, and 3 or more stores that
    // many pixels. In the first case 9, 5 fills the four pixels and drops the other five, 0, 0
    // goes up a line, and 2, 7 writes two 7s.
    struct Case { const char *what; u32 bits; std::vector<u8> codes; std::vector<u8> row0, row1; } cases[] = {
        { "RLE8 run past the row, then the next line", 8, { 9, 5, 0, 0, 2, 7, 0, 1 }, { 5, 5, 5, 5 }, { 7, 7, 0, 0 } },
        { "RLE8 stored stretch, padded", 8, { 0, 3, 1, 2, 3, 0, 1, 4, 0, 1 }, { 1, 2, 3, 4 }, { 0, 0, 0, 0 } },
        { "RLE8 delta right and up", 8, { 0, 2, 3, 1, 1, 9, 0, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 9 } },
        { "RLE8 delta past the picture ends it", 8, { 0, 2, 200, 200, 3, 9, 0, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "RLE8 no end of bitmap", 8, { 2, 6 }, { 6, 6, 0, 0 }, { 0, 0, 0, 0 } },
        { "RLE8 stored stretch cut by the file's end", 8, { 0, 4, 1, 2 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "RLE4 runs alternate nibbles", 4, { 3, 0x12, 0, 0, 4, 0xAB, 0, 1 }, { 1, 2, 1, 0 }, { 10, 11, 10, 11 } },
        { "RLE4 stored stretch of 3, padded to a word", 4, { 0, 3, 0x34, 0x50, 1, 0x90, 0, 1 }, { 3, 4, 5, 9 }, { 0, 0, 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> rest = table;
        // At 8 bits a colour count of 0 means 256 entries, so the 16 are filled up with 240 zero
        // ones. Without them the codes would be read as colours.
        if (c.bits == 8) rest.resize(rest.size() + 240 * 4, 0);
        rest.insert(rest.end(), c.codes.begin(), c.codes.end());
        std::vector<u8> d = Bmp(40, 4, 2, c.bits, c.bits == 8 ? 1 : 2, 0, rest);
        LibPicture pic;
        // Codes that overrun the row, leave the picture or stop early are no error; pixels they do
        // not reach stay 0.
        ASSERT_EQ(LIB_OK, BmpDecode(d.data(), d.size(), &pic));
        EXPECT_EQ(c.bits == 8 ? 1u : 2u, pic.lp_compression);
        for (u32 x = 0; x < 4; x++) {
            EXPECT_EQ(c.row0[x], LibIndexAt(LibRow(&pic, 0), x, c.bits)) << "row 0 pixel " << x;
            EXPECT_EQ(c.row1[x], LibIndexAt(LibRow(&pic, 1), x, c.bits)) << "row 1 pixel " << x;
        }
    }
}

TEST(BmpRead, RefusesDamageAndWhatItDoesNotRead)
{
    std::vector<u8> good = LoadFile(LibData("hand-bitfields32.bmp"));
    ASSERT_FALSE(good.empty());
    LibPicture pic;
    ASSERT_EQ(LIB_OK, BmpDecode(good.data(), good.size(), &pic));
    // Every cut of a good file is refused or read without harm; one cut
    // inside the rows is refused.
    for (size_t n = 0; n < good.size(); n++) {
        LibPicture p;
        int e = BmpDecode(good.data(), n, &p);
        // This covers the empty input and the file short of its last byte.
        EXPECT_NE(LIB_OK, e) << n;
    }
    // Each case is built so that one thing is wrong. The 100000 x 100000 picture is run-length
    // coded with a full colour table, so the file's size cannot refuse it, only the pixel limit.
    // INT32_MIN has no positive counterpart to turn it into. Compression 3 means bit fields after
    // a 40-byte header, but Huffman coding after the 64-byte OS/2 one, so the header size decides
    // the error.
    struct Case { const char *what; std::vector<u8> bytes; int result; } cases[] = {
        { "no width", Bmp(40, 0, 1, 24, 0, 0, { 0, 0, 0, 0 }), LIB_ERR_CORRUPT },
        { "negative width", Bmp(40, -3, 1, 24, 0, 0, { 0, 0, 0, 0 }), LIB_ERR_CORRUPT },
        { "no height", Bmp(40, 1, 0, 24, 0, 0, { 0, 0, 0, 0 }), LIB_ERR_CORRUPT },
        { "the smallest height", Bmp(40, 1, INT32_MIN, 24, 0, 0, { 0, 0, 0, 0 }), LIB_ERR_CORRUPT },
        { "too many pixels", Bmp(40, 100000, 100000, 8, 1, 0, std::vector<u8>(1024 + 2, 0)), LIB_ERR_MEMORY },
        { "rows past the file", Bmp(40, 1000, 1000, 24, 0, 0, std::vector<u8>(16, 0)), LIB_ERR_CORRUPT },
        { "3 bits", Bmp(40, 1, 1, 3, 0, 0, std::vector<u8>(64, 0)), LIB_ERR_DEPTH },
        { "RLE8 of 4 bits", Bmp(40, 1, 1, 4, 1, 0, std::vector<u8>(80, 0)), LIB_ERR_CORRUPT },
        { "bit fields of 24 bits", Bmp(40, 1, 1, 24, 3, 0, std::vector<u8>(16, 0)), LIB_ERR_CORRUPT },
        { "masks past the file", Bmp(40, 1, 1, 32, 3, 0, { 0, 0, 0xFF, 0 }), LIB_ERR_CORRUPT },
        { "embedded JPEG", Bmp(40, 1, 1, 0, 4, 0, std::vector<u8>(16, 0)), LIB_ERR_FORMAT },
        { "embedded PNG", Bmp(40, 1, 1, 0, 5, 0, std::vector<u8>(16, 0)), LIB_ERR_FORMAT },
        { "OS/2 Huffman", Bmp(64, 1, 1, 1, 3, 0, std::vector<u8>(16, 0)), LIB_ERR_FORMAT },
        { "colour table past the file", Bmp(40, 1, 1, 8, 0, 0, std::vector<u8>(100, 0)), LIB_ERR_CORRUPT },
        { "header longer than the file", Cut(Bmp(40, 1, 1, 24, 0, 0, {}), 30), LIB_ERR_CORRUPT },
        { "header size 13", Bmp(13, 1, 1, 24, 0, 0, std::vector<u8>(16, 0)), LIB_ERR_CORRUPT },
        { "rows offset past the file", Bmp(40, 1, 1, 24, 0, 0, { 0, 0, 0, 0 }, 5000), LIB_ERR_CORRUPT },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibPicture p;
        EXPECT_EQ(c.result, BmpDecode(c.bytes.data(), c.bytes.size(), &p));
        LibPicture f;
        // The facts must fail with the same code as the decoder, even for damage in the rows, so a
        // file whose facts can be read is not refused later for one of these reasons.
        EXPECT_EQ(c.result, BmpReadFacts(c.bytes.data(), c.bytes.size(), &f));
    }
    // A header size beyond reason; an OS/2 bitmap array.
    std::vector<u8> big = good;
    // The largest signed 32-bit value: adding the 14 bytes of the file header in that type would
    // overflow.
    PutLE32(big.data() + 14, 0x7FFFFFFF);
    EXPECT_EQ(LIB_ERR_CORRUPT, BmpDecode(big.data(), big.size(), &pic));
    std::vector<u8> ba = good;
    ba[1] = 'A';
    // The probe accepts the array as BMP although the decoder refuses it, so the caller learns
    // that the format is not read, not that the file is unknown.
    EXPECT_EQ(1, BmpProbe(ba.data(), ba.size()));
    EXPECT_EQ(LIB_ERR_FORMAT, BmpDecode(ba.data(), ba.size(), &pic));
    EXPECT_EQ(0, BmpProbe((const u8 *)"GIF89a", 6));
    EXPECT_EQ(LIB_ERR_CORRUPT, BmpDecode(nullptr, 0, &pic));
}

// {==== resolutions

TEST(LibResolution, ConversionsRound)
{
    EXPECT_EQ(11811u, LibDpiToDpm(300));
    EXPECT_EQ(300u, LibDpmToDpi(11811));     // 11811 x 0.0254 = 299.9994
    // 72 / 0.0254 is 2834.6, which rounds up. The next line reads the 2834 of writers that cut it,
    // 71.98 dpi, as 72 too.
    EXPECT_EQ(2835u, LibDpiToDpm(72));
    EXPECT_EQ(72u, LibDpmToDpi(2834));
    EXPECT_EQ(96u, LibDpmToDpi(3779));
    EXPECT_EQ(0u, LibDpmToDpi(0));
    EXPECT_EQ(0u, LibDpiToDpm(0));
    // One dpi is about 39 dots per metre, so rounding to a whole number moves the value by far
    // less than half a dpi and the way back is exact.
    for (u32 dpi = 1; dpi <= 4800; dpi++)
        ASSERT_EQ(dpi, LibDpmToDpi(LibDpiToDpm(dpi))) << dpi;
    // The product does not fit 32 bits, so the result stays at the largest value and does not
    // wrap.
    EXPECT_EQ(0xFFFFFFFFu, LibDpiToDpm(0xFFFFFFFFu));
}

TEST(LibResolution, WhatFilesStore)
{
    struct Case { const char *file; int page; int stored; u32 dpi; } cases[] = {
        { "pil-grey8.jpg", 0, 0, 0 },                  // JFIF with units 0: an aspect only
        { "pil-rgb24-300dpi.jpg", 0, 1, 300 },
        { "pil-rgb24-nores.tif", 0, 0, 0 },
        { "magick-rgb24-pages3.tif", 0, 1, 200 },
        { "magick-rgb24-pages3.tif", 2, 1, 200 },
        { "magick-rgb24-pages3.tif", 3, 0, 0 },        // no such page
        { "pil-mapped8-pages3.gif", 0, 0, 0 },
        { "pil-rgb24.pcx", 0, 0, 0 },                  // not read here
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<u8> bytes = LoadFile(LibData(c.file));
        ASSERT_FALSE(bytes.empty());
        u32 x = 7, y = 7;
        EXPECT_EQ(c.stored, LibStoredResolution(bytes.data(), bytes.size(), c.page, &x, &y));
        EXPECT_EQ(c.dpi, LibDpmToDpi(x));
        EXPECT_EQ(c.dpi, LibDpmToDpi(y));
        // Every cut of the file is read without harm.
        for (size_t n = 0; n < bytes.size(); n += 7)
            LibStoredResolution(bytes.data(), n, c.page, &x, &y);
    }
    // JFIF in dots per centimetre; EXIF when JFIF gives none; TIFF in
    // centimetres, with the unit "none", big-endian; PNG pHYs.
    std::vector<u8> jfifCm = { 0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 2, 0, 118, 0, 118, 0, 0,
                               0xFF, 0xD9 };
    u32 x, y;
    EXPECT_EQ(1, LibStoredResolution(jfifCm.data(), jfifCm.size(), 0, &x, &y));
    // 118 dots per centimetre are 11800 per metre.
    EXPECT_EQ(11800u, x);
    // Builds a TIFF with one directory at offset 8 and no pixels, in either byte order. Its three
    // entries are both resolutions and the unit.
    auto tiff = [](bool le, u32 unit, u32 num, u32 den) {
        std::vector<u8> t = le ? std::vector<u8>{ 'I', 'I', 42, 0, 8, 0, 0, 0 }
                               : std::vector<u8>{ 'M', 'M', 0, 42, 0, 0, 0, 8 };
        auto p16 = [&](u32 v) { if (le) { t.push_back((u8)v); t.push_back((u8)(v >> 8)); }
                                else { t.push_back((u8)(v >> 8)); t.push_back((u8)v); } };
        auto p32 = [&](u32 v) { if (le) for (int i = 0; i < 4; i++) t.push_back((u8)(v >> (8 * i)));
                                else for (int i = 3; i >= 0; i--) t.push_back((u8)(v >> (8 * i))); };
        p16(3);
        // The fraction's offset is 50: 8 bytes of header, 2 of entry count, 3 entries of 12 bytes
        // and 4 for the link to the next directory. Both resolutions point to the same fraction,
        // so a new entry must move this offset.
        p16(282); p16(5); p32(1); p32(8 + 2 + 36 + 4);
        p16(283); p16(5); p32(1); p32(8 + 2 + 36 + 4);
        // A 16-bit value sits in the first half of the 4-byte field in both byte orders, so it is
        // written as two halves.
        p16(296); p16(3); p32(1); p16(unit); p16(0);
        p32(0);
        p32(num); p32(den);
        return t;
    };
    // 1181 / 10 is 118.1 per centimetre, 11810 per metre. Dividing in whole numbers first would
    // give 11800.
    std::vector<u8> t = tiff(true, 3, 1181, 10);
    EXPECT_EQ(1, LibStoredResolution(t.data(), t.size(), 0, &x, &y));
    EXPECT_EQ(11810u, x);
    t = tiff(false, 2, 600, 2);
    EXPECT_EQ(1, LibStoredResolution(t.data(), t.size(), 0, &x, &y));
    EXPECT_EQ(300u, LibDpmToDpi(y));
    // Unit 1 makes the numbers an aspect ratio, so nothing counts as stored.
    t = tiff(true, 1, 300, 1);
    EXPECT_EQ(0, LibStoredResolution(t.data(), t.size(), 0, &x, &y));
    // A denominator of 0 must count as no resolution and must not be divided by.
    t = tiff(true, 2, 300, 0);
    EXPECT_EQ(0, LibStoredResolution(t.data(), t.size(), 0, &x, &y));
    // The JFIF part has unit 0 and density 1 by 1, so the reader has to go on to the APP1 segment
    // that starts here.
    std::vector<u8> exif = { 0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
                             0xFF, 0xE1 };
    std::vector<u8> body = { 'E', 'x', 'i', 'f', 0, 0 };
    // The offsets inside this TIFF count from its own first byte, after the 6 bytes of the Exif
    // mark.
    t = tiff(false, 2, 72, 1);
    body.insert(body.end(), t.begin(), t.end());
    // The segment length is big-endian and counts its own two bytes but not the marker: 6 + 58 + 2
    // = 66.
    exif.push_back((u8)((body.size() + 2) >> 8));
    exif.push_back((u8)(body.size() + 2));
    exif.insert(exif.end(), body.begin(), body.end());
    exif.insert(exif.end(), { 0xFF, 0xD9 });
    EXPECT_EQ(1, LibStoredResolution(exif.data(), exif.size(), 0, &x, &y));
    EXPECT_EQ(72u, LibDpmToDpi(x));
    std::vector<u8> png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 9, 'p', 'H', 'Y', 's',
                            0, 0, 0x0E, 0xC3, 0, 0, 0x0E, 0xC3, 1, 0, 0, 0, 0 };
    EXPECT_EQ(1, LibStoredResolution(png.data(), png.size(), 0, &x, &y));
    // 0x0EC3 is 3779. PNG stores dots per metre, so the value arrives unconverted.
    EXPECT_EQ(3779u, x);
    // Byte 24 is the chunk's unit: 8 bytes of signature, 8 of length and type, and two 4-byte
    // densities come before it.
    png[24] = 0;                                       // an aspect only
    EXPECT_EQ(0, LibStoredResolution(png.data(), png.size(), 0, &x, &y));
    // The call must clear x, which still held 3779 from the read before.
    EXPECT_EQ(0u, x);
}

// }==== resolutions
