// TIFF codec: directories and tags, strips in every compression, files of
// outside writers, our files judged by outside readers, damaged files.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "codec_testutil.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/lzw.h"
#include "imagefiles/packbits.h"
#include "imagefiles/tiffdir.h"
#include "imagefiles/tiffstrip.h"
#include "shell/mem.h"

using namespace codectest;

namespace {

// The stored pixel layouts that the fixtures and the written files share. GREYINV stores the same
// kind of bytes as GREY8 and differs in the photometric value the reader must report. BW1 is the
// one kind with less than a byte per pixel, so code that multiplies a width by Samples() must not
// be used for its rows.
enum Kind { RGB24, RGBA32, GREY8, GREYINV, PALETTE8, BW1, CMYK32 };

// Counts samples, not bytes: BW1 falls into the default and gives 1, although eight of its pixels
// share a byte.
u32 Samples(Kind k)
{
    switch (k) {
    case RGB24: return 3;
    case RGBA32: case CMYK32: return 4;
    default: return 1;
    }
}

// Row y (0 = top) as stored: samples in file order; one plane's samples
// when plane >= 0.
std::vector<u8> TiffRow(Kind kind, u32 y, u32 width = W, int plane = -1)
{
    std::vector<u8> row;
    for (u32 x = 0; x < width; x++) {
        u8 px[4];
        switch (kind) {
        case RGB24: Rgb(x, y, px); break;
        case RGBA32: Rgb(x, y, px); px[3] = Alpha(x, y); break;
        case GREY8: px[0] = Grey(x, y); break;
        case GREYINV: px[0] = Grey(x, y); break;   // the picture is 255 - Grey
        case PALETTE8: px[0] = Index(x, y); break;
        case CMYK32: Cmyk(x, y, px); break;
        case BW1:
            // Starts a new byte at every eighth pixel and fills it from the top bit down: x = 0
            // lands in bit 7 of byte 0, x = 9 in bit 6 of byte 1. Bits after the last pixel stay
            // 0. The continue below skips the sample code, because px is not set for this kind.
            if (x % 8 == 0)
                row.push_back(0);
            row.back() |= (u8)(Bit(x, y) << (7 - x % 8));
            continue;
        }
        // With a plane given, a row shrinks to one byte per pixel: plane 2 of RGB24 yields the
        // third sample of each pixel, width bytes in all instead of 3 * width.
        if (plane >= 0)
            row.push_back(px[plane]);
        else
            row.insert(row.end(), px, px + Samples(kind));
    }
    return row;
}

// A file to read and the layout its directory must give. In TIFF's numbering compression 1 is
// stored, 5 is LZW and 32773 is PackBits; predictor 2 is horizontal differencing; planar 2 keeps
// each sample in strips of its own.
struct Fixture { const char *name; Kind kind; u32 compression; u32 predictor; u32 rowsPerStrip; u32 planar; };

// ThroughTheFileWrappersOnTwoThreads picks entries 8 and 13 by index, so a new row belongs at the
// end or those indexes must move with it.
const Fixture Fixtures[] = {
    { "pil-rgb24-none.tif", RGB24, 1, 1, 7, 1 },
    { "pil-rgba32-none.tif", RGBA32, 1, 1, 7, 1 },
    { "pil-grey8-none.tif", GREY8, 1, 1, 7, 1 },
    { "pil-grey8-miniswhite.tif", GREYINV, 1, 1, 7, 1 },   // white is zero: stored 255 - grey of its picture
    { "pil-palette8-none.tif", PALETTE8, 1, 1, 7, 1 },
    { "pil-bw1-none.tif", BW1, 1, 1, 7, 1 },
    { "pil-cmyk32-none.tif", CMYK32, 1, 1, 7, 1 },
    { "tiffcp-rgb24-lzw-r3.tif", RGB24, 5, 1, 3, 1 },
    { "tiffcp-rgb24-lzw-pred-r2.tif", RGB24, 5, 2, 2, 1 },
    { "tiffcp-rgb24-packbits-r4.tif", RGB24, 32773, 1, 4, 1 },
    { "tiffcp-rgb24-be-none-r1.tif", RGB24, 1, 1, 1, 1 },
    { "tiffcp-rgb24-be-lzw-pred.tif", RGB24, 5, 2, 7, 1 },
    { "tiffcp-grey8-lzw-r3.tif", GREY8, 5, 1, 3, 1 },
    { "tiffcp-grey8-lzw-pred-r2.tif", GREY8, 5, 2, 2, 1 },
    { "tiffcp-grey8-packbits-r4.tif", GREY8, 32773, 1, 4, 1 },
    { "tiffcp-grey8-be-none-r1.tif", GREY8, 1, 1, 1, 1 },
    { "tiffcp-grey8-be-lzw-pred.tif", GREY8, 5, 2, 7, 1 },
    { "tiffcp-rgb24-planar-r3.tif", RGB24, 1, 1, 3, 2 },
    { "tiffcp-cmyk32-lzw.tif", CMYK32, 5, 1, 7, 1 },
    { "magick-rgb24-lzw.tif", RGB24, 5, 2, 7, 1 },
    { "magick-rgb24-packbits.tif", RGB24, 32773, 1, 7, 1 },
    { "magick-rgb24-grey8-pages.tif", RGB24, 1, 1, 7, 1 },       // page flags: the first directory
    { "magick-reduced-rgb24-then-grey8.tif", GREY8, 1, 1, 7, 1 }, // the reduced one is skipped
};

// Reads one fixture through a single reader in several ways: all rows at once, single rows
// backwards, and a run reaching past the image. An ASSERT that fails here leaves only this helper,
// so the caller's loop goes on to the next fixture.
void ExpectImage(ImgIo *io, const Fixture &f)
{
    // Comes first because TiffReaderLayout() below hands out the layout of the reader that this
    // call has set up on io.
    ASSERT_EQ(1, TiffReadLayout(io, TIFF_KIND_FULL)) << TiffLastStatus();
    const TiffLayout *l = TiffReaderLayout(io);
    ASSERT_TRUE(l);
    EXPECT_EQ((u32)W, l->tl_width);
    EXPECT_EQ((u32)H, l->tl_length);
    EXPECT_EQ(f.compression, l->tl_compression);
    EXPECT_EQ(f.predictor, l->tl_predictor);
    EXPECT_EQ(f.rowsPerStrip, l->tl_rowsPerStrip);
    EXPECT_EQ(f.planar, l->tl_planar);
    EXPECT_EQ(Samples(f.kind), l->tl_samplesPerPixel);
    // Both sides are booleans: photometric 0, white is zero, must appear for GREYINV and for no
    // other kind.
    EXPECT_EQ(f.kind == GREYINV, l->tl_photometric == 0);
    // Interleaved files are read as plane 0 alone. A planar RGB file is read three times, and its
    // tl_rowBytes then covers one plane's samples, which is why the expected row is built for the
    // same plane.
    u32 planes = f.planar == 2 ? l->tl_samplesPerPixel : 1;
    for (u32 p = 0; p < planes; p++) {
        int plane = f.planar == 2 ? (int)p : -1;
        // The whole image in one call.
        std::vector<u8> all((size_t)l->tl_rowBytes * H);
        ASSERT_EQ((u32)H, TiffReadRows(io, TIFF_KIND_FULL, p, 0, H, all.data(), all.size()));
        for (u32 y = 0; y < (u32)H; y++) {
            std::vector<u8> want = TiffRow(f.kind, y, W, plane);
            EXPECT_EQ(want, std::vector<u8>(all.begin() + (size_t)y * l->tl_rowBytes,
                                            all.begin() + (size_t)(y + 1) * l->tl_rowBytes))
                << "row " << y << " plane " << p;
        }
        // Rows 5.. backwards one at a time, and a run cut at the last row.
        std::vector<u8> row(l->tl_rowBytes * 2);
        // Going backwards makes the reader return to strips before the one it read last. With 3
        // rows a strip, rows 5 to 3 come from strip 1 and rows 2 to 0 from strip 0.
        for (int y = 5; y >= 0; y--) {
            ASSERT_EQ(1u, TiffReadRows(io, TIFF_KIND_FULL, p, (u32)y, 1, row.data(), row.size()));
            EXPECT_EQ(TiffRow(f.kind, (u32)y, W, plane),
                      std::vector<u8>(row.begin(), row.begin() + l->tl_rowBytes));
        }
        // Two rows are asked for and the buffer has room for both, but only one is left, so the
        // count is cut to 1 instead of the call failing.
        EXPECT_EQ(1u, TiffReadRows(io, TIFF_KIND_FULL, p, H - 1, 2, row.data(), row.size()));
    }
    // Planes count from 0, so the number of planes is the first index out of range; no row is
    // delivered and the null buffer is not needed.
    EXPECT_EQ(0u, TiffReadRows(io, TIFF_KIND_FULL, planes, 0, 1, nullptr, 0));
    EXPECT_EQ(1, TiffCloseReader(io));
    // The first close reports that there was a reader to close; a second one finds none and gives
    // 0, so a repeated close is harmless.
    EXPECT_EQ(0, TiffCloseReader(io));
}

TEST(TiffRead, FilesOfOutsideWritersGiveTheirPixels)
{
    for (const Fixture &f : Fixtures) {
        SCOPED_TRACE(f.name);
        std::vector<u8> bytes = LoadFile(DataPath(f.name));
        ASSERT_FALSE(bytes.empty());
        ImgIo io;
        ImgIoFromMemory(&io, bytes.data(), bytes.size());
        ExpectImage(&io, f);
    }
}

TEST(TiffRead, ThroughTheFileWrappersOnTwoThreads)
{
    // Each thread has its own reader: two files read at once.
    auto readMany = [](const Fixture &f, int *failures) {
        // Failures are counted in an int that belongs to this call instead of being reported
        // through test macros, so the two threads share no counter.
        PvFile file = FileOpen(DataPath(f.name).c_str(), FOPEN_READ, FSHARE_READ);
        if (file == PV_INVALID_FILE) {
            (*failures)++;
            return;
        }
        ImgIo io;
        ImgIoFromFile(&io, file);
        for (int i = 0; i < 30; i++) {
            // Sized for four samples a pixel, more than either fixture needs. Rows are packed from
            // the start of the buffer, so row 0 is its first W * Samples bytes.
            std::vector<u8> all(W * 4 * H);
            if (TiffReadRows(&io, TIFF_KIND_FULL, 0, 0, H, all.data(), all.size()) != (u32)H)
                (*failures)++;
            else if (std::vector<u8>(all.begin(), all.begin() + W * Samples(f.kind))
                     != TiffRow(f.kind, 0))
                (*failures)++;
            // Closing inside the loop makes each of the 30 passes set up its reader again, on the
            // same open file, while the other thread does the same.
            TiffCloseReader(&io);
        }
        FileClose(file);
    };
    int failA = 0, failB = 0;
    // Entries 8 and 13 are both LZW with predictor 2 and 2 rows a strip, one RGB and one grey, so
    // both threads run the decoder and the predictor at the same time.
    std::thread other(readMany, Fixtures[8], &failB);
    readMany(Fixtures[13], &failA);
    // The join must come before failB is read, since the other thread writes it until it ends.
    other.join();
    EXPECT_EQ(0, failA);
    EXPECT_EQ(0, failB);
}

TEST(TiffRead, RowsWrittenInPlace)
{
    // One interleaved and one planar file, because the same pixel position maps to different bytes
    // in the two.
    for (const char *name : { "pil-rgb24-none.tif", "tiffcp-rgb24-planar-r3.tif" }) {
        SCOPED_TRACE(name);
        std::vector<u8> bytes = LoadFile(DataPath(name));
        ImgIo io;
        // The fixture's bytes are copied into a memory writer so that the strips can be changed
        // without touching the file on disk.
        ImgIoMemoryWriter(&io);
        ASSERT_EQ((i64)bytes.size(), ImgIoWriteAt(&io, 0, bytes.data(), bytes.size()));
        ASSERT_EQ(1, TiffReadLayout(&io, 0));
        bool planar = TiffReaderLayout(&io)->tl_planar == 2;
        const u8 px[6] = { 1, 2, 3, 4, 5, 6 };
        // Writes 2 pixels from column 11 of row 4. In the planar file only plane 2 is changed, so
        // just the first two bytes of px are used there.
        ASSERT_EQ(1, TiffWriteInPlace(&io, 0, planar ? 2 : 0, 4, 11, 2, px));
        // Columns 12 and 13 would run over the end of the row, so the call is refused as a whole.
        // In the interleaved file the row read back next also shows that it left nothing behind.
        EXPECT_EQ(0, TiffWriteInPlace(&io, 0, 0, 4, 12, 2, px));
        std::vector<u8> row(W * 3);
        ASSERT_EQ(1u, TiffReadRows(&io, 0, planar ? 2 : 0, 4, 1, row.data(), row.size()));
        std::vector<u8> want = TiffRow(RGB24, 4, W, planar ? 2 : -1);
        // Patches the expected row at the same place: 2 bytes at offset 11 for one plane, or 6
        // bytes at 11 * 3 = 33 when three samples are interleaved.
        std::copy(px, px + (planar ? 2 : 6), want.begin() + (planar ? 11 : 33));
        EXPECT_EQ(want, std::vector<u8>(row.begin(), row.begin() + want.size()));
        TiffCloseReader(&io);
        ImgIoFree(&io);
    }
    std::vector<u8> lzw = LoadFile(DataPath("tiffcp-rgb24-lzw-r3.tif"));
    ImgIo io;
    ImgIoFromMemory(&io, lzw.data(), lzw.size());
    const u8 px[3] = { 1, 2, 3 };
    EXPECT_EQ(0, TiffWriteInPlace(&io, 0, 0, 0, 0, 1, px));   // compressed strips are not rewritten
    TiffCloseReader(&io);
}

TEST(TiffDir, HeaderTagsAndByteOrder)
{
    std::vector<u8> be = LoadFile(DataPath("tiffcp-rgb24-be-none-r1.tif"));
    ImgIo io;
    ImgIoFromMemory(&io, be.data(), be.size());
    TiffHeader h;
    // A good header gives its own length of 8 bytes; a header that is not accepted gives 0, as the
    // end of this test shows.
    EXPECT_EQ(8, TiffCheckHeader(&io, &h));
    EXPECT_EQ('M', h.th_order[0]);
    u32 v32 = 0;
    EXPECT_EQ(4u, TiffGetTag(&io, TIFF_KIND_FULL, TIFFTAG_SAMPLESPERPIXEL, &v32, 4));   // SHORT widened
    EXPECT_EQ(3u, v32);
    u8 v8;
    // A SHORT does not fit into one byte, so nothing is delivered and 0 is returned instead of a
    // cut value.
    EXPECT_EQ(0u, TiffGetTag(&io, TIFF_KIND_FULL, TIFFTAG_SAMPLESPERPIXEL, &v8, 1));
    u16 bits[3] = {};
    // The result is a number of bytes, three SHORTs of 2, not a number of values. They arrive in
    // the machine's own byte order although the file is big-endian.
    EXPECT_EQ(6u, TiffGetTag(&io, TIFF_KIND_FULL, TIFFTAG_BITSPERSAMPLE, bits, sizeof bits));
    EXPECT_EQ(8, bits[2]);
    // One row per strip makes the strip count equal the image height.
    EXPECT_EQ(7, TiffStripCount(&io, TIFF_KIND_FULL));
    u32 offsets[7];
    // Success is 0 here, unlike the tag setters, which return 1; the comparison after it shows
    // that the array was filled.
    EXPECT_EQ(0, TiffReadStripOffsets(&io, TIFF_KIND_FULL, offsets, 7));
    EXPECT_LT(offsets[0], offsets[6]);
    EXPECT_EQ(0, TiffFindTag(&io, TIFF_KIND_FULL, TIFFTAG_PREDICTOR, nullptr));
    // The file has no reduced-size directory, so even a tag that its full-size directory must have
    // is not found under this kind.
    EXPECT_EQ(0, TiffFindTag(&io, TIFF_KIND_REDUCED, TIFFTAG_IMAGEWIDTH, nullptr));

    std::vector<u8> im = be;
    // Turns the order mark into "IM". Both letters have to agree, so one changed byte is enough to
    // make the header invalid.
    im[0] = 'I';
    ImgIoFromMemory(&io, im.data(), im.size());
    EXPECT_EQ(0, TiffCheckHeader(&io, &h));
}

TEST(TiffDir, SettingTagsKeepsThemSortedAfterTheValues)
{
    ImgIo io;
    ImgIoMemoryWriter(&io);
    u32 width = 640, res[2] = { 300, 1 };
    u16 unit = 2;
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_IMAGEWIDTH, &width, 4));
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_XRESOLUTION, res, 8));
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_RESOLUTIONUNIT, &unit, 2));
    const u8 *b = io.io_data;
    // Little-endian header with the directory at offset 16: 8 bytes of header, then the 8 bytes of
    // the XResolution value at offset 8, then the directory.
    EXPECT_EQ(0, std::memcmp(b, "II*\0\x10\0\0\0", 8));
    EXPECT_EQ(300u, GetLE32(b + 8));
    EXPECT_EQ(1u, GetLE32(b + 12));
    // Three tags were set but six entries are there: 254, 273 and 279 are put in by the codec
    // itself. The 2-byte count sits at 16, so entry i starts at 18 + 12 * i and its value field 8
    // bytes later.
    ASSERT_EQ(6, GetLE16(b + 16));
    const u16 tags[6] = { 254, 256, 273, 279, 282, 296 };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(tags[i], GetLE16(b + 18 + 12 * i));
    EXPECT_EQ(8u, GetLE32(b + 18 + 12 * 4 + 8));        // XResolution's value offset
    // Width is entry 1 and fits into 4 bytes, so its value stands in the entry itself, at 18 + 12
    // + 8 = 38, and not behind an offset like XResolution.
    EXPECT_EQ(640u, GetLE32(b + 18 + 12 * 1 + 8));
    // Changing a value keeps one entry; a tag without a type is refused.
    width = 800;
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_IMAGEWIDTH, &width, 4));
    // Reads through io_data again and not through b, which was taken before the last write.
    EXPECT_EQ(6, GetLE16(io.io_data + 16));
    u32 got = 0;
    EXPECT_EQ(4u, TiffGetTag(&io, 0, TIFFTAG_IMAGEWIDTH, &got, 4));
    EXPECT_EQ(800u, got);
    EXPECT_EQ(0, TiffSetTag(&io, 0, 33432, &width, 4));
    ImgIoFree(&io);
}

