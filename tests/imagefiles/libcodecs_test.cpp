// The image-format library's own codecs: PCX files of outside writers read
// back to their pixels, our PCX, BMP (plain and RLE8), colour-mapped TGA
// and LZW TIFF judged by PIL and ImageMagick, damaged PCX refused; and the
// portable pieces of the bridge (DIB layout, palette expansion, header
// facts, error texts, format ids, preview fit).
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "codec_testutil.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgfilelib.h"
#include "imagefiles/imgio.h"
#include "imagefiles/libcodecs.h"

using namespace codectest;

namespace {

std::string LibData(const std::string &name) { return std::string(PV_TEST_DATA) + "/libfiles/" + name; }

// Pixel x of DIB row y (bottom first) as R, G, B.
void PixelRgb(const LibPicture &pic, u32 x, u32 y, u8 out[3])
{
    // Up to 8 bits the row holds packed indices into a palette of 4-byte entries, so index 3 reads
    // its colour at palette byte 12. Deeper rows hold the colour itself: pixel 2 starts at byte 6
    // in 24 bits and at byte 8 in 32.
    const u8 *row = LibRow(&pic, y);
    const u8 *c;
    if (pic.lp_bits <= 8)
        c = pic.lp_palette + LibIndexAt(row, x, pic.lp_bits) * 4;
    else
        c = row + (size_t)x * (pic.lp_bits / 8);
    // Palette entries and deep pixels both store blue first, so one swap serves both.
    out[0] = c[2]; out[1] = c[1]; out[2] = c[0];
}

// The fixture formulas as R, G, B of top-down pixel (x, y).
enum Kind { KIND_RGB, KIND_MAPPED, KIND_BW };
void Want(Kind k, u32 x, u32 y, u8 out[3])
{
    // A mapped pixel goes through its index to the palette colour; in black and white a set bit is
    // white, which is why Make gives entry 1 the value 255.
    if (k == KIND_RGB) Rgb(x, y, out);
    else if (k == KIND_MAPPED) Palette(Index(x, y), out);
    else out[0] = out[1] = out[2] = Bit(x, y) ? 255 : 0;
}

// The function returns void because ASSERT macros need it. A failed one leaves only this function,
// and the calling test goes on. The size is checked first so that the loops cannot read past a
// smaller picture.
void ExpectPixels(const LibPicture &pic, Kind k)
{
    ASSERT_EQ((u32)W, pic.lp_width);
    ASSERT_EQ((u32)H, pic.lp_height);
    for (u32 y = 0; y < (u32)H; y++)
        for (u32 x = 0; x < (u32)W; x++) {
            u8 got[3], want[3];
            // The fixtures count y from the top and the picture's rows from the bottom, so fixture
            // row 0 is picture row H - 1.
            PixelRgb(pic, x, H - 1 - y, got);
            Want(k, x, y, want);
            ASSERT_EQ(0, std::memcmp(got, want, 3)) << "pixel " << x << "," << y;
        }
}

// A picture of the fixture pixels in the codecs' layout.
LibPicture Make(Kind k, u32 bits)
{
    // The loops below handle 1, 8, 24 and 32 bits only; at 4 bits the byte step bits / 8 would be
    // 0 and every pixel of a row would land on the same bytes.
    LibPicture pic;
    EXPECT_EQ(LIB_OK, LibPictureAlloc(&pic, W, H, bits));
    pic.lp_xDpm = pic.lp_yDpm = LibDpiToDpm(150);
    if (bits <= 8) {
        pic.lp_colors = 1u << bits;
        // The mapped palette repeats its 16 colours through all 256 entries, so entry 17 equals
        // entry 1; the black and white one has just entries 0 and 1.
        for (u32 i = 0; i < pic.lp_colors; i++) {
            u8 c[3];
            if (k == KIND_BW) c[0] = c[1] = c[2] = i ? 255 : 0;
            else Palette(i % 16, c);
            pic.lp_palette[i * 4] = c[2]; pic.lp_palette[i * 4 + 1] = c[1]; pic.lp_palette[i * 4 + 2] = c[0];
        }
    }
    for (u32 y = 0; y < (u32)H; y++) {
        u8 *row = LibRow(&pic, H - 1 - y);
        for (u32 x = 0; x < (u32)W; x++) {
            if (bits == 1) {
                // The leftmost pixel is the top bit: x = 10 sets mask 0x20 in byte 1. Only set
                // bits are written, so the clear ones rely on rows that start at zero.
                if (Bit(x, y)) row[x >> 3] |= (u8)(0x80 >> (x & 7));
            } else if (bits == 8)
                row[x] = Index(x, y);
            else {
                u8 c[3];
                Rgb(x, y, c);
                u8 *px = row + (size_t)x * (bits / 8);
                px[0] = c[2]; px[1] = c[1]; px[2] = c[0];
                if (bits == 32) px[3] = 255;
            }
        }
    }
    return pic;
}

// Builds the judges' reference: top row first, R, G, B, no row padding, W x H x 3 bytes. Its one
// call stands under PV_OUTSIDE_JUDGES, so without the attribute other builds could warn of an
// unused function.
[[maybe_unused]] std::vector<u8> RawRgb(Kind k)
{
    std::vector<u8> raw;
    for (u32 y = 0; y < (u32)H; y++)
        for (u32 x = 0; x < (u32)W; x++) {
            u8 c[3];
            Want(k, x, y, c);
            raw.insert(raw.end(), c, c + 3);
        }
    return raw;
}

} // namespace

