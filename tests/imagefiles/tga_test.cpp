// TGA codec: files from outside writers, our files judged by outside
// readers, RLE packets, and damaged files refused.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "codec_testutil.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/tgacodec.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"

using namespace codectest;

namespace {

// Checks the TGA codec on one small synthetic picture, whose pixels come from shared helper
// functions, so expected rows can be computed instead of stored. Reading goes through open, start,
// one call per row and close; writing goes through open, rows and close, and the result is read
// back. The row helpers count picture rows from the top while files count stored rows, so
// bottom-up files pair stored row s with picture row H - 1 - s. Separate tests cover run-length
// packets, damaged input and the messages shown for each failure.
enum Kind { RGB24, RGBA32, GREY8, MAPPED8, RGB16, GREY1 };

// One image row y (0 = top) in the file layout of kind.
std::vector<u8> TgaRow(Kind kind, u32 y)
{
    std::vector<u8> row;
    for (u32 x = 0; x < W; x++) {
        u8 c[3];
        Rgb(x, y, c);
        switch (kind) {
        // The helper gives red, green, blue, but the file holds blue first.
        case RGB24: row.insert(row.end(), { c[2], c[1], c[0] }); break;
        case RGBA32: row.insert(row.end(), { c[2], c[1], c[0], Alpha(x, y) }); break;
        case GREY8: row.push_back(Grey(x, y)); break;
        case MAPPED8: row.push_back(Index(x, y)); break;
        case RGB16: {
            // Each channel keeps its top 5 bits, with red highest and bit 15 set. Pure red gives
            // 0x8000 | 31 << 10 = 0xFC00, stored as 00 FC.
            u32 w = 0x8000 | (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
            row.insert(row.end(), { (u8)w, (u8)(w >> 8) });
            break;
        }
        case GREY1:
            // A fresh zero byte is needed before every eighth pixel, since the next step only sets
            // bits in the last byte. The leftmost pixel takes the top bit, and spare bits at the
            // row's end stay 0.
            if (x % 8 == 0)
                row.push_back(0);
            row.back() |= (u8)(Bit(x, y) << (7 - x % 8));
            break;
        }
    }
    return row;
}

// What a fixture must turn out to be: the pixel layout picks the expected rows, and the two flags
// are compared with what the reader found in the header.
struct Fixture { const char *name; Kind kind; bool rle; bool topDown; };

const Fixture Fixtures[] = {
    { "pil-rgb24-bottomup.tga", RGB24, false, false },
    { "pil-rgb24-rle-bottomup.tga", RGB24, true, false },
    { "pil-rgb24-rle-topdown.tga", RGB24, true, true },
    { "pil-rgba32-bottomup.tga", RGBA32, false, false },
    { "pil-rgba32-rle-topdown.tga", RGBA32, true, true },
    { "pil-grey8-bottomup.tga", GREY8, false, false },
    { "pil-grey8-rle-bottomup.tga", GREY8, true, false },
    { "pil-mapped8-bottomup.tga", MAPPED8, false, false },
    { "pil-mapped8-rle-topdown.tga", MAPPED8, true, true },
    { "magick-rgb24-rle-topdown.tga", RGB24, true, true },
    { "hand-rgb16-bottomup.tga", RGB16, false, false },
    { "hand-grey1-bottomup.tga", GREY1, false, false },
};

TEST(TgaRead, FilesOfOutsideWritersGiveTheirPixels)
{
    for (const Fixture &f : Fixtures) {
        SCOPED_TRACE(f.name);
        std::vector<u8> bytes = LoadFile(DataPath(f.name));
        ASSERT_FALSE(bytes.empty());
        ImgIo io;
        ImgIoFromMemory(&io, bytes.data(), bytes.size());
        TgaReader r;
        // Opening already fills in the size, the flags and the colour map, so they can be checked
        // before any row is read.
        ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
        EXPECT_EQ((u32)W, r.tr_width);
        EXPECT_EQ((u32)H, r.tr_height);
        EXPECT_EQ(f.rle, r.tr_rle != 0);
        EXPECT_EQ(f.topDown, (r.tr_typeFlags & IMGF_TOP_DOWN) != 0);
        EXPECT_EQ(f.kind == MAPPED8, (r.tr_typeFlags & IMGF_COLORMAPPED) != 0);
        if (f.kind == MAPPED8) {
            ASSERT_EQ(3u, r.tr_mapEntryBytes);
            for (u32 i = 0; i < 16; i++) {
                u8 c[3];
                Palette(i, c);
                // Map entries are stored blue first, so they are compared in reverse of the
                // palette helper's order.
                const u8 *e = r.tr_map + i * 3;
                EXPECT_TRUE(e[0] == c[2] && e[1] == c[1] && e[2] == c[0]) << "entry " << i;
            }
        }
        // Rows can be asked for in sequence only after this call.
        ASSERT_EQ(CODEC_OK, TgaReaderStart(&r));
        std::vector<u8> row(r.tr_rowBytes);
        for (u32 s = 0; s < (u32)H; s++) {
            u32 y = f.topDown ? s : H - 1 - s;
            // A null target skips a row. Doing so for row 2 checks that the reader still moves on,
            // through the packets of a run-length file too, because row 3 must match again.
            ASSERT_EQ(CODEC_OK, TgaReaderNextRow(&r, s == 2 ? nullptr : row.data()));
            if (s != 2) {
                EXPECT_EQ(TgaRow(f.kind, y), row) << "stored row " << s;
            }
        }
        // One row past the height is a caller's mistake and is reported as such, not as a
        // truncated file.
        EXPECT_EQ(CODEC_ERR_ARGUMENT, TgaReaderNextRow(&r, row.data()));
        // Reading by position needs a pixel's offset to be computable, so run-length files and
        // 1-bit pixels are left out.
        if (!f.rle && r.tr_pixelBits >= 8) {
            // Random access: 5 pixels from x 4 of stored row 3.
            std::vector<u8> seg(5 * r.tr_pixelBytes);
            ASSERT_EQ(CODEC_OK, TgaReaderReadAt(&r, 3, 4, 5, seg.data()));
            std::vector<u8> want = TgaRow(f.kind, f.topDown ? 3 : H - 1 - 3);
            // Pixels 4 to 8 of the expected row, the end being exclusive.
            EXPECT_EQ(std::vector<u8>(want.begin() + 4 * r.tr_pixelBytes,
                                      want.begin() + 9 * r.tr_pixelBytes), seg);
            // The picture is 13 pixels wide, and 10 + 4 = 14 would run over the row's end.
            EXPECT_EQ(CODEC_ERR_ARGUMENT, TgaReaderReadAt(&r, 3, 10, 4, seg.data()));
        }
        TgaReaderClose(&r);
    }
}

TEST(TgaRead, ThroughTheFileWrappers)
{
    PvFile file = FileOpen(DataPath("pil-rgb24-rle-bottomup.tga").c_str(), FOPEN_READ, FSHARE_READ);
    ASSERT_NE(PV_INVALID_FILE, file);
    ImgIo io;
    ImgIoFromFile(&io, file);
    TgaReader r;
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
    ASSERT_EQ(CODEC_OK, TgaReaderStart(&r));
    std::vector<u8> row(r.tr_rowBytes);
    for (u32 s = 0; s < (u32)H; s++) {
        ASSERT_EQ(CODEC_OK, TgaReaderNextRow(&r, row.data()));
        EXPECT_EQ(TgaRow(RGB24, H - 1 - s), row);
    }
    // The reader is closed before the file it reads from; the file itself remains the test's to
    // close.
    TgaReaderClose(&r);
    FileClose(file);
}

// Header of a file, then optional bytes.
std::vector<u8> TgaBytes(TgaHeader h, const std::vector<u8> &rest)
{
    // The header is serialised into its fixed size first. The caller's bytes follow unchanged and
    // must be in file order: image ID, colour map, pixels.
    std::vector<u8> b(TGA_HEADER_SIZE);
    TgaFormatHeader(&h, b.data());
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST(TgaRead, ProbeFlagsAndMapsCountedByName)
{
    // Only the first row, uncompressed, with whole-byte pixels and running left to right, is free
    // of the sequential and no-rewrite flags. Mirrored, run-length and 1-bit images each bring
    // both.
    struct { u8 type, bits, desc; u32 flags; } rows[] = {
        { 2, 24, 0x20, IMGF_TOP_DOWN },
        { 2, 24, 0x10, IMGF_RIGHT_TO_LEFT | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { 9, 8, 0, IMGF_COMPRESSED | IMGF_COLORMAPPED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { 11, 8, 0, IMGF_GREY8 | IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { 3, 1, 0, IMGF_MONOCHROME | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((int)row.type);
        TgaHeader h = TgaMakeHeader(40, 30, row.bits, 0, 0, 0, 3, 4);
        // The type and descriptor are overwritten by hand because the header maker picks them
        // itself and would not produce all of these combinations.
        h.th_imageType = row.type;
        h.th_descriptor = row.desc;
        h.th_mapType = row.type == 9;
        // No pixel data follows: probing has to succeed on the header alone.
        std::vector<u8> b = TgaBytes(h, {});
        ImgIo io;
        ImgIoFromMemory(&io, b.data(), b.size());
        ImageFileInfo info = {};
        ASSERT_EQ(CODEC_OK, TgaProbe(&io, &info));
        EXPECT_EQ(40u, info.fi_width);
        EXPECT_EQ(4u, info.fi_originY);
        EXPECT_EQ(row.bits, info.fi_bitsPerPixel);
        EXPECT_EQ(row.flags, info.fi_typeFlags);
    }

    // A true-colour file with colour-map type 0 but 16 24-bit entries: a
    // .PIX file skips them, a .TGA file does not.
    EXPECT_TRUE(TgaMapCountsByName("C:\\IMG\\A.PIX"));
    // The decision rests on the extension of the last path part, in either letter case, so a
    // directory called dir.pix does not count.
    EXPECT_TRUE(TgaMapCountsByName("a.bpx"));
    EXPECT_FALSE(TgaMapCountsByName("a.tga"));
    EXPECT_FALSE(TgaMapCountsByName("dir.pix/a.tga"));
    TgaHeader h = TgaMakeHeader(2, 1, 24, 0, 0, 0, 0, 0);
    h.th_mapLength = 16;
    h.th_mapEntryBits = 24;
    // 16 entries of 3 bytes make the 48-byte map, and 2 pixels of 3 bytes make the other 6.
    std::vector<u8> b = TgaBytes(h, std::vector<u8>(48 + 6, 7));
    ImgIo io;
    ImgIoFromMemory(&io, b.data(), b.size());
    TgaReader r;
    // The last argument says whether a map counts although the map type is 0. With 1 the pixels
    // start after the map, at 66; with 0 they start right behind the header, at 18.
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 1));
    EXPECT_EQ(18u + 48u, r.tr_dataOffset);
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
    EXPECT_EQ(18u, r.tr_dataOffset);

    // An image ID of 200 bytes is skipped whole.
    h = TgaMakeHeader(1, 1, 8, 0, 0, 0, 0, 0);
    h.th_idLength = 200;
    std::vector<u8> rest(200, 'x');
    // The pixel value differs from the ID's filler, so reading it proves that exactly 200 bytes
    // were passed over.
    rest.push_back(99);
    b = TgaBytes(h, rest);
    ImgIoFromMemory(&io, b.data(), b.size());
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
    ASSERT_EQ(CODEC_OK, TgaReaderStart(&r));
    u8 px = 0;
    ASSERT_EQ(CODEC_OK, TgaReaderNextRow(&r, &px));
    EXPECT_EQ(99, px);
}

TEST(TgaRead, RowsWrittenInPlace)
{
    std::vector<u8> bytes = LoadFile(DataPath("pil-rgb24-bottomup.tga"));
    ImgIo io;
    ImgIoMemoryWriter(&io);
    // The fixture is copied into a memory file that accepts writes, and the changes stay there.
    ASSERT_EQ((i64)bytes.size(), ImgIoWriteAt(&io, 0, bytes.data(), bytes.size()));
    TgaReader r;
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
    const u8 px[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // Positioned writes work without the start call. Pixels 10 to 12 just fit a width of 13;
    // starting at 11 in the next line does not.
    ASSERT_EQ(CODEC_OK, TgaReaderWriteAt(&r, 2, 10, 3, px));
    EXPECT_EQ(CODEC_ERR_ARGUMENT, TgaReaderWriteAt(&r, 2, 11, 3, px));
    std::vector<u8> row(r.tr_rowBytes);
    ASSERT_EQ(CODEC_OK, TgaReaderReadAt(&r, 2, 0, W, row.data()));
    std::vector<u8> want = TgaRow(RGB24, H - 1 - 2);
    // Pixel 10 of 3 bytes begins at byte 30. Everything else in the row has to be as it was.
    std::copy(px, px + 9, want.begin() + 30);
    EXPECT_EQ(want, row);
    // Writing in place must neither lengthen nor shorten the file.
    EXPECT_EQ((size_t)bytes.size(), io.io_size);

    // The palette reader's pieces: the image ID and the colour map alone.
    TgaHeader h;
    ASSERT_EQ(CODEC_OK, TgaReadHeader(&io, &h));
    // Room for the longest ID, whose length is a single byte, and its terminating zero.
    char id[256];
    EXPECT_EQ(CODEC_OK, TgaReadImageId(&io, &h, id));
    EXPECT_STREQ("", id);
    std::vector<u8> mapped = LoadFile(DataPath("pil-mapped8-bottomup.tga"));
    ImgIo mio;
    ImgIoFromMemory(&mio, mapped.data(), mapped.size());
    ASSERT_EQ(CODEC_OK, TgaReadHeader(&mio, &h));
    u8 map[TGA_MAP_ENTRIES * 4];
    u32 eb, first, end;
    ASSERT_EQ(CODEC_OK, TgaReadColorMap(&mio, &h, map, &eb, &first, &end));
    EXPECT_EQ(3u, eb);
    EXPECT_EQ(0u, first);
    // The end is exclusive, so the map covers entries 0 to 255.
    EXPECT_EQ(256u, end);
    u8 c[3];
    Palette(5, c);
    // The third byte of a map entry is red, which the palette helper returns first.
    EXPECT_EQ(c[0], map[5 * 3 + 2]);
    ImgIoFree(&io);
}

// {==== RLE

std::vector<u8> Encode(const std::vector<u8> &px, u32 pb)
{
    u32 n = (u32)(px.size() / pb);
    // The output is sized for the worst case before encoding and then cut to the bytes really
    // used.
    std::vector<u8> out(TgaRleBound(n, pb));
    out.resize(TgaRleEncodeRow(px.data(), out.data(), n, pb, pb));
    return out;
}

TEST(TgaRle, EncoderPackets)
{
    // The top bit of a packet's first byte marks a run, and the low 7 bits hold the count less
    // one: 0x81 is a run of 2, and 0 is a single raw pixel. A packet holds at most 128 pixels, so
    // 130 equal ones become runs of 128 and 2.
    struct { const char *name; std::vector<u8> px; std::vector<u8> packets; } rows[] = {
        { "A B B C", { 'A', 'B', 'B', 'C' }, { 0, 'A', 0x81, 'B', 0, 'C' } },
        { "130 equal", std::vector<u8>(130, 'Q'), { 0xFF, 'Q', 0x81, 'Q' } },
        { "raw then pair", { 1, 2, 3, 3 }, { 1, 1, 2, 0x81, 3 } },
        { "single", { 9 }, { 0, 9 } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.packets, Encode(row.px, 1));
    }
    // 3-byte pixels compare whole: equal first bytes alone are no run.
    EXPECT_EQ((std::vector<u8>{ 1, 5, 6, 7, 5, 6, 8 }), Encode({ 5, 6, 7, 5, 6, 8 }, 3));
}

TEST(TgaRle, GrowingDataStaysInItsBound)
{
    // Singles between pairs grow 8-bit rows by a third; the output buffer
    // is exactly the bound, so any overrun is caught by the sanitizer.
    for (u32 pb : { 1u, 2u, 3u, 4u }) {
        SCOPED_TRACE(pb);
        std::vector<u8> px;
        // The pattern is one single followed by two pairs. Neighbouring groups differ by 7, so
        // they never join into longer runs. With 1-byte pixels a single costs 2 bytes and a pair
        // saves nothing.
        for (u32 i = 0; px.size() < 3000 * pb; i++)
            for (u32 k = 0; k < (i % 3 == 0 ? 1u : 2u); k++)
                for (u32 b = 0; b < pb; b++)
                    px.push_back((u8)(i * 7 + b));
        u32 n = (u32)(px.size() / pb);
        size_t bound = TgaRleBound(n, pb);
        u8 *out = (u8 *)MemAlloc(bound);
        size_t used = TgaRleEncodeRow(px.data(), out, n, pb, pb);
        EXPECT_LE(used, bound);
        if (pb == 1) {
            EXPECT_GT(used, px.size());   // 8-bit data of this kind grows
        }
        // And it decodes back.
        ImgIo io;
        ImgIoFromMemory(&io, out, used);
        // Zeroed state means that no packet is pending when the first row is decoded.
        TgaRleReader rr = {};
        rr.rr_io = &io;
        rr.rr_fileEnd = used;
        rr.rr_pixelBytes = pb;
        // The chunk is much smaller than the encoded data, over 3000 bytes even for 1-byte pixels,
        // so the buffer has to be refilled in the middle of the row.
        rr.rr_chunk = 1000;
        // The room beyond one chunk equals the largest raw packet: 128 pixels and its leading
        // byte.
        rr.rr_buffer = (u8 *)MemAlloc(rr.rr_chunk + 128 * pb + 1);
        std::vector<u8> back(px.size());
        EXPECT_EQ(CODEC_OK, TgaRleDecodeRow(&rr, back.data(), n));
        EXPECT_EQ(px, back);
        MemFree(rr.rr_buffer);
        MemFree(out);
    }
}

TEST(TgaRle, PacketsCrossRowsOnReading)
{
    // Width 50: raw 20, a run of 100 (30 to row 0, 50 to row 1, 20 to
    // row 2), then raw 30.
    std::vector<u8> data = { 19 };
    for (u8 i = 0; i < 20; i++)
        data.push_back(i);
    data.insert(data.end(), { 0x80 | 99, 0xEE, 29 });
    for (u8 i = 0; i < 30; i++)
        data.push_back((u8)(100 + i));
    // Run-length and top-down, so the rows below come out in picture order. The packets add up to
    // 20 + 100 + 30 = 150 pixels, exactly three rows.
    TgaHeader h = TgaMakeHeader(50, 3, 8, 1, 1, 0, 0, 0);
    std::vector<u8> file = TgaBytes(h, data);
    ImgIo io;
    ImgIoFromMemory(&io, file.data(), file.size());
    TgaReader r;
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, &io, 0));
    ASSERT_EQ(CODEC_OK, TgaReaderStart(&r));
    std::vector<u8> rows[3];
    for (auto &row : rows) {
        row.resize(50);
        // After the first row 70 pixels of the run are still owed, and the reader must carry them
        // over into the next calls.
        ASSERT_EQ(CODEC_OK, TgaReaderNextRow(&r, row.data()));
    }
    EXPECT_EQ(19, rows[0][19]);
    EXPECT_EQ(0xEE, rows[0][20]);
    EXPECT_EQ(0xEE, rows[0][49]);
    EXPECT_EQ(std::vector<u8>(50, 0xEE), rows[1]);
    EXPECT_EQ(0xEE, rows[2][19]);
    EXPECT_EQ(100, rows[2][20]);
    // The last raw pixel, 100 + 29, shows that nothing was lost or read twice at the two row
    // borders.
    EXPECT_EQ(129, rows[2][49]);
    TgaReaderClose(&r);
}

// }==== RLE
// {==== writing

struct WriteCase { const char *name; Kind kind; u32 bits; bool rle; bool topDown;
                   // The names under which the outside readers are asked for the pixels. A null
                   // magickMap leaves that reader out.
                   const char *pilMode; const char *magickMap; };

#ifdef PV_OUTSIDE_JUDGES
// Top row first, in the judge's channel order.
std::vector<u8> JudgePixels(Kind kind)
{
    std::vector<u8> out;
    for (u32 y = 0; y < (u32)H; y++)
        for (u32 x = 0; x < (u32)W; x++) {
            u8 c[3];
            Rgb(x, y, c);
            if (kind == GREY8) {
                out.push_back(Grey(x, y));
                continue;
            }
            // This rounding differs from the usual widening by repeated bits: 25 gives 25 * 255 /
            // 31 = 205 here and 206 there, so the judge's values need their own formula.
            if (kind == RGB16)          // PIL widens 5 bits as c x 255 / 31
                for (u8 &v : c)
                    v = (u8)((v >> 3) * 255 / 31);
            out.insert(out.end(), c, c + 3);
            if (kind == RGBA32)
                out.push_back(Alpha(x, y));
        }
    return out;
}
#endif

// The H stored rows of the TGA file in io, in stored order, into back.
void ReadStoredRows(ImgIo *io, std::vector<u8> *back)
{
    // Fatal assertions need a function returning void, so the rows come back through the pointer,
    // and callers wrap the call to stop when it fails.
    TgaReader r;
    ASSERT_EQ(CODEC_OK, TgaReaderOpen(&r, io, 0));
    ASSERT_EQ(CODEC_OK, TgaReaderStart(&r));
    // The target must already hold H full rows, since nothing here resizes it.
    for (u32 s = 0; s < (u32)H; s++)
        ASSERT_EQ(CODEC_OK, TgaReaderNextRow(&r, back->data() + (size_t)s * r.tr_rowBytes));
    TgaReaderClose(&r);
}

TEST(TgaWrite, OurFilesReadBackAndByOutsideReaders)
{
    const WriteCase cases[] = {
        { "rgb24", RGB24, 24, false, false, "RGB", "rgb" },
        { "rgb24-rle", RGB24, 24, true, false, "RGB", "rgb" },
        { "rgb24-rle-topdown", RGB24, 24, true, true, "RGB", "rgb" },
        { "rgba32-rle", RGBA32, 32, true, false, "RGBA", "rgba" },
        { "grey8", GREY8, 8, false, true, "L", "gray" },
        { "grey8-rle", GREY8, 8, true, false, "L", "gray" },
        { "rgb16", RGB16, 16, false, false, "RGB", nullptr },
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        ImgIo io;
        ImgIoMemoryWriter(&io);
        TgaHeader h = TgaMakeHeader(W, H, c.bits, c.rle, c.topDown, 0, 0, 0);
        u32 type = h.th_imageType;
        // Types 2 and 3 are uncompressed colour and grey; run-length coding adds 8, giving 10 and
        // 11.
        EXPECT_EQ(c.bits == 8 ? (c.rle ? 11u : 3u) : (c.rle ? 10u : 2u), type);
        // The low bits of the descriptor tell how many alpha bits a pixel has: 8 for 32-bit files,
        // otherwise none.
        EXPECT_EQ(c.bits == 32 ? 8 : 0, h.th_descriptor & TGA_DESC_ATTR_MASK);
        TgaWriter w;
        ASSERT_EQ(CODEC_OK, TgaWriterOpen(&w, &io, &h));
        // Rows go in two calls, to cross a buffer boundary.
        std::vector<u8> stored;
        for (u32 s = 0; s < (u32)H; s++) {
            // The writer takes rows in stored order and does not flip them, so a bottom-up file
            // gets the lowest picture row first.
            std::vector<u8> row = TgaRow(c.kind, c.topDown ? s : H - 1 - s);
            stored.insert(stored.end(), row.begin(), row.end());
        }
        size_t half = (size_t)3 * w.tw_rowBytes;
        ASSERT_EQ(CODEC_OK, TgaWriteRows(&w, stored.data(), 3));
        ASSERT_EQ(CODEC_OK, TgaWriteRows(&w, stored.data() + half, H - 3));
        // All H rows are in, so another one is refused. The refusal must not spoil the writer:
        // closing it still succeeds.
        EXPECT_EQ(CODEC_ERR_ARGUMENT, TgaWriteRows(&w, stored.data(), 1));
        ASSERT_EQ(CODEC_OK, TgaWriterClose(&w));
        // A copy is taken so that reading back goes through a separate reader on exactly the bytes
        // of the file.
        std::vector<u8> file(io.io_data, io.io_data + io.io_size);

        ImgIo in;
        ImgIoFromMemory(&in, file.data(), file.size());
        std::vector<u8> back(stored.size());
        ASSERT_NO_FATAL_FAILURE(ReadStoredRows(&in, &back));
        EXPECT_EQ(stored, back);
#ifdef PV_OUTSIDE_JUDGES
        std::string path = ScratchFile(std::string(c.name) + ".tga", file);
        std::string raw = ScratchFile(std::string(c.name) + ".raw", JudgePixels(c.kind));
        EXPECT_EQ(0, Judge("pil " + path + " " + raw + " " + c.pilMode));
        // The 16-bit case has no layout name for this reader and is judged by the other one only.
        if (c.magickMap) {
            EXPECT_EQ(0, Judge("magick " + path + " " + raw + " " + c.magickMap));
        }
        std::remove(path.c_str());
        std::remove(raw.c_str());
#endif
        ImgIoFree(&io);
    }
}

TEST(TgaWrite, ThroughTheFileWrappers)
{
    const char *name = "pvcodec-tga-write.tmp";
    // Opened for both directions, because the rows are read back through the same handle.
    PvFile file = FileOpen(name, FOPEN_READWRITE | FOPEN_CREATE, 0);
    ASSERT_NE(PV_INVALID_FILE, file);
    ImgIo io;
    ImgIoFromFile(&io, file);
    TgaHeader h = TgaMakeHeader(W, H, 32, 1, 0, 0, 0, 0);
    TgaWriter w;
    ASSERT_EQ(CODEC_OK, TgaWriterOpen(&w, &io, &h));
    std::vector<u8> stored;
    for (u32 s = 0; s < (u32)H; s++) {
        std::vector<u8> row = TgaRow(RGBA32, H - 1 - s);
        stored.insert(stored.end(), row.begin(), row.end());
    }
    ASSERT_EQ(CODEC_OK, TgaWriteRows(&w, stored.data(), H));
    ASSERT_EQ(CODEC_OK, TgaWriterClose(&w));
    std::vector<u8> back(stored.size());
    // The file is still open, so closing the writer has to have put every buffered byte where the
    // reader can find it.
    ASSERT_NO_FATAL_FAILURE(ReadStoredRows(&io, &back));
    EXPECT_EQ(stored, back);
    FileClose(file);
    EXPECT_EQ(1, FileDelete(name));
}

TEST(TgaWrite, RunPacketsEndAtRowEnds)
{
    // Two rows of one colour: one run packet per row, not one for both.
    ImgIo io;
    ImgIoMemoryWriter(&io);
    TgaHeader h = TgaMakeHeader(5, 2, 8, 1, 0, 0, 0, 0);
    TgaWriter w;
    ASSERT_EQ(CODEC_OK, TgaWriterOpen(&w, &io, &h));
    std::vector<u8> rows(10, 42);
    ASSERT_EQ(CODEC_OK, TgaWriteRows(&w, rows.data(), 2));
    ASSERT_EQ(CODEC_OK, TgaWriterClose(&w));
    std::vector<u8> data(io.io_data + TGA_HEADER_SIZE, io.io_data + io.io_size);
    // 0x84 is a run of 5. Joining the two rows would have given the single packet 0x89, 42.
    EXPECT_EQ((std::vector<u8>{ 0x84, 42, 0x84, 42 }), data);
    ImgIoFree(&io);
}

TEST(TgaWrite, RefusesWhatItCannotWrite)
{
    // The refusal comes at opening, before any row is given: depths without a writer, types that
    // do not go with their depth, and colour-mapped output.
    struct { u32 bits; u8 type; } rows[] = { { 15, 2 }, { 8, 2 }, { 24, 3 }, { 1, 3 }, { 8, 1 } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bits);
        ImgIo io;
        ImgIoMemoryWriter(&io);
        TgaHeader h = TgaMakeHeader(4, 4, row.bits, 0, 0, 0, 0, 0);
        h.th_imageType = row.type;
        TgaWriter w;
        EXPECT_EQ(CODEC_ERR_UNSUPPORTED, TgaWriterOpen(&w, &io, &h));
        ImgIoFree(&io);
    }
    // A failing sink gives an I/O failure, and a short image is noticed.
    ImgIo io;
    ImgIoMemoryWriter(&io);
    io.io_failAfter = 2;
    TgaHeader h = TgaMakeHeader(4, 4, 24, 0, 0, 0, 0, 0);
    TgaWriter w;
    // Opening still succeeds on this sink; the failure shows once rows are written.
    ASSERT_EQ(CODEC_OK, TgaWriterOpen(&w, &io, &h));
    std::vector<u8> pixels(48);
    EXPECT_EQ(CODEC_ERR_IO, TgaWriteRows(&w, pixels.data(), 4));
    // The failed call leaves the image without its four rows, so closing reports the shortfall.
    EXPECT_EQ(CODEC_ERR_ARGUMENT, TgaWriterClose(&w));
    ImgIoFree(&io);
}

// }==== writing
// {==== damaged files

TEST(TgaRead, DamagedFilesAreRefused)
{
    TgaHeader base = TgaMakeHeader(4, 3, 24, 0, 0, 0, 0, 0);
    // 4 x 3 pixels of 3 bytes make 36, exactly what the undamaged header asks for, so each case
    // fails by its own change alone.
    std::vector<u8> pixels(36, 1);
    TgaHeader rle = TgaMakeHeader(4, 3, 24, 1, 0, 0, 0, 0);
    // The header is taken by value, so an edit for one case does not leak into the next.
    auto with = [](TgaHeader h, void (*edit)(TgaHeader &)) { edit(h); return h; };
    struct Case { const char *name; std::vector<u8> file; int status; };
    // The statuses separate four situations: a header that is no TGA, values that cannot be right,
    // a legal variant the reader does not handle, and data that ends too soon. Of the run-length
    // cases, 0x7F promises 128 raw pixels but 2 follow; 0x83 fills the first row and the next run
    // has no value; 0x85 gives 6 of the 12 pixels, so the second row runs dry.
    std::vector<Case> cases = {
        { "empty", {}, CODEC_ERR_NOTFORMAT },
        { "17-byte header", std::vector<u8>(17, 0), CODEC_ERR_NOTFORMAT },
        { "image type 4", TgaBytes(with(base, [](TgaHeader &h) { h.th_imageType = 4; }), pixels), CODEC_ERR_NOTFORMAT },
        { "colour-map type 2", TgaBytes(with(base, [](TgaHeader &h) { h.th_mapType = 2; }), pixels), CODEC_ERR_NOTFORMAT },
        { "mapped with 16-bit pixels", TgaBytes(with(base, [](TgaHeader &h) { h.th_imageType = 1; h.th_mapType = 1; h.th_pixelBits = 16; }), pixels), CODEC_ERR_NOTFORMAT },
        { "width 0", TgaBytes(with(base, [](TgaHeader &h) { h.th_width = 0; }), pixels), CODEC_ERR_DAMAGED },
        { "ID past the end", TgaBytes(with(base, [](TgaHeader &h) { h.th_idLength = 200; }), pixels), CODEC_ERR_TRUNCATED },
        { "huge colour map", TgaBytes(with(base, [](TgaHeader &h) { h.th_mapType = 1; h.th_mapLength = 65535; h.th_mapEntryBits = 32; }), pixels), CODEC_ERR_TRUNCATED },
        { "map entry bits 0", TgaBytes(with(base, [](TgaHeader &h) { h.th_mapType = 1; h.th_mapLength = 2; }), pixels), CODEC_ERR_DAMAGED },
        { "mapped without map", TgaBytes(with(base, [](TgaHeader &h) { h.th_imageType = 1; h.th_mapType = 1; h.th_pixelBits = 8; }), pixels), CODEC_ERR_DAMAGED },
        { "mapped, 8-bit entries", TgaBytes(with(base, [](TgaHeader &h) { h.th_imageType = 1; h.th_mapType = 1; h.th_pixelBits = 8; h.th_mapLength = 2; h.th_mapEntryBits = 8; }), pixels), CODEC_ERR_UNSUPPORTED },
        { "pixels one byte short", TgaBytes(base, std::vector<u8>(35, 1)), CODEC_ERR_TRUNCATED },
        { "huge size, few bytes", TgaBytes(with(base, [](TgaHeader &h) { h.th_width = 65535; h.th_height = 65535; }), pixels), CODEC_ERR_TRUNCATED },
        { "grey with alpha", TgaBytes(with(base, [](TgaHeader &h) { h.th_imageType = 3; h.th_pixelBits = 16; }), pixels), CODEC_ERR_UNSUPPORTED },
        { "RLE without data", TgaBytes(rle, {}), CODEC_ERR_TRUNCATED },
        { "RLE raw packet cut", TgaBytes(rle, { 0x7F, 1, 2, 3, 4, 5, 6 }), CODEC_ERR_TRUNCATED },
        { "RLE run without value", TgaBytes(rle, { 0x83, 1, 2, 3, 0x87 }), CODEC_ERR_TRUNCATED },
        { "RLE rows short", TgaBytes(rle, { 0x85, 1, 2, 3 }), CODEC_ERR_TRUNCATED },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImgIo io;
        ImgIoFromMemory(&io, c.file.data(), c.file.size());
        TgaReader r;
        // Damage may show at opening, at the start or only at some row. The first failure ends the
        // attempt and is the status compared, so a case does not say at which stage it is noticed.
        int st = TgaReaderOpen(&r, &io, 0);
        if (st == CODEC_OK) {
            st = TgaReaderStart(&r);
            std::vector<u8> row(r.tr_rowBytes);
            for (u32 s = 0; st == CODEC_OK && s < r.tr_height; s++)
                st = TgaReaderNextRow(&r, row.data());
            // Only a reader that opened successfully is closed.
            TgaReaderClose(&r);
        }
        EXPECT_EQ(c.status, st);
    }
}

// }==== damaged files

std::vector<std::string> Boxes;
int RecordBox(PvHandle, const char *text, const char *, u32)
{
    // Stands in for the message box: it records the text and answers OK at once, so nothing waits
    // for a user.
    Boxes.push_back(text);
    return PV_IDOK;
}

TEST(CodecReport, FormatsShowTheirOwnMessages)
{
    MessageBoxSeamFn saved = MessageBoxSeam;
    MessageBoxSeam = RecordBox;
    // A null box means the failure stays silent and only the result code tells of it;
    // PV_ERR_REPORTED says the user has already seen a message. The compression number matters
    // just for the compression status, where 4 has a name and 7 falls back to 'Unknown'.
    struct { CodecFormat fmt; int status; u32 compression; int result; const char *box; } rows[] = {
        { CODEC_FORMAT_TGA, CODEC_ERR_NOTFORMAT, 0, PV_ERR_REPORTED, "This Is Not a TGA Type Image x.tga" },
        { CODEC_FORMAT_TGA, CODEC_ERR_TRUNCATED, 0, PV_ERR_REPORTED, "This TGA Image Is Damaged or Incomplete x.tga" },
        { CODEC_FORMAT_TIFF, CODEC_ERR_NOTFORMAT, 0, PV_ERR_REPORTED, "This Is Not a TIF Type Image x.tga" },
        { CODEC_FORMAT_TIFF, CODEC_ERR_DAMAGED, 0, PV_ERR_REPORTED, "This TIF Image Is Damaged or Incomplete x.tga" },
        { CODEC_FORMAT_TIFF, CODEC_ERR_COMPRESSION, 4, PV_ERR_REPORTED, "Unable To Open File\nThis Type of Compression is Not Supported 'Fax Group 4'" },
        { CODEC_FORMAT_TIFF, CODEC_ERR_COMPRESSION, 7, PV_ERR_REPORTED, "Unable To Open File\nThis Type of Compression is Not Supported 'Unknown'" },
        { CODEC_FORMAT_TIFF, CODEC_ERR_UNSUPPORTED, 0, PV_ERR_BADTYPE, nullptr },
        { CODEC_FORMAT_TIFF, CODEC_ERR_MISSING, 0, PV_ERR_BADTYPE, nullptr },
        { CODEC_FORMAT_TGA, CODEC_ERR_NOMEM, 0, PV_ERR_NOMEM, nullptr },
        { CODEC_FORMAT_TGA, CODEC_ERR_IO, 0, PV_ERR_SYSTEM, nullptr },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        // Emptied for each row, so the count of one box belongs to this call alone.
        Boxes.clear();
        EXPECT_EQ(row.result, CodecReport(row.fmt, row.status, "x.tga", row.compression));
        if (row.box) {
            ASSERT_EQ(1u, Boxes.size());
            EXPECT_EQ(row.box, Boxes[0]);
        } else {
            EXPECT_TRUE(Boxes.empty());
        }
    }
    Boxes.clear();
    // The same truncation that brings up a box in CodecReport is quiet when it is met while
    // reading rows: the caller gets an end-of-file result instead.
    EXPECT_EQ(PV_ERR_EOF, CodecReportRows(CODEC_FORMAT_TGA, CODEC_ERR_TRUNCATED, "x.tga"));
    EXPECT_TRUE(Boxes.empty());
    // The seam is global, so the previous function goes back for the tests that follow.
    MessageBoxSeam = saved;
}

} // namespace