// {==== codecs

std::vector<u8> LzwRoundTrip(const std::vector<u8> &in, std::vector<u8> *encoded = nullptr)
{
    // The coder states live on the heap and are passed in by the caller, so both must be freed on
    // the way out. The checks in this function are EXPECTs because an ASSERT cannot be used in a
    // function that returns a value.
    LzwEncoder *enc = (LzwEncoder *)MemAlloc(sizeof(LzwEncoder));
    LzwDecoder *dec = (LzwDecoder *)MemAlloc(sizeof(LzwDecoder));
    std::vector<u8> code(LzwEncodeBound(in.size()));
    i64 n = LzwEncode(in.data(), in.size(), code.data(), code.size(), enc);
    EXPECT_GT(n, 0);
    // A failed encode gives a negative count, which as a size would be enormous; the code is made
    // empty instead and the decode check below then fails in an orderly way.
    code.resize(n > 0 ? (size_t)n : 0);
    // Exactly the input's size, so the decoder must fill the output completely to give the
    // expected count.
    std::vector<u8> out(in.size());
    i64 m = LzwDecode(code.data(), code.size(), out.data(), out.size(), dec);
    EXPECT_EQ((i64)in.size(), m);
    if (encoded)
        *encoded = code;
    MemFree(enc);
    MemFree(dec);
    return out;
}