TEST(LibCodecs, ReadsPcxOfOutsideWriters)
{
    struct Case { const char *file; Kind kind; u32 bits; } cases[] = {
        { "pil-bw1.pcx", KIND_BW, 1 },
        { "pil-mapped8.pcx", KIND_MAPPED, 8 },
        { "pil-rgb24.pcx", KIND_RGB, 24 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<u8> bytes = LoadFile(LibData(c.file));
        ASSERT_FALSE(bytes.empty());
        // The probe must accept the file by its bytes alone, before the decoder is tried on it.
        ASSERT_EQ(1, PcxProbe(bytes.data(), bytes.size()));
        LibPicture pic;
        ASSERT_EQ(LIB_OK, PcxDecode(bytes.data(), bytes.size(), &pic));
        EXPECT_EQ(c.bits, pic.lp_bits);
        EXPECT_EQ(100u, LibDpmToDpi(pic.lp_xDpm));     // PIL writes 100 dpi whatever it is asked
        ExpectPixels(pic, c.kind);
    }
}

TEST(LibCodecs, OwnFilesReadBackAndAgreeWithOutsideReaders)
{
    // The encoders differ in their arguments, so captureless lambdas, which convert to this plain
    // function pointer, fix the flags: true asks BmpEncode for RLE8 and TiffLibEncode for LZW.
    struct Case { const char *name; Kind kind; u32 bits; int (*encode)(const LibPicture &, std::vector<u8> *); };
    auto pcx = [](const LibPicture &p, std::vector<u8> *o) { return PcxEncode(p, o); };
    auto bmp = [](const LibPicture &p, std::vector<u8> *o) { return BmpEncode(p, false, o); };
    auto rle = [](const LibPicture &p, std::vector<u8> *o) { return BmpEncode(p, true, o); };
    auto tga = [](const LibPicture &p, std::vector<u8> *o) { return TgaMappedEncode(p, o); };
    auto tif = [](const LibPicture &p, std::vector<u8> *o) { return TiffLibEncode(p, true, o); };
    auto tifPlain = [](const LibPicture &p, std::vector<u8> *o) { return TiffLibEncode(p, false, o); };
    Case cases[] = {
        { "ours-bw1.pcx", KIND_BW, 1, pcx }, { "ours-mapped8.pcx", KIND_MAPPED, 8, pcx },
        { "ours-rgb24.pcx", KIND_RGB, 24, pcx }, { "ours-rgb32.pcx", KIND_RGB, 32, pcx },
        { "ours-rgb24.bmp", KIND_RGB, 24, bmp }, { "ours-rgb32.bmp", KIND_RGB, 32, bmp },
        { "ours-mapped8.bmp", KIND_MAPPED, 8, bmp }, { "ours-mapped8-rle.bmp", KIND_MAPPED, 8, rle },
        { "ours-mapped8.tga", KIND_MAPPED, 8, tga },
        { "ours-mapped8-lzw.tif", KIND_MAPPED, 8, tif }, { "ours-rgb24-lzw.tif", KIND_RGB, 24, tif },
        { "ours-mapped8.tif", KIND_MAPPED, 8, tifPlain },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibPicture pic = Make(c.kind, c.bits);
        std::vector<u8> out;
        ASSERT_EQ(LIB_OK, c.encode(pic, &out));
        // Only PCX is decoded again here. For the other formats a build without PV_OUTSIDE_JUDGES
        // checks no more than that the encoder reports LIB_OK.
        if (std::strstr(c.name, ".pcx")) {
            LibPicture back;
            ASSERT_EQ(LIB_OK, PcxDecode(out.data(), out.size(), &back));
            // Colours are compared, not the depth, so the 32-bit picture may come back with
            // another bit count.
            ExpectPixels(back, c.kind);
            EXPECT_EQ(150u, LibDpmToDpi(back.lp_xDpm));
        }
#ifdef PV_OUTSIDE_JUDGES
        // The raw pixels go beside the encoded file because each judge compares the two; both are
        // removed once the judges have run.
        std::string file = ScratchFile(c.name, out), raw = ScratchFile(std::string(c.name) + ".raw", RawRgb(c.kind));
        EXPECT_EQ(0, Judge("pil " + file + " " + raw + " RGB"));
        // ImageMagick 6 reads 1-bit PCX inverted, PIL's own files included.
        if (c.kind != KIND_BW) {
            EXPECT_EQ(0, Judge("magick " + file + " " + raw + " rgb"));
        }
        if (std::strstr(c.name, ".tif")) {
            EXPECT_EQ(0, Judge("tiffinfo " + file));
        }
        std::remove(file.c_str());
        std::remove(raw.c_str());
#endif
    }
}

TEST(LibCodecs, Rle8PacksRunsAndStretches)
{
    // One row: a long run, a stretch of singles, a pair, one odd byte.
    LibPicture pic;
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 12, 1, 8));
    const u8 row[12] = { 5, 5, 5, 5, 5, 1, 2, 3, 7, 7, 9, 200 };
    std::memcpy(LibRow(&pic, 0), row, 12);
    std::vector<u8> out;
    ASSERT_EQ(LIB_OK, BmpEncode(pic, true, &out));
    // Read in pairs: 5,5 is five times 5; 0,3 opens a stretch of three literal bytes 1, 2, 3 with
    // a 0 to keep the length even; 2,7 is the pair. The last two singles are runs of one, since a
    // stretch needs at least three pixels (0,2 would mean a move). 0,1 ends the bitmap, with no
    // end-of-line mark before it.
    const u8 want[] = { 5, 5, 0, 3, 1, 2, 3, 0, 2, 7, 1, 9, 1, 200, 0, 1 };
    // Byte 10 of the file header holds the offset of the pixels; together with the next check it
    // proves that nothing follows the end mark.
    size_t pixels = GetLE32(out.data() + 10);
    ASSERT_EQ(pixels + sizeof want, out.size());
    EXPECT_EQ(0, std::memcmp(out.data() + pixels, want, sizeof want));
    EXPECT_EQ(1u, GetLE32(out.data() + 14 + 16));           // BI_RLE8
    // The size in the header counts the end mark too: 16 bytes here.
    EXPECT_EQ(sizeof want, GetLE32(out.data() + 14 + 20));  // image size
}