// Codes of the given widths, most significant bit first.
std::vector<u8> Codes(std::initializer_list<std::pair<u32, u32>> codes)
{
    std::vector<u8> out;
    u64 acc = 0;
    u32 bits = 0;
    for (auto c : codes) {
        // Appends each code below the bits still waiting. For 256, 'A', 257 at 9 bits each, the 27
        // bits come out as 80 10 60 20 in hex. Bits already sent stay in the upper part of acc and
        // are dropped by the cast to u8.
        acc = (acc << c.second) | c.first;
        bits += c.second;
        while (bits >= 8) {
            bits -= 8;
            out.push_back((u8)(acc >> bits));
        }
    }
    // The last code rarely ends on a byte boundary; the remaining bits move to the top of a final
    // byte and zeros fill the rest.
    if (bits)
        out.push_back((u8)(acc << (8 - bits)));
    return out;
}

TEST(TiffLzw, RoundTripsAndBounds)
{
    std::vector<u8> code;
    std::vector<u8> abab = { 'A', 'B', 'A', 'B', 'A', 'B', 'A' };
    EXPECT_EQ(abab, LzwRoundTrip(abab, &code));
    ASSERT_GE(code.size(), 2u);
    // Puts the first 9-bit code together from all of byte 0 and the top bit of byte 1; 0x80
    // followed by a 0 bit gives 256.
    EXPECT_EQ(256u, (u32)(code[0] << 1 | code[1] >> 7));     // starts with Clear
    // The encoder's output has an even length, so strips laid one after another stay on even
    // offsets.
    EXPECT_EQ(0u, code.size() % 2);

    // Long inputs: smooth wide rows (long strings, no limit between Clear
    // codes), noise (the table fills and starts afresh), one value.
    std::vector<u8> smooth(5000 * 3 * 4), noise(200000), flat(100000, 7);
    // The value climbs by one every 40 pixels and each of the three samples has its own base, so
    // strings repeat for long stretches; the sum wraps at 256.
    for (size_t i = 0; i < smooth.size(); i++)
        smooth[i] = (u8)((i / 3) / 40 + (i % 3) * 50);
    u32 seed = 12345;
    // Takes bits 16 to 23 of the generator, because the low bits of such a power-of-two generator
    // repeat after short periods and would not be noise.
    for (u8 &b : noise) {
        seed = seed * 1103515245 + 12345;
        b = (u8)(seed >> 16);
    }
    for (const std::vector<u8> *v : { &smooth, &noise, &flat }) {
        SCOPED_TRACE(v->size());
        EXPECT_TRUE(*v == LzwRoundTrip(*v));
    }

    LzwDecoder *dec = (LzwDecoder *)MemAlloc(sizeof(LzwDecoder));
    // A code equal to the next free one: A, then 258 = "AA".
    std::vector<u8> kwk = Codes({ { 256, 9 }, { 'A', 9 }, { 258, 9 }, { 257, 9 } });
    u8 out[8] = {};
    // Code 258 arrives before its entry exists. The decoder must take the previous string plus
    // that string's own first byte, "A" + "A", giving 1 + 2 = 3 bytes.
    EXPECT_EQ(3, LzwDecode(kwk.data(), kwk.size(), out, sizeof out, dec));
    EXPECT_EQ(0, std::memcmp(out, "AAA", 3));
    // A stream without Clear starts with a fresh table.
    std::vector<u8> noClear = Codes({ { 'X', 9 }, { 'Y', 9 }, { 258, 9 }, { 257, 9 } });
    // The entry 258 = "XY" is made when Y arrives, so the next code already finds it and the
    // output is X, Y, XY.
    EXPECT_EQ(4, LzwDecode(noClear.data(), noClear.size(), out, sizeof out, dec));
    EXPECT_EQ(0, std::memcmp(out, "XYXY", 4));
    // A code beyond the next free one is damage.
    std::vector<u8> bad = Codes({ { 256, 9 }, { 'A', 9 }, { 300, 9 }, { 257, 9 } });
    // After Clear and one code, 258 is the next free entry and the highest code allowed; 300 has
    // no meaning yet.
    EXPECT_EQ(-1, LzwDecode(bad.data(), bad.size(), out, sizeof out, dec));
    // Bounded by its output: a buffer of 1000 bytes for 100000 encoded
    // ones is filled and nothing more (the sanitizer watches the edge).
    LzwEncoder *enc = (LzwEncoder *)MemAlloc(sizeof(LzwEncoder));
    std::vector<u8> big(LzwEncodeBound(flat.size()));
    i64 n = LzwEncode(flat.data(), flat.size(), big.data(), big.size(), enc);
    // Allocated at exactly 1000 bytes, so a write past the end leaves the allocation. The encoder
    // below is given the same small buffer.
    u8 *small = (u8 *)MemAlloc(1000);
    EXPECT_EQ(1000, LzwDecode(big.data(), (size_t)n, small, 1000, dec));
    EXPECT_EQ(7, small[999]);
    // An encoder buffer that is too small fails instead of overrunning.
    EXPECT_EQ(-1, LzwEncode(noise.data(), noise.size(), small, 1000, enc));
    MemFree(small);
    MemFree(enc);
    MemFree(dec);
}

// A plain decoder to hold the fast one against: each entry is (prefix
// code, last byte, length), strings written back to front one byte at a
// time, only what fits.
i64 PlainLzwDecode(const std::vector<u8> &src, u8 *dst, size_t cap)
{
    // The string table as parallel arrays indexed by code. The rows for Clear and End of
    // Information stay unused, since both codes are handled before any lookup.
    std::vector<u16> prefix(LZW_TABLE), length(LZW_TABLE);
    std::vector<u8> last(LZW_TABLE), first(LZW_TABLE);
    for (u32 i = 0; i < 256; i++) {
        length[i] = 1;
        last[i] = first[i] = (u8)i;
    }
    // acc holds the bits read so far and bits says how many of its low bits are still unused. prev
    // is -1 until a first string follows a Clear, so a stream without a Clear starts in the same
    // state.
    u32 next = LZW_FIRST, width = 9, acc = 0, bits = 0;
    int prev = -1;
    size_t out = 0, in = 0;
    // Stops as soon as the output is full, without looking at later codes, so damage behind that
    // point is not reported. The fast decoder must agree on this, because the return values are
    // compared.
    while (out < cap) {
        while (bits < width && in < src.size()) {
            acc = (acc << 8) | src[in++];
            bits += 8;
        }
        // A source that ends in the middle of a code, or without End of Information, is not an
        // error: what has been decoded so far is returned.
        if (bits < width)
            break;
        bits -= width;
        u32 code = (acc >> bits) & ((1u << width) - 1);
        if (code == LZW_EOI)
            break;
        if (code == LZW_CLEAR) {
            next = LZW_FIRST;
            width = 9;
            prev = -1;
            continue;
        }
        // A code may be at most the next free one, and may equal it only when there is a previous
        // string to build it from.
        if (code > next || (code == next && prev < 0))
            return -1;
        // Marks a code whose entry does not exist yet. Its string is the previous one plus that
        // string's first byte, so c walks the previous string and len is one more than its length.
        bool fresh = code == next;
        u32 c = fresh ? (u32)prev : code;
        u32 len = length[c] + (fresh ? 1u : 0u);
        u8 head = first[c];
        size_t p = out + len;
        // The order inside the condition matters: p must step back for the extra last byte even
        // when that byte does not fit, or the walk below would place the whole string one position
        // too far.
        if (fresh && --p < cap)
            dst[p] = head;
        // Follows the prefixes from the last byte to the first, one byte a step. The length fixes
        // the number of steps, so the prefix of a single byte, which is 0, is fetched but not
        // used. Bytes beyond cap are passed over while the walk goes on.
        while (p > out) {
            if (--p < cap)
                dst[p] = last[c];
            c = prefix[c];
        }
        // Each string after the first adds the entry "previous string + first byte of this one".
        // That is why the first code after a Clear adds none. Once the table is full, decoding
        // goes on with the entries it has.
        if (prev >= 0 && next < LZW_TABLE) {
            prefix[next] = (u16)prev;
            last[next] = head;
            first[next] = first[prev];
            length[next] = (u16)(length[prev] + 1);
            next++;
            // The width grows one code early, as TIFF's LZW has it: when next becomes 511, 511 + 1
            // >= 512 holds and the following code is read with 10 bits. It stops growing at
            // LZW_MAX_BITS.
            if (next + 1 >= (1u << width) && width < LZW_MAX_BITS)
                width++;
        }
        prev = (int)code;
        // The string may reach past the output; the position is held at cap, so the count returned
        // is the number of bytes really written.
        out = out + len < cap ? out + len : cap;
    }
    return (i64)out;
}

TEST(TiffLzw, DecoderMatchesAPlainOne)
{
    // Streams of our encoder over kinds of data, and streams of random
    // codes (mostly valid, with Clear, End of Information and damage),
    // decoded into outputs of many sizes: cut short, exact, roomy.
    u32 seed = 4321;
    // Shifts away the low eight bits, whose short periods would show in the small remainders taken
    // from the result below.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<std::vector<u8>> streams;
    LzwEncoder *enc = (LzwEncoder *)MemAlloc(sizeof(LzwEncoder));
    for (int kind = 0; kind < 4; kind++)
        for (size_t n : { (size_t)1, (size_t)17, (size_t)3001, (size_t)40000 }) {
            std::vector<u8> data(n);
            // Kind 0 is noise, 1 a slow ramp with a random lowest step, 2 has three values only,
            // and 3 has one random byte followed by six 9s. Together they give short strings, long
            // strings and tables that fill at different speeds.
            for (size_t i = 0; i < n; i++)
                data[i] = kind == 0 ? (u8)rnd() : kind == 1 ? (u8)(i / 97 + (rnd() & 1))
                        : kind == 2 ? (u8)(rnd() % 3) : (u8)(i % 7 == 0 ? rnd() : 9);
            std::vector<u8> code(LzwEncodeBound(n));
            i64 m = LzwEncode(data.data(), n, code.data(), code.size(), enc);
            ASSERT_GT(m, 0);
            code.resize((size_t)m);
            streams.push_back(code);
        }
    MemFree(enc);
    for (int k = 0; k < 60; k++) {
        std::vector<u8> code;
        u64 acc = 0;
        // The generator keeps next and width just as the decoder does, because a code is valid and
        // has the right number of bits only in relation to them.
        u32 bits = 0, next = LZW_FIRST, width = 9;
        bool first = true;
        for (int i = 0; i < 3000; i++) {
            // About 3 codes in 1000 are Clear. End of Information occurs only in every third
            // stream and damage only in every fourth, so many streams run long. The first code
            // after a Clear must be a plain byte, since there is no previous string yet; later
            // ones are half bytes, half table entries, up to and including the next free one.
            u32 r = rnd() % 1000, c;
            if (r < 3)
                c = LZW_CLEAR;
            else if (r < 4 && k % 3 == 0)
                c = LZW_EOI;
            else if (r < 5 && k % 4 == 0)
                c = next + 1 + rnd() % 5;          // damage
            else if (first || r < 500)
                c = rnd() % 256;
            else
                c = LZW_FIRST + rnd() % (next - LZW_FIRST + 1);   // up to the next free one
            // The mask keeps the code within its width. A damaged code near a width limit can
            // therefore wrap into a valid one: with 9 bits, 512 becomes 0. No test expects a fixed
            // result here, only that both decoders agree.
            acc = (acc << width) | (c & ((1u << width) - 1));
            bits += width;
            while (bits >= 8) {
                bits -= 8;
                code.push_back((u8)(acc >> bits));
            }
            if (c == LZW_CLEAR) {
                next = LZW_FIRST;
                width = 9;
                first = true;
                continue;
            }
            // Each code after the first makes one entry, and the width changes at the same point
            // as in PlainLzwDecode(): next reaching 511 gives 10 bits. The increment sits behind
            // the check for a full table, so next stops at LZW_TABLE.
            if (!first && next < LZW_TABLE && ++next + 1 >= (1u << width) && width < LZW_MAX_BITS)
                width++;
            first = false;
        }
        if (bits)
            code.push_back((u8)(acc << (8 - bits)));
        streams.push_back(code);
    }
    LzwDecoder *dec = (LzwDecoder *)MemAlloc(sizeof(LzwDecoder));
    for (size_t i = 0; i < streams.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<u8> want(200000);
        // Finds the full length with plenty of room; sizes just below, equal to and just above it
        // are then tried along with the fixed ones. A damaged stream gives -1 here, which turns
        // into the sizes 0, 1 and 16, and the 0 is skipped.
        const i64 full = PlainLzwDecode(streams[i], want.data(), want.size());
        for (size_t cap : { (size_t)1, (size_t)2, (size_t)15, (size_t)16, (size_t)31, (size_t)1000, (size_t)2999,
                            (size_t)(full > 0 ? full : 0), (size_t)(full > 1 ? full - 1 : 1), (size_t)(full + 17) }) {
            SCOPED_TRACE(cap);
            if (cap == 0)
                continue;
            std::vector<u8> plain(cap);
            const i64 n = PlainLzwDecode(streams[i], plain.data(), cap);
            u8 *got = (u8 *)MemAlloc(cap);    // exactly cap: the sanitizer watches the edge
            // Compares the return value too, including -1. A damaged stream still gives cap when
            // the output fills before the damage is reached, so the same stream can succeed for a
            // small size and fail for a large one.
            ASSERT_EQ(n, LzwDecode(streams[i].data(), streams[i].size(), got, cap, dec));
            // After damage there is no valid length, so what the decoders left in their buffers is
            // not compared.
            if (n > 0) {
                EXPECT_EQ(0, std::memcmp(plain.data(), got, (size_t)n));
            }
            MemFree(got);
        }
    }
    MemFree(dec);
}