TEST(LibCodecs, RefusesDamagedPcx)
{
    LibPicture good = Make(KIND_RGB, 24);
    std::vector<u8> file;
    ASSERT_EQ(LIB_OK, PcxEncode(good, &file));
    // Each case damages a fresh copy of the good file: a value of -1 patches no byte, and a cut of
    // 0 keeps the length. Offsets 65 and 66 are the plane count and the low byte of the bytes per
    // line.
    struct Case { const char *what; size_t at; int value; size_t cut; } cases[] = {
        { "data cut short", 0, -1, file.size() - 20 },
        { "header only", 0, -1, 128 },
        { "shorter than a header", 0, -1, 100 },
        { "xmax before xmin", 8, 0, 0 },
        { "line bytes below the width", 66, 2, 0 },
        { "five planes", 65, 5, 0 },
        { "bad magic", 0, 0x0B, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bad = file;
        if (c.value >= 0) {
            bad[c.at] = (u8)c.value;
            // One byte is not enough to put xmax below xmin: xmin becomes 5 and the high byte of
            // xmax is cleared, so the header reads 5 to 0.
            if (c.at == 8) {
                bad[4] = 5;
                bad[9] = 0;
            }
        }
        if (c.cut)
            bad.resize(c.cut);
        LibPicture pic;
        // Any error code will do for these; only the oversized header below must give
        // LIB_ERR_CORRUPT.
        EXPECT_NE(LIB_OK, PcxDecode(bad.data(), bad.size(), &pic));
    }
    // A header promising 65,536 lines of 65,535 bytes a plane in a small
    // file is refused before anything is allocated for it (it once asked
    // for gigabytes).
    std::vector<u8> huge = file;
    huge[10] = huge[11] = 0xFF;
    huge[66] = huge[67] = 0xFF;
    LibPicture pic;
    EXPECT_EQ(LIB_ERR_CORRUPT, PcxDecode(huge.data(), huge.size(), &pic));
}

// {==== the bridge's portable pieces

namespace {
// Makes a zeroed block of header plus extra bytes, the extra being room for masks, colour table
// and pixels. The header size must be at least 36, as the colour count is written at bytes 32 to
// 35.
std::vector<u8> DibHeader(u32 hsize, i32 w, i32 h, u32 bits, u32 comp, u32 used, size_t extra)
{
    std::vector<u8> d(hsize + extra, 0);
    PutLE32(d.data(), hsize);
    PutLE32(d.data() + 4, (u32)w);
    PutLE32(d.data() + 8, (u32)h);
    PutLE16(d.data() + 12, 1);
    PutLE16(d.data() + 14, bits);
    PutLE32(d.data() + 16, comp);
    PutLE32(d.data() + 32, used);
    return d;
}
}

TEST(LibBridge, FindsTheDibsParts)
{
    // The pixels follow header, masks and table, and rows round up to 4 bytes. With 16 colours
    // used the table is 64 bytes, so pixels start at 104, and 10 pixels of 8 bits take 12 bytes.
    // Bit fields after a 40-byte header add three 4-byte masks (40 + 12 = 52), while the 124-byte
    // header contains its masks and adds none.
    struct Case { const char *what; u32 hsize; i32 w, h; u32 bits, comp, used; size_t extra; int ok;
                  size_t pixels; u32 stride; } cases[] = {
        { "8 bits, 16 colours used", 40, 10, 2, 8, 0, 16, 64 + 24, 1, 40 + 64, 12 },
        { "8 bits, no count: 256 entries", 40, 4, 1, 8, 0, 0, 1024 + 4, 1, 40 + 1024, 4 },
        { "1 bit, 10 wide", 40, 10, 1, 1, 0, 0, 8 + 4, 1, 48, 4 },
        { "24 bits", 40, 3, 2, 24, 0, 0, 24, 1, 40, 12 },
        { "bit fields after a 40-byte header", 40, 2, 1, 16, 3, 0, 12 + 4, 1, 52, 4 },
        { "a longer header", 124, 2, 1, 32, 3, 0, 8, 1, 124, 8 },
        { "run-length compression", 40, 4, 1, 8, 1, 0, 1024 + 4, 0, 0, 0 },
        { "pixels past the block", 40, 100, 100, 24, 0, 0, 10, 0, 0, 0 },
        { "2 bits", 40, 4, 1, 2, 0, 0, 64, 0, 0, 0 },
        { "header larger than the block", 400, 1, 1, 24, 0, 0, 0, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> d = DibHeader(c.hsize < 40 ? 40 : c.hsize, c.w, c.h, c.bits, c.comp, c.used, c.extra);
        // The header still claims 400 bytes, but the block now ends at 100.
        if (c.hsize == 400) d.resize(100);
        AccuDibLayout l;
        ASSERT_EQ(c.ok, AccuDibFind(d.data(), d.size(), &l));
        // A refused block has no expected layout; the zeros in its case are never compared.
        if (c.ok) {
            EXPECT_EQ(c.pixels, l.dl_pixelOffset);
            EXPECT_EQ(c.stride, l.dl_stride);
        }
    }
}

TEST(LibBridge, ExpandsPaletteRowsWithBlackPastTheColoursUsed)
{
    // 1 bit, 10 pixels: pixel 0 is bit 7 of byte 0, pixel 9 bit 6 of byte 1.
    // Every pixel is opaque: the table's fourth bytes (0) are no alpha.
    u8 table[256 * 4] = {};
    table[4] = table[5] = table[6] = 255;
    // The expansion works in place: the packed indices lie at the start of a buffer that must hold
    // 4 bytes a pixel, so 10 pixels need 40 bytes though only 2 carry indices.
    u8 row[40] = { 0x80, 0x40 };
    ExpandPaletteRow(row, table, 10, 1);
    for (int x = 0; x < 10; x++) {
        EXPECT_EQ((x == 0 || x == 9) ? 255 : 0, row[x * 4]) << x;
        EXPECT_EQ(255, row[x * 4 + 3]) << x;
    }

    // 4 bits through a DIB with 2 colours used: indices 2..15 come out black.
    std::vector<u8> d = DibHeader(40, 4, 1, 4, 0, 2, 8 + 4);
    d[40] = 10; d[41] = 20; d[42] = 30;      // entry 0
    d[44] = 40; d[45] = 50; d[46] = 60;      // entry 1
    d[48] = 0x01; d[49] = 0xF2;              // pixels 0, 1, 15, 2
    AccuDibLayout l;
    ASSERT_EQ(1, AccuDibFind(d.data(), d.size(), &l));
    u8 px[16] = {};
    std::memcpy(px, d.data() + l.dl_pixelOffset, 2);
    // The table must come from the layout, not from the block: there the two entries end at byte
    // 48, and index 2 would take the pixel bytes 0x01, 0xF2 as its colour.
    ExpandPaletteRow(px, l.dl_table, 4, 4);
    const u8 want[16] = { 10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    EXPECT_EQ(0, std::memcmp(px, want, 16));

    // Palette and grey PCX files through the expansion: opaque.
    for (const char *file : { "pil-mapped8.pcx", "pil-grey8.pcx", "pil-bw1.pcx" }) {
        SCOPED_TRACE(file);
        std::vector<u8> bytes = LoadFile(LibData(file));
        LibPicture pic;
        ASSERT_EQ(LIB_OK, PcxDecode(bytes.data(), bytes.size(), &pic));
        ASSERT_LE(pic.lp_bits, 8u);
        std::vector<u8> line((size_t)pic.lp_width * 4);
        for (u32 y = 0; y < pic.lp_height; y++) {
            // Packed bytes are rounded up, so that 10 pixels of 1 bit copy 2 bytes and the last
            // partial byte is not lost.
            std::memcpy(line.data(), LibRow(&pic, y), (pic.lp_width * pic.lp_bits + 7) / 8);
            ExpandPaletteRow(line.data(), pic.lp_palette, (i32)pic.lp_width, (int)pic.lp_bits);
            for (u32 x = 0; x < pic.lp_width; x++) {
                ASSERT_EQ(255, line[x * 4 + 3]) << x << "," << y;
                // Only the grey file has its values checked, by one channel and with y turned to
                // count from the top; the other two are checked for opacity alone.
                if (std::strcmp(file, "pil-grey8.pcx") == 0) {
                    ASSERT_EQ(Grey(x, pic.lp_height - 1 - y), line[x * 4]) << x << "," << y;
                }
            }
        }
    }
}

TEST(LibBridge, HeaderFactsErrorTextsAndFormatIds)
{
    // Pixels per metre become dots per inch by x 0.0254, rounded: 2835 gives 72 and 5906 gives
    // 150. A value of 0 or below gives 300, the number passed last in the call.
    struct Case { u32 bits, comp; i32 xpm; u32 flags, dpi; } cases[] = {
        { 24, 0, 11811, 0x80600, 300 }, { 1, 0, 0, 0x80700, 300 }, { 8, 0, 2835, 0x80602, 72 },
        { 4, 1, 5906, 0x80603, 150 }, { 32, 1, -5, 0x80601, 300 },
    };
    for (const Case &c : cases) {
        ImageFileInfo info = {};
        AccuInfoFromHeader(&info, 20, 10, c.bits, c.comp, c.xpm, c.xpm, 300, 300);
        EXPECT_EQ(c.flags, info.fi_typeFlags) << c.bits;
        EXPECT_EQ(c.dpi, info.fi_resolutionX) << c.bits;
        EXPECT_EQ(20u, info.fi_width);
        EXPECT_EQ(10u, info.fi_height);
    }
    // Codes lying between known ones, such as -19 and -20, and 0 as well must still give a text,
    // the general one.
    struct Text { int result; const char *text; } texts[] = {
        { -1, "Out of Memory" }, { -7, "Format Not Supported" }, { -18, "User Cancel" },
        { -19, "Unknown Error" }, { -20, "Unknown Error" }, { -21, "Pixel Depth Unsupported" },
        { -22, "Palette Images Not Allowed" }, { -23, "Unknown Error" }, { -30, "Unknown Error" },
        { 0, "Unknown Error" },
    };
    for (const Text &t : texts)
        EXPECT_STREQ(t.text, AccuErrorText(t.result)) << t.result;
    // Pairs of argument and expected id. The mapping follows no order, and arguments without a
    // format, negative ones included, give -1.
    const int ids[][2] = { { 1, 0 }, { 3, 1 }, { 2, 2 }, { 0, 3 }, { 5, 4 }, { 4, 13 }, { 10, 14 },
                           { 18, 25 }, { 29, 41 }, { 30, -1 }, { -1, -1 }, { 100, -1 } };
    for (const auto &p : ids)
        EXPECT_EQ(p[1], AccuFormatId(p[0])) << p[0];
}

TEST(LibBridge, PreviewFitAndPageValues)
{
    u32 w, h;
    // The width binds: 100 x 50 scaled to 56 wide is 28 high, within 60. In the next call a width
    // of 56 would need 112 rows, so the height binds instead and gives 30 x 60.
    AccuPreviewFit(56, 60, 100, 50, 100, 100, &w, &h);
    EXPECT_EQ(56u, w);
    EXPECT_EQ(28u, h);
    AccuPreviewFit(56, 60, 50, 100, 100, 100, &w, &h);    // taller than wide: height bound
    EXPECT_EQ(60u, h);
    EXPECT_EQ(30u, w);
    // Page values count from 1 and results from 0, so 3 of 3 is page 2; values outside 1 to 3 fall
    // back to the first page.
    EXPECT_EQ(2, AccuPageFromValue(3, 3));
    EXPECT_EQ(0, AccuPageFromValue(0, 3));
    EXPECT_EQ(0, AccuPageFromValue(4, 3));
}

// }==== the bridge's portable pieces