TEST(TiffPackBits, PacketsAndDamage)
{
    // A header byte n from 0 to 127 means n + 1 literal bytes; a negative one means 1 - n copies,
    // so 0xFE (-2) repeats 3 times. The rows fix how pairs are packed: a pair beside literals
    // joins them, as in AAB and ABCC, where a run of its own would save nothing, while AABB takes
    // 4 bytes as two runs against 5 as literals.
    struct { const char *name; std::vector<u8> in, packed; } rows[] = {
        { "AAAB", { 'A', 'A', 'A', 'B' }, { 0xFE, 'A', 0, 'B' } },
        { "AAB", { 'A', 'A', 'B' }, { 2, 'A', 'A', 'B' } },
        { "AA", { 'A', 'A' }, { 0xFF, 'A' } },
        { "AABB", { 'A', 'A', 'B', 'B' }, { 0xFF, 'A', 0xFF, 'B' } },
        { "ABCC", { 'A', 'B', 'C', 'C' }, { 3, 'A', 'B', 'C', 'C' } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<u8> out(PackBitsBound((u32)row.in.size(), 1));
        out.resize(PackBitsEncode(row.in.data(), out.data(), (u32)row.in.size(), 1));
        EXPECT_EQ(row.packed, out);
        std::vector<u8> back(row.in.size());
        EXPECT_EQ((i64)back.size(), PackBitsDecode(out.data(), out.size(), back.data(), back.size()));
        EXPECT_EQ(row.in, back);
    }
    // Packets never cross rows; -128 is passed over.
    std::vector<u8> two(8, 5), out(PackBitsBound(4, 2));
    // Two rows of four equal bytes give 0xFD (-3, four copies) twice. One packet over all eight
    // would be 0xF9, which the format does not allow across rows.
    out.resize(PackBitsEncode(two.data(), out.data(), 4, 2));
    EXPECT_EQ((std::vector<u8>{ 0xFD, 5, 0xFD, 5 }), out);
    std::vector<u8> skip = { 0x80, 0xFF, 9 }, got(2);
    // The 0x80 is consumed without a data byte after it, so the 0xFF that follows is read as the
    // next header and gives two 9s.
    EXPECT_EQ(2, PackBitsDecode(skip.data(), skip.size(), got.data(), 2));
    // Each source is decoded into 3 bytes. Header 5 wants 6 literals and finds 2; header 3 brings
    // 4 for 3 places; 0xFC (-4) means 5 copies. In the last row one literal is decoded and then
    // the source is empty: unlike LzwDecode(), this decoder takes an output that is not filled as
    // an error.
    struct { const char *name; std::vector<u8> src; } bad[] = {
        { "literal past the source", { 5, 1, 2 } },
        { "literal past the output", { 3, 1, 2, 3, 4 } },
        { "run past the output", { 0xFC, 1 } },
        { "run without its byte", { 0xFF } },
        { "source ends early", { 0, 1 } },
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        u8 *dst = (u8 *)MemAlloc(3);
        EXPECT_EQ(-1, PackBitsDecode(b.src.data(), b.src.size(), dst, 3));
        MemFree(dst);
    }
    // Random rows within the bound.
    std::vector<u8> noise(3000);
    u32 seed = 99;
    // Only three values, so that short runs and literals mix within a row and both packet forms
    // are used.
    for (u8 &v : noise) {
        seed = seed * 1103515245 + 12345;
        v = (u8)((seed >> 16) % 3);
    }
    u8 *packed = (u8 *)MemAlloc(PackBitsBound(300, 10));
    size_t n = PackBitsEncode(noise.data(), packed, 300, 10);
    std::vector<u8> back(noise.size());
    EXPECT_EQ((i64)back.size(), PackBitsDecode(packed, n, back.data(), back.size()));
    EXPECT_EQ(noise, back);
    MemFree(packed);
}

TEST(TiffPredictor, AddsTheSampleOfThePixelBefore)
{
    std::vector<u8> rows = { 10, 20, 30, 5, 5, 5, 1, 2, 3, 1, 1, 1 };
    // Rows of 6 bytes hold 2 pixels of 3 samples. The second pixel of row 0 becomes 10 + 5, 20 + 5
    // and 30 + 5. Row 1 starts afresh with its own first pixel, so nothing carries over from the
    // row above.
    TiffUndoPredictor(rows.data(), 6, 2, 3);
    EXPECT_EQ((std::vector<u8>{ 10, 20, 30, 15, 25, 35, 1, 2, 3, 2, 3, 4 }), rows);
}

TEST(TiffPredictor, FastLoopsMatchThePlainOne)
{
    // Every pixel size, rows of many lengths (shorter than a vector, not a
    // whole number of pixels, odd), several rows a call.
    u32 seed = 77;
    for (u32 stride = 1; stride <= 5; stride++)
        for (u32 rowBytes : { 1u, 2u, 3u, 4u, 5u, 7u, 12u, 15u, 16u, 17u, 19u, 28u, 31u, 64u, 100u, 3001u, 4096u })
            for (u32 rowCount : { 1u, 3u }) {
                SCOPED_TRACE(std::to_string(stride) + " " + std::to_string(rowBytes) + " " + std::to_string(rowCount));
                std::vector<u8> rows((size_t)rowBytes * rowCount);
                for (u8 &b : rows) {
                    seed = seed * 1103515245u + 12345u;
                    b = (u8)(seed >> 16);
                }
                std::vector<u8> want = rows;
                // Adds the byte one pixel back, from left to right in place, so each sum uses a
                // value already restored; sums wrap at 256. Starting at i = stride leaves the
                // first pixel as it is, and a row shorter than a pixel entirely unchanged.
                for (u32 r = 0; r < rowCount; r++)
                    for (u32 i = stride; i < rowBytes; i++)
                        want[(size_t)r * rowBytes + i] += want[(size_t)r * rowBytes + i - stride];
                TiffUndoPredictor(rows.data(), rowBytes, rowCount, stride);
                EXPECT_EQ(want, rows);
            }
}

// }==== codecs
// {==== writing

struct WriteCase {
    // pilMode and magickMap name the pixel layout for the outside readers. A null magickMap leaves
    // that one reader out for the case.
    const char *name; Kind kind; u32 width; u32 compression; u32 rowsPerStrip;
    const char *pilMode; const char *magickMap;
};

// The tags in the order the format module sets them.
bool SetTags(ImgIo *io, Kind kind, u32 width, u32 height, u32 compression, u32 rps)
{
    // A rational is two 32-bit numbers, numerator first, so this is 300/1. The pair serves both
    // directions.
    u32 res[2] = { 300, 1 };
    u16 unit = 2, spp = (u16)Samples(kind), planar = 1, unassociated = 2;
    // Photometric 2 is RGB and 5 is separated inks; all other kinds get 1, black is zero. GREYINV
    // and PALETTE8 would need other values, so this helper is not meant for them.
    u16 photometric = kind == RGB24 || kind == RGBA32 ? 2 : kind == CMYK32 ? 5 : 1;
    u16 bits[4] = { 8, 8, 8, 8 };
    // One entry is enough, since BW1 has one sample and only 2 * spp bytes of the array are handed
    // over.
    if (kind == BW1)
        bits[0] = 1;
    u16 comp = (u16)compression;
    // The chain ends at the first tag that is refused and gives false. The byte size passed
    // decides how many values are stored: 2 * spp writes one bit depth per sample. Planar
    // configuration is set only for several samples, and only RGBA32 declares its fourth sample as
    // unassociated alpha.
    return TiffSetTag(io, 0, TIFFTAG_IMAGEWIDTH, &width, 4)
        && TiffSetTag(io, 0, TIFFTAG_IMAGELENGTH, &height, 4)
        && TiffSetTag(io, 0, TIFFTAG_XRESOLUTION, res, 8)
        && TiffSetTag(io, 0, TIFFTAG_YRESOLUTION, res, 8)
        && TiffSetTag(io, 0, TIFFTAG_RESOLUTIONUNIT, &unit, 2)
        && TiffSetTag(io, 0, TIFFTAG_BITSPERSAMPLE, bits, 2 * spp)
        && TiffSetTag(io, 0, TIFFTAG_SAMPLESPERPIXEL, &spp, 2)
        && TiffSetTag(io, 0, TIFFTAG_PHOTOMETRIC, &photometric, 2)
        && (spp == 1 || TiffSetTag(io, 0, TIFFTAG_PLANARCONFIG, &planar, 2))
        && (kind != RGBA32 || TiffSetTag(io, 0, TIFFTAG_EXTRASAMPLES, &unassociated, 2))
        && TiffSetTag(io, 0, TIFFTAG_ROWSPERSTRIP, &rps, 4)
        && TiffSetTag(io, 0, TIFFTAG_COMPRESSION, &comp, 2);
}

TEST(TiffWrite, OurFilesReadBackAndByOutsideReaders)
{
    const WriteCase cases[] = {
        { "grey8-r3", GREY8, W, 1, 3, "L", "gray" },
        { "grey8-packbits", GREY8, W, 32773, 1, "L", "gray" },
        { "rgb24-lzw", RGB24, W, 5, 1, "RGB", "rgb" },
        { "rgb24-r2", RGB24, W, 1, 2, "RGB", "rgb" },
        { "rgb24-lzw-wide", RGB24, 5000, 5, 1, "RGB", "rgb" },
        { "rgba32-lzw-onestrip", RGBA32, W, 5, H, "RGBA", "rgba" },
        { "cmyk32", CMYK32, W, 1, 4, "CMYK", nullptr },
        { "bw1-packbits", BW1, W, 32773, 1, "1", nullptr },
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        ImgIo io;
        ImgIoMemoryWriter(&io);
        ASSERT_TRUE(SetTags(&io, c.kind, c.width, H, c.compression, c.rowsPerStrip));
        std::vector<u8> image;
        for (u32 y = 0; y < (u32)H; y++) {
            std::vector<u8> row = TiffRow(c.kind, y, c.width);
            image.insert(image.end(), row.begin(), row.end());
        }
        // Every row has the same length, so dividing gives the stored row size for BW1 as well,
        // where width * samples would be wrong.
        size_t rowBytes = image.size() / H;
        for (u32 y = 0; y < (u32)H; y += c.rowsPerStrip) {
            // The last strip holds only the rows that remain: 7 rows at 3 a strip are written as
            // 3, 3 and 1. TiffWriteRows() wants exactly that number, as
            // StripsMustBeWholeAndReadInPieces shows.
            u32 n = H - y < c.rowsPerStrip ? H - y : c.rowsPerStrip;
            ASSERT_EQ(n, TiffWriteRows(&io, 0, 0, y, n, image.data() + y * rowBytes)) << TiffLastStatus();
        }
        // Completes the file and gives 1 only once all strips have been written, so it must follow
        // the loop.
        ASSERT_EQ(1, TiffWriteEnd(&io));
        // Copies the finished bytes out before ImgIoFree() releases the buffer that io_data points
        // to.
        std::vector<u8> file(io.io_data, io.io_data + io.io_size);
        ImgIoFree(&io);

        ImgIo in;
        ImgIoFromMemory(&in, file.data(), file.size());
        std::vector<u8> back(image.size());
        ASSERT_EQ((u32)H, TiffReadRows(&in, 0, 0, 0, H, back.data(), back.size())) << TiffLastStatus();
        EXPECT_TRUE(image == back);
        TiffCloseReader(&in);
#ifdef PV_OUTSIDE_JUDGES
        std::string path = ScratchFile(std::string(c.name) + ".tif", file);
        std::string raw = ScratchFile(std::string(c.name) + ".raw", image);   // PIL packs '1' rows alike
        EXPECT_EQ(0, Judge("pil " + path + " " + raw + " " + c.pilMode));
        if (c.magickMap) {
            EXPECT_EQ(0, Judge("magick " + path + " " + raw + " " + c.magickMap));
        }
        EXPECT_EQ(0, Judge("tiffinfo " + path));
        EXPECT_EQ(0, Judge("tiffsorted " + path));
        std::remove(path.c_str());
        std::remove(raw.c_str());
#endif
    }
}

TEST(TiffWrite, StripsMustBeWholeAndReadInPieces)
{
    ImgIo io;
    ImgIoMemoryWriter(&io);
    // An image of 5 x 24 in strips of 8 rows: three strips of 40 bytes, starting at rows 0, 8 and
    // 16.
    ASSERT_TRUE(SetTags(&io, GREY8, 5, 24, 1, 8));
    std::vector<u8> image(5 * 24);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = (u8)i;
    EXPECT_EQ(0u, TiffWriteRows(&io, 0, 0, 4, 8, image.data()));     // not on a strip boundary
    // Row 8 does start a strip, but it is not the last one, so 5 rows would leave it incomplete.
    // These refused calls must leave no trace, because the regular writes below start from row 0.
    EXPECT_EQ(0u, TiffWriteRows(&io, 0, 0, 8, 5, image.data()));     // not the strip's rows
    EXPECT_EQ(0u, TiffWriteRows(&io, 0, 1, 0, 8, image.data()));     // plane 1
    for (u32 y = 0; y < 24; y += 8)
        ASSERT_EQ(8u, TiffWriteRows(&io, 0, 0, y, 8, image.data() + y * 5));
    ASSERT_EQ(1, TiffWriteEnd(&io));
    // The file is already complete, so a second call has nothing to finish and gives 0.
    EXPECT_EQ(0, TiffWriteEnd(&io));
    // Rows 10 to 19: the last 6 rows of strip 1 and the first 4 of strip 2.
    std::vector<u8> rows(50);
    ASSERT_EQ(10u, TiffReadRows(&io, 0, 0, 10, 10, rows.data(), rows.size()));
    EXPECT_TRUE(std::vector<u8>(image.begin() + 50, image.begin() + 100) == rows);
    // Ten rows need 50 bytes; with 49 the call gives no rows at all, not the nine that would fit.
    EXPECT_EQ(0u, TiffReadRows(&io, 0, 0, 10, 10, rows.data(), rows.size() - 1));  // buffer too small
    // Row 24 is the first one past the image. A start outside it gives 0, while a run that begins
    // inside is cut, as ExpectImage() checks.
    EXPECT_EQ(0u, TiffReadRows(&io, 0, 0, 24, 1, rows.data(), rows.size()));
    // Drops the reader before the directory is changed, so the next read takes its layout from the
    // new directory.
    TiffCloseReader(&io);
    // A tag set after the strips goes after everything: the strips stay.
    u32 res[2] = { 150, 1 };
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_XRESOLUTION, res, 8));
    u16 unit = 3;
    ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_RESOLUTIONUNIT, &unit, 2));
    std::vector<u8> whole(image.size());
    ASSERT_EQ(24u, TiffReadRows(&io, 0, 0, 0, 24, whole.data(), whole.size())) << TiffLastStatus();
    EXPECT_TRUE(image == whole);
    u32 x, y;
    EXPECT_EQ(CODEC_OK, TiffReadResolution(&io, 0, &x, &y));
    // Unit 3 is the centimetre and results are per inch, so 150 * 2.54 = 381. The unit is one tag
    // for both directions, which is why the untouched 300 now reads as 762.
    EXPECT_EQ(381u, x);                  // 150 per centimetre
    EXPECT_EQ(762u, y);                  // 300 per centimetre, as set first
    TiffCloseReader(&io);
#ifdef PV_OUTSIDE_JUDGES
    std::vector<u8> file(io.io_data, io.io_data + io.io_size);
    std::string path = ScratchFile("retagged.tif", file);
    EXPECT_EQ(0, Judge("tiffinfo " + path));
    EXPECT_EQ(0, Judge("tiffsorted " + path));
    std::remove(path.c_str());
#endif
    // An unfinished file has no strips to complete.
    ImgIo part;
    ImgIoMemoryWriter(&part);
    ASSERT_TRUE(SetTags(&part, GREY8, 5, 24, 1, 8));
    ASSERT_EQ(8u, TiffWriteRows(&part, 0, 0, 0, 8, image.data()));
    // Only the first of three strips was written, so completing the file fails.
    EXPECT_EQ(0, TiffWriteEnd(&part));
    ImgIoFree(&part);
    ImgIoFree(&io);
}

// }==== writing
// {==== hand-built files

struct Tag { u16 tag, type; u32 count; std::vector<u8> data; };

// Makes an entry of 32-bit values in little-endian order, the order of BuildTiff()'s header:
// Long(273, { 8 }) holds 08 00 00 00.
Tag Long(u16 tag, std::initializer_list<u32> v)
{
    Tag t{ tag, TIFF_LONG, (u32)v.size(), {} };
    for (u32 x : v)
        for (int i = 0; i < 4; i++)
            t.data.push_back((u8)(x >> (8 * i)));
    return t;
}
// Like Long() but with two bytes a value: Short(259, { 32773 }) holds 05 80, since 32773 is
// 0x8005. Higher bits would be cut off.
Tag Short(u16 tag, std::initializer_list<u32> v)
{
    Tag t{ tag, TIFF_SHORT, (u32)v.size(), {} };
    for (u32 x : v)
        t.data.insert(t.data.end(), { (u8)x, (u8)(x >> 8) });
    return t;
}

// Header, the pixel bytes at offset 8, then one directory per tag list
// with its out-of-line values. next[i]: index of the directory after
// directory i, -1 for none.
std::vector<u8> BuildTiff(const std::vector<std::vector<Tag>> &dirs, const std::vector<u8> &pixels,
                          const std::vector<int> &next)
{
    // The last four bytes are the offset of the first directory. It is not known yet and is filled
    // in after all directories have been placed.
    std::vector<u8> b = { 'I', 'I', 42, 0, 0, 0, 0, 0 };
    b.insert(b.end(), pixels.begin(), pixels.end());
    std::vector<size_t> dirAt, nextAt;
    for (const auto &tags : dirs) {
        // Gets one position for every tag, also for those whose value stays in the entry, so that
        // index i fits both tags and valueAt.
        std::vector<size_t> valueAt;
        for (const Tag &t : tags) {
            // Values and directories start on even offsets, as TIFF asks; a zero byte fills the
            // gap.
            if (b.size() % 2)
                b.push_back(0);
            valueAt.push_back(b.size());
            if (t.data.size() > 4)
                b.insert(b.end(), t.data.begin(), t.data.end());
        }
        if (b.size() % 2)
            b.push_back(0);
        dirAt.push_back(b.size());
        b.insert(b.end(), { (u8)tags.size(), (u8)(tags.size() >> 8) });
        for (size_t i = 0; i < tags.size(); i++) {
            const Tag &t = tags[i];
            u8 e[12] = {};
            PutLE16(e, t.tag);
            PutLE16(e + 2, t.type);
            // The count comes from the tag and not from the size of its data, so a test can claim
            // far more values than there are, as "huge count of offsets" does.
            PutLE32(e + 4, t.count);
            // Up to four bytes are stored in the entry, left-aligned, with the rest 0 from the
            // initialiser; anything longer is replaced by its offset.
            if (t.data.size() > 4)
                PutLE32(e + 8, (u32)valueAt[i]);
            else
                std::memcpy(e + 8, t.data.data(), t.data.size());
            b.insert(b.end(), e, e + 12);
        }
        // Remembers where this directory's link stands. The four zero bytes mean the end of the
        // chain until the link is patched.
        nextAt.push_back(b.size());
        b.insert(b.end(), 4, 0);
    }
    PutLE32(&b[4], (u32)dirAt[0]);
    // Links are set once every position is known, so a directory can point forwards, backwards or
    // to itself; that is how the looping chains are made.
    for (size_t i = 0; i < dirs.size(); i++)
        if (next[i] >= 0)
            PutLE32(&b[nextAt[i]], (u32)dirAt[next[i]]);
    return b;
}

// A 4 x 3 grey image in one uncompressed strip at offset 8, with edits.
std::vector<Tag> GreyTags(std::initializer_list<Tag> changes = {}, std::initializer_list<u16> drop = {})
{
    std::vector<Tag> tags = {
        Long(256, { 4 }), Long(257, { 3 }), Short(258, { 8 }), Short(259, { 1 }), Short(262, { 1 }),
        Long(273, { 8 }), Short(277, { 1 }), Long(278, { 3 }), Long(279, { 12 }),
    };
    // A change with a tag already present replaces it; a new one goes before the first higher tag,
    // so the list stays in ascending order: 254 comes before 256, and 317 goes to the end.
    for (const Tag &c : changes) {
        bool replaced = false;
        for (Tag &t : tags)
            if (t.tag == c.tag) {
                t = c;
                replaced = true;
            }
        if (!replaced) {
            size_t at = 0;
            while (at < tags.size() && tags[at].tag < c.tag)
                at++;
            tags.insert(tags.begin() + at, c);
        }
    }
    // Drops are applied after the changes, so a tag named in both lists ends up missing.
    for (u16 d : drop)
        for (size_t i = 0; i < tags.size(); i++)
            if (tags[i].tag == d)
                tags.erase(tags.begin() + i);
    return tags;
}

TEST(TiffRead, MissingByteCountsTakeTheRestOfTheFile)
{
    std::vector<u8> px(12);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (u8)(i * 9);
    // Uncompressed: the strip holds its rows.
    std::vector<u8> file = BuildTiff({ GreyTags({}, { 279 }) }, px, { -1 });
    ImgIo io;
    ImgIoFromMemory(&io, file.data(), file.size());
    std::vector<u8> out(12);
    ASSERT_EQ(3u, TiffReadRows(&io, 0, 0, 0, 3, out.data(), out.size())) << TiffLastStatus();
    EXPECT_EQ(px, out);
    TiffCloseReader(&io);
    // PackBits, one strip: the strip runs to the end of the file, so it
    // is put last.
    std::vector<u8> packed = { 11 };
    // The header byte 11 announces 12 literals, so the whole image is one packet of 13 bytes.
    packed.insert(packed.end(), px.begin(), px.end());
    std::vector<u8> head = BuildTiff({ GreyTags({ Short(259, { 32773 }), Long(273, { 0 }) }, { 279 }) }, {}, { -1 });
    // Walks the 12-byte entries after the 2-byte count. The offset must be patched before the
    // strip is appended, because head.size() is then exactly where the strip will begin.
    for (size_t at = GetLE32(&head[4]) + 2; at + 12 <= head.size(); at += 12)
        if (GetLE16(&head[at]) == TIFFTAG_STRIPOFFSETS)
            PutLE32(&head[at + 8], (u32)head.size());     // the strip follows

    head.insert(head.end(), packed.begin(), packed.end());
    ImgIoFromMemory(&io, head.data(), head.size());
    ASSERT_EQ(3u, TiffReadRows(&io, 0, 0, 0, 3, out.data(), out.size())) << TiffLastStatus();
    EXPECT_EQ(px, out);
    TiffCloseReader(&io);
}

TEST(TiffRead, PredictorCountsOnlyBesideLzw)
{
    // Samples with differences between neighbours, so an undone predictor
    // would show.
    const std::vector<u8> px = { 9, 40, 3, 200, 17, 17, 90, 1, 255, 0, 128, 64 };
    std::vector<u8> packed = { 11 };
    packed.insert(packed.end(), px.begin(), px.end());
    // The strips are held by reference, so px and packed must outlive the table. If the predictor
    // were applied, the first row 9, 40, 3, 200 would come out as 9, 49, 52, 252.
    struct { const char *name; std::vector<Tag> tags; const std::vector<u8> &strip; } rows[] = {
        { "PackBits, predictor 2", GreyTags({ Short(259, { 32773 }), Long(279, { 13 }), Short(317, { 2 }) }), packed },
        { "stored, predictor 2", GreyTags({ Short(317, { 2 }) }), px },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<u8> file = BuildTiff({ row.tags }, row.strip, { -1 });
        ImgIo io;
        ImgIoFromMemory(&io, file.data(), file.size());
        std::vector<u8> out(12);
        ASSERT_EQ(3u, TiffReadRows(&io, 0, 0, 0, 3, out.data(), out.size())) << TiffLastStatus();
        EXPECT_EQ(px, out);                          // read as stored
        // The directory says 2, but the layout gives the predictor that takes effect, which is 1
        // without LZW.
        EXPECT_EQ(1u, TiffReaderLayout(&io)->tl_predictor);
        TiffCloseReader(&io);
    }
    // The writer differences nothing, so it takes no directory that says
    // it did, whatever the compression.
    for (u32 compression : { 1u, 5u, 32773u }) {
        SCOPED_TRACE(compression);
        ImgIo io;
        ImgIoMemoryWriter(&io);
        ASSERT_TRUE(SetTags(&io, GREY8, 4, 3, compression, 3));
        u16 predictor = 2;
        ASSERT_EQ(1, TiffSetTag(&io, 0, TIFFTAG_PREDICTOR, &predictor, 2));
        // The strip itself is whole and has the right number of rows, so the predictor tag is the
        // one thing that can stop it; the status below confirms the reason.
        EXPECT_EQ(0u, TiffWriteRows(&io, 0, 0, 0, 3, px.data()));
        EXPECT_EQ(CODEC_ERR_UNSUPPORTED, TiffLastStatus());
        TiffWriteEnd(&io);
        ImgIoFree(&io);
    }
}

TEST(TiffRead, DamagedFilesAreRefused)
{
    std::vector<u8> px(12, 3);
    std::vector<u8> lzwOverflow = Codes({ { 256, 9 }, { 'A', 9 }, { 300, 9 }, { 257, 9 } });
    // Decodes without error to a single byte where the strip needs 12. The decoder only reports a
    // short count, so the strip reader has to compare it with the size expected.
    std::vector<u8> lzwShort = Codes({ { 256, 9 }, { 'A', 9 }, { 257, 9 } });
    // Builds a file with one directory. Without pixels of its own a case gets twelve bytes of 3,
    // which is right for the uncompressed 4 x 3 image.
    auto file = [&](std::vector<Tag> tags, std::vector<u8> pixels = {}) {
        return BuildTiff({ tags }, pixels.empty() ? std::vector<u8>(12, 3) : pixels, { -1 });
    };
    std::vector<u8> good = file(GreyTags());
    // Overwrites bytes of a copy of the good file without changing its length.
    auto patched = [&](size_t at, std::vector<u8> bytes) {
        std::vector<u8> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    u32 ifd = GetLE32(&good[4]);
    struct Case { const char *name; std::vector<u8> bytes; int status; };
    // Each case breaks one thing in a file that is otherwise readable. 0x01F4 claims 500 entries,
    // 6000 bytes. Looping chains use directories marked as reduced (tag 254 = 1), so the search
    // for a full-size one keeps following links. One row a strip needs three offsets, but one is
    // there. Five samples times the largest width pass 32 bits. PackBits 0x7F wants 128 literals,
    // and 0x81 gives 128 copies for 12 places.
    std::vector<Case> cases = {
        { "7 bytes", std::vector<u8>(good.begin(), good.begin() + 7), CODEC_ERR_NOTFORMAT },
        { "order IM", patched(0, { 'I', 'M' }), CODEC_ERR_NOTFORMAT },
        { "version 43", patched(2, { 43 }), CODEC_ERR_NOTFORMAT },
        { "directory past the end", patched(4, { 0xFF, 0xFF, 0, 0 }), CODEC_ERR_DAMAGED },
        { "directory of 0 entries", patched(ifd, { 0, 0 }), CODEC_ERR_DAMAGED },
        { "entries past the end", patched(ifd, { 0xF4, 0x01 }), CODEC_ERR_DAMAGED },
        { "chain loops on itself", BuildTiff({ GreyTags({ Long(254, { 1 }) }) }, px, { 0 }), CODEC_ERR_DAMAGED },
        { "chain of two loops", BuildTiff({ GreyTags({ Long(254, { 1 }) }), GreyTags({ Long(254, { 1 }) }) }, px, { 1, 0 }), CODEC_ERR_DAMAGED },
        { "no full-size directory", BuildTiff({ GreyTags({ Long(254, { 1 }) }) }, px, { -1 }), CODEC_ERR_MISSING },
        { "no ImageWidth", file(GreyTags({}, { 256 })), CODEC_ERR_MISSING },
        { "no StripOffsets", file(GreyTags({}, { 273 })), CODEC_ERR_MISSING },
        { "strip past the end", file(GreyTags({ Long(273, { 4000 }) })), CODEC_ERR_TRUNCATED },
        { "width beyond the data", file(GreyTags({ Long(256, { 1000 }) })), CODEC_ERR_TRUNCATED },
        { "compressed count past the end", file(GreyTags({ Short(259, { 5 }), Long(279, { 100000 }) })), CODEC_ERR_TRUNCATED },
        { "too few strip offsets", file(GreyTags({ Long(278, { 1 }), Long(279, { 4, 4, 4 }) })), CODEC_ERR_DAMAGED },
        { "offsets array past the end", file(GreyTags({ Long(278, { 1 }), Long(273, { 8, 12, 16 }), Long(279, { 4, 4, 4 }) })), 0 },
        { "huge count of offsets", file(GreyTags({ Tag{ 273, TIFF_LONG, 0x40000000, { 0x10, 0, 0, 0 } } })), CODEC_ERR_DAMAGED },
        { "16 bits per sample", file(GreyTags({ Short(258, { 16 }) })), CODEC_ERR_UNSUPPORTED },
        { "grey with alpha", file(GreyTags({ Short(258, { 8, 8 }), Short(277, { 2 }) })), CODEC_ERR_UNSUPPORTED },
        { "mixed sample sizes", file(GreyTags({ Short(258, { 5, 6, 5 }), Short(262, { 2 }), Short(277, { 3 }) })), CODEC_ERR_UNSUPPORTED },
        { "YCbCr", file(GreyTags({ Short(258, { 8, 8, 8 }), Short(262, { 6 }), Short(277, { 3 }) })), CODEC_ERR_UNSUPPORTED },
        { "planar config 3", file(GreyTags({ Short(258, { 8, 8, 8 }), Short(262, { 2 }), Short(277, { 3 }), Short(284, { 3 }) })), CODEC_ERR_UNSUPPORTED },
        { "Fax Group 4", file(GreyTags({ Short(259, { 4 }) })), CODEC_ERR_COMPRESSION },
        { "compression 7", file(GreyTags({ Short(259, { 7 }) })), CODEC_ERR_COMPRESSION },
        { "floating-point predictor", file(GreyTags({ Short(259, { 5 }), Short(317, { 3 }) })), CODEC_ERR_UNSUPPORTED },
        { "huge compressed strip", file(GreyTags({ Short(259, { 5 }), Long(256, { 100000 }), Long(257, { 100000 }), Long(278, { 100000 }) })), CODEC_ERR_NOMEM },
        { "row too wide", file(GreyTags({ Long(256, { 0xFFFFFFFF }), Short(258, { 8, 8, 8, 8, 8 }), Short(262, { 5 }), Short(277, { 5 }) })), CODEC_ERR_UNSUPPORTED },
        { "LZW code overflow", file(GreyTags({ Short(259, { 5 }), Long(279, { (u32)lzwOverflow.size() }) }), lzwOverflow), CODEC_ERR_DAMAGED },
        { "LZW strip too short", file(GreyTags({ Short(259, { 5 }), Long(279, { (u32)lzwShort.size() }) }), lzwShort), CODEC_ERR_DAMAGED },
        { "PackBits overrun", file(GreyTags({ Short(259, { 32773 }), Long(279, { 3 }) }), { 0x7F, 1, 2 }), CODEC_ERR_DAMAGED },
        { "PackBits run past the strip", file(GreyTags({ Short(259, { 32773 }), Long(279, { 2 }) }), { 0x81, 1 }), CODEC_ERR_DAMAGED },
    };
    // The offsets array is stored in the file: point it past the end.
    {
        // Index 15 is "offsets array past the end", so a case inserted before it shifts the index.
        // Its three LONGs take 12 bytes and are stored outside the entry, so the entry's last
        // field is an offset that can be bent. The status 0 in the table is only a placeholder,
        // replaced below.
        std::vector<u8> &b = cases[15].bytes;
        for (size_t at = GetLE32(&b[4]) + 2; at + 12 <= b.size(); at += 12)
            if (GetLE16(&b[at]) == 273)
                PutLE32(&b[at + 8], 0x7FFFFF00);
        cases[15].status = CODEC_ERR_DAMAGED;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgIo io;
        ImgIoFromMemory(&io, c.bytes.data(), c.bytes.size());
        // Larger than the 12 bytes of a good image, so for the small images a refusal cannot come
        // from lack of room.
        std::vector<u8> rows(64);
        EXPECT_EQ(0u, TiffReadRows(&io, 0, 0, 0, 3, rows.data(), rows.size()));
        // Taken right after the read, before the close and the probe, so that it is the status of
        // that read.
        EXPECT_EQ(c.status, TiffLastStatus());
        TiffCloseReader(&io);
        ImageFileInfo info = {};
        TiffProbe(&io, &info);      // the probe too reads nothing out of bounds
    }
}

TEST(TiffRead, ProbeFlagsAndResolution)
{
    // Resolutions are rounded to whole dots per inch: 118 * 2.54 = 299.72 gives 300. 1690932006 *
    // 2.54 = 4294967295.24 still rounds to 0xFFFFFFFF, and greater values are held there.
    // Orientation 4 takes away the top-down flag and 2 adds right-to-left.
    struct { const char *name; std::vector<Tag> tags; u32 bits; u32 flags; u32 xres; } rows[] = {
        { "grey", GreyTags(), 8, IMGF_GREY8 | IMGF_TOP_DOWN, 0 },
        { "LZW grey top-down, 118 per cm", GreyTags({ Short(259, { 5 }), Short(274, { 1 }), Short(296, { 3 }),
              Tag{ 282, TIFF_RATIONAL, 1, { 118, 0, 0, 0, 1, 0, 0, 0 } } }),
          8, IMGF_GREY8 | IMGF_COMPRESSED | IMGF_LZW | IMGF_SEQUENTIAL | IMGF_NO_REWRITE | IMGF_TOP_DOWN, 300 },
        { "bilevel fax, bottom-up", GreyTags({ Short(258, { 1 }), Short(259, { 4 }), Short(274, { 4 }) }), 1,
          IMGF_MONOCHROME | IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE, 0 },
        { "CMYK", GreyTags({ Short(258, { 8, 8, 8, 8 }), Short(262, { 5 }), Short(277, { 4 }) }), 32,
          IMGF_CMYK | IMGF_NO_REWRITE | IMGF_TOP_DOWN, 0 },
        { "palette, mirrored", GreyTags({ Short(262, { 3 }), Short(274, { 2 }) }), 8,
          IMGF_COLORMAPPED | IMGF_NO_REWRITE | IMGF_TOP_DOWN | IMGF_RIGHT_TO_LEFT | IMGF_SEQUENTIAL, 0 },
        // Per centimetre beyond what 32 bits hold per inch: the largest value.
        { "0xFFFFFFFF per cm", GreyTags({ Short(296, { 3 }),
              Tag{ 282, TIFF_RATIONAL, 1, { 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0 } } }),
          8, IMGF_GREY8 | IMGF_TOP_DOWN, 0xFFFFFFFFu },
        { "1690932006 per cm, the last that fits", GreyTags({ Short(296, { 3 }),
              Tag{ 282, TIFF_RATIONAL, 1, { 0x26, 0x93, 0xC9, 0x64, 1, 0, 0, 0 } } }),
          8, IMGF_GREY8 | IMGF_TOP_DOWN, 0xFFFFFFFFu },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<u8> b = BuildTiff({ row.tags }, std::vector<u8>(12), { -1 });
        ImgIo io;
        ImgIoFromMemory(&io, b.data(), b.size());
        ImageFileInfo info = {};
        // The probe goes by the directory: it accepts the LZW and fax rows although their strip is
        // only twelve zero bytes, and it describes fax, which TiffReadRows() refuses with
        // CODEC_ERR_COMPRESSION.
        ASSERT_EQ(CODEC_OK, TiffProbe(&io, &info));
        EXPECT_EQ(4u, info.fi_width);
        EXPECT_EQ(3u, info.fi_height);
        // Bits per pixel are the sum over the samples, so CMYK with four of 8 bits gives 32.
        EXPECT_EQ(row.bits, info.fi_bitsPerPixel);
        EXPECT_EQ(row.flags, info.fi_typeFlags);
        EXPECT_EQ(row.xres, info.fi_resolutionX);
    }
}

// }==== hand-built files

} // namespace
