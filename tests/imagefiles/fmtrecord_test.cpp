// Format operations on image records: fixtures opened and read through the
// image memory (strips dropped and read again from the file), the probe,
// saves judged by outside readers, modified rows written back in place,
// failed saves that keep the old file, damaged files, the disk check.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "codec_testutil.h"
#include "fmtfiles_testutil.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/tgacodec.h"
#include "imagestore/vitest_util.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "platform/findfile.h"
#include "platform/sysapi.h"
#include "queue/queuetargets.h"
#include "shell/errors.h"
#include "shell/mem.h"

using namespace codectest;

namespace {

// {==== fixture

class RecordTest : public FmtFilesTest {
protected:
    RecordTest() : FmtFilesTest(8) {}
    void TearDown() override {
        // PreAllocate is a global that DiskSpaceChecks switches on. Clearing it here, and not in
        // the test itself, also covers a test that an ASSERT ends early, so that later saves run
        // without pre-allocation.
        PreAllocate = 0;
        FmtFilesTest::TearDown();
    }
};

// An image record with its row store; file-backed after Open.
struct Record {
    VirtualImage vi;
    Record() {
        std::memset(&vi, 0, sizeof vi);
        // Zero would not do for these two fields: format type 0 is TGA throughout these tests, so
        // a merely cleared record would pass for a TGA image. -1 stands for no format until Open()
        // sets one.
        vi.vi_file = PV_INVALID_FILE;
        vi.vi_formatType = -1;
    }
    ~Record() {
        // The order matters: blocks and row store go first, then the hooks close the file, and the
        // format state is freed last because vr_close gets the record and may still need that
        // state. The hooks are tested for null since a failed open leaves vi_rowOps null.
        VIFreeImageBlocks(&vi);
        VIRowStoreSetup(&vi, 0);
        if (vi.vi_rowOps && vi.vi_rowOps->vr_close)
            vi.vi_rowOps->vr_close(&vi);
        MemFree(vi.vi_formatState);
    }
    // The destructor frees the blocks and the format state through raw pointers in vi, so a copied
    // record would free them twice.
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    int Open(int type, const std::string &path, u32 wanted = 4, u32 flags = FMT_OPEN_BUFFERS) {
        // The record keeps its own copy of the path, which FmtOpenRead() is then given, so the
        // caller's string need not outlive this call. A path longer than vi_path is cut off by
        // snprintf.
        std::snprintf(vi.vi_path, sizeof vi.vi_path, "%s", path.c_str());
        vi.vi_formatType = type;
        int e = FmtOpenRead(type, vi.vi_path, &vi, wanted, flags);
        // The row store is set up only after a successful open, because the width, height and
        // bytes per pixel it is built for come from the file. The first error is returned, and 0
        // means that both steps worked.
        if (e == 0)
            e = VIRowStoreSetup(&vi, 1);
        return e;
    }
    // A canvas of w x h pixels (4 bytes) filled with Pixel().
    void Canvas(u32 w, u32 h, bool alpha = false) {
        // Size and pixel format must be in the record before VIRowStoreSetup() is called. A failed
        // ASSERT in here returns from Canvas() alone; the calling test is marked as failed but
        // runs on.
        vi.vi_width = w;
        vi.vi_height = h;
        vi.vi_bytesPerPixel = 4;
        vi.vi_colorModel = COLOR_MODEL_RGB;
        ASSERT_EQ(0, VIRowStoreSetup(&vi, 1));
        for (u32 y = 0; y < h; y++) {
            std::vector<u8> row = PatternRow(w, y, alpha, 0);
            ASSERT_EQ(0, VIRecordPutRow(&vi, nullptr, row.data(), 0, w - 1, y, VIPUT_NODISPLAY));
        }
    }
    std::vector<u8> Row(u32 y) {
        // The 0xEE filling makes bytes that the read fails to deliver show up as differences. The
        // error is checked with EXPECT since ASSERT cannot be used in a function that returns a
        // value.
        std::vector<u8> row((size_t)vi.vi_width * vi.vi_rowStore.rs_bytesPerPixel, 0xEE);
        int e = VIRecordGetRow(&vi, row.data(), 0, vi.vi_width - 1, y, 0);
        EXPECT_EQ(0, e) << "row " << y;
        return row;
    }
    static std::vector<u8> PatternRow(u32 w, u32 y, bool alpha, u32 seed) {
        // Bytes lie in the order blue, green, red, alpha, and each sum wraps at 256. For x = 1, y
        // = 2, seed = 0 the pixel is 13, 27, 15, 255, or 22 as its alpha when alpha is asked for.
        // The seed changes blue and red but leaves green and alpha alone.
        std::vector<u8> row;
        for (u32 x = 0; x < w; x++)
            row.insert(row.end(), { (u8)(x * 7 + y * 3 + seed), (u8)(x * 5 + y * 11), (u8)(x * 13 + y + seed * 3),
                                    (u8)(alpha ? (x * 20 + y) : 255) });
        return row;
    }
};

// A save of a record: open, rows, close.
int Save(VirtualImage *vi, int type, const std::string &path, u32 bits, u32 flags)
{
    // Depth and flags describe the file to be written, and the open reads them from the record.
    // They overwrite what an earlier open stored there, which matters when the record is itself
    // backed by a file.
    vi->vi_bitsPerPixel = bits;
    vi->vi_typeFlags = flags;
    int e = FmtOpenWrite(type, path.c_str(), vi, 4);
    if (e)
        return e;
    int rows = ImageWriteDirtyRows(nullptr, vi, 0);
    // The close has to run even when the rows failed, since it ends the write and releases the
    // writer's state. The error of the rows wins over the one of the close, so a caller sees the
    // first cause.
    int close = FmtCloseWrite(type, vi);
    return rows ? rows : close;
}

// }==== fixture
// {==== fixtures through the image memory

enum Kind { RGB24, RGBA32, GREY8, GREYINV, MAPPED8, RGB16, BW1, CMYK32 };

// The picture's pixel (x, y from the top) as the image memory holds it.
std::vector<u8> Pixel(Kind k, u32 x, u32 y)
{
    // The helpers fill c in the order red, green, blue, while the image memory wants blue first,
    // hence the swapped indexes. A CMYK pixel takes five bytes, with the fourth ink after the
    // first three and a zero at the end.
    u8 c[4];
    switch (k) {
    case RGB24: Rgb(x, y, c); return { c[2], c[1], c[0], 255 };
    case RGBA32: Rgb(x, y, c); return { c[2], c[1], c[0], Alpha(x, y) };
    case GREY8: { u8 g = Grey(x, y); return { g, g, g, 255 }; }
    case GREYINV: { u8 g = (u8)(255 - Grey(x, y)); return { g, g, g, 255 }; }
    case MAPPED8: Palette(Index(x, y), c); return { c[2], c[1], c[0], 255 };
    case RGB16: {
        Rgb(x, y, c);
        // Five bits are widened to eight by repeating the top bits at the bottom, so that full
        // scale stays full scale: 255 gives 31 and then 248 + 7 = 255, while 100 gives 12 and then
        // 96 + 3 = 99.
        auto wide = [](u8 v) { u8 f = (u8)(v >> 3); return (u8)(f * 8 + f / 4); };
        return { wide(c[2]), wide(c[1]), wide(c[0]), 255 };
    }
    case BW1: { u8 v = Bit(x, y) ? 255 : 0; return { v, v, v, 255 }; }
    case CMYK32: Cmyk(x, y, c); return { c[2], c[1], c[0], c[3], 0 };
    }
    // Each enumerator has returned by now; a value outside the enum yields an empty pixel.
    return {};
}

// Here y counts from the top of the picture, but image rows count from the bottom, so callers pass
// H - 1 - y for image row y.
std::vector<u8> PictureRow(Kind k, u32 y)
{
    std::vector<u8> row;
    for (u32 x = 0; x < (u32)W; x++) {
        std::vector<u8> p = Pixel(k, x, y);
        row.insert(row.end(), p.begin(), p.end());
    }
    return row;
}

// Bits and flags are what the open must report for the file, not what is asked of it. The flags
// are those of a writable open; the test adds the read-only ones itself.
struct FileCase { const char *name; int type; Kind kind; u32 bits; u32 flags; };

// The flags follow a pattern to keep when adding files: compressed and 1-bit files are both
// IMGF_SEQUENTIAL and IMGF_NO_REWRITE, palette and CMYK TIFFs can be read by position but not
// rewritten, and each TIFF here is top-down.
const FileCase Files[] = {
    { "pil-rgb24-bottomup.tga", 0, RGB24, 24, 0 },
    { "pil-rgb24-rle-topdown.tga", 0, RGB24, 24, IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE | IMGF_TOP_DOWN },
    { "pil-rgba32-rle-bottomup.tga", 0, RGBA32, 32, IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    { "pil-grey8-bottomup.tga", 0, GREY8, 8, IMGF_GREY8 },
    { "pil-mapped8-rle-topdown.tga", 0, MAPPED8, 8,
      IMGF_COLORMAPPED | IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE | IMGF_TOP_DOWN },
    { "hand-rgb16-bottomup.tga", 0, RGB16, 16, 0 },
    { "hand-grey1-bottomup.tga", 0, BW1, 1, IMGF_MONOCHROME | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    { "pil-rgb24-none.tif", 1, RGB24, 24, IMGF_TOP_DOWN },
    { "pil-rgba32-none.tif", 1, RGBA32, 32, IMGF_TOP_DOWN },
    { "pil-grey8-miniswhite.tif", 1, GREYINV, 8, IMGF_TOP_DOWN | IMGF_GREY8 },
    { "pil-palette8-none.tif", 1, MAPPED8, 8, IMGF_TOP_DOWN | IMGF_COLORMAPPED | IMGF_NO_REWRITE },
    { "pil-bw1-none.tif", 1, BW1, 1, IMGF_TOP_DOWN | IMGF_MONOCHROME | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    { "pil-cmyk32-none.tif", 1, CMYK32, 32, IMGF_TOP_DOWN | IMGF_CMYK | IMGF_NO_REWRITE },
    { "tiffcp-rgb24-lzw-pred-r2.tif", 1, RGB24, 24,
      IMGF_TOP_DOWN | IMGF_COMPRESSED | IMGF_LZW | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    { "tiffcp-rgb24-be-none-r1.tif", 1, RGB24, 24, IMGF_TOP_DOWN },
    { "tiffcp-grey8-packbits-r4.tif", 1, GREY8, 8,
      IMGF_TOP_DOWN | IMGF_GREY8 | IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
    { "tiffcp-rgb24-planar-r3.tif", 1, RGB24, 24, IMGF_TOP_DOWN },
};

TEST_F(RecordTest, FixturesReadThroughTheImageMemory)
{
    for (const FileCase &f : Files) {
        SCOPED_TRACE(f.name);
        Record r;
        ASSERT_EQ(0, r.Open(f.type, DataPath(f.name), 0 + 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY));
        VirtualImage &vi = r.vi;
        EXPECT_EQ((u32)W, vi.vi_width);
        EXPECT_EQ((u32)H, vi.vi_height);
        EXPECT_EQ(f.bits, vi.vi_bitsPerPixel);
        // A read-only open adds both flags whatever the format, so even an uncompressed file that
        // could be rewritten in place reports IMGF_NO_REWRITE.
        EXPECT_EQ(f.flags | IMGF_READ_ONLY | IMGF_NO_REWRITE, vi.vi_typeFlags);
        u32 bpp = f.kind == CMYK32 ? 5 : 4;
        EXPECT_EQ(bpp, vi.vi_bytesPerPixel);
        EXPECT_EQ(300u, vi.vi_xResolution);
        // Image rows through the row hooks: row 0 is the bottom row.
        for (u32 y : { 0u, 3u, 6u, 1u })
            EXPECT_EQ(PictureRow(f.kind, H - 1 - y), r.Row(y)) << "image row " << y;
        // Stored rows in order, one skipped.
        ASSERT_EQ(0, FmtStartRead(f.type, &vi));
        // Stored rows come in file order, so what stored row s shows depends on this flag: picture
        // row s in a top-down file, H - 1 - s in a bottom-up one.
        bool topDown = (vi.vi_typeFlags & IMGF_TOP_DOWN) != 0;
        for (u32 s = 0; s < (u32)H; s++) {
            u8 *row = nullptr;
            // A null row pointer passes over stored row 2 without handing it out. Row 3 matching
            // afterwards shows that the reader still moved on by exactly one row.
            ASSERT_EQ(0, FmtReadNextRow(f.type, &vi, s == 2 ? nullptr : &row));
            if (s != 2) {
                std::vector<u8> want = PictureRow(f.kind, topDown ? s : H - 1 - s);
                EXPECT_EQ(want, std::vector<u8>(row, row + want.size())) << "stored row " << s;
            }
        }
        // After H rows the next one is refused with PV_ERR_EOF, even when the caller only wants to
        // skip it.
        EXPECT_EQ(PV_ERR_EOF, FmtReadNextRow(f.type, &vi, nullptr));
        // A segment: columns 4..8 of image row 3.
        std::vector<u8> seg(5 * bpp);
        // Both column limits are inclusive, so 4 to 8 makes five pixels. The reader stands at the
        // end of the file at this point, so it has to go back for the row, in sequential formats
        // too.
        ASSERT_EQ(0, FmtReadSegment(f.type, &vi, seg.data(), 4, 8, 3));
        std::vector<u8> want = PictureRow(f.kind, H - 1 - 3);
        EXPECT_EQ(std::vector<u8>(want.begin() + 4 * bpp, want.begin() + 9 * bpp), seg);
        // Rewind and ReadRow: stored rows by position, a null row skips one.
        ASSERT_EQ(0, FmtRewind(f.type, &vi));
        u8 *row = nullptr;
        // This call uses up stored row 0, so the next one returns stored row 1, which is picture
        // row 1 in a top-down file and H - 2 in a bottom-up one.
        ASSERT_EQ(0, FmtReadRow(f.type, &vi, nullptr));
        ASSERT_EQ(0, FmtReadRow(f.type, &vi, &row));
        want = PictureRow(f.kind, topDown ? 1 : H - 1 - 1);
        EXPECT_EQ(want, std::vector<u8>(row, row + want.size()));
        EXPECT_EQ(0, FmtCloseRead(f.type, &vi));
        EXPECT_FALSE(VIFileIsOpen(&vi));
        // The image memory reopens the file for a row it lacks.
        VIFreeImageBlocks(&vi);
        EXPECT_EQ(PictureRow(f.kind, H - 1 - 5), r.Row(5));
        EXPECT_TRUE(VIFileIsOpen(&vi));
    }
    EXPECT_TRUE(vitest::Boxes().empty());
}

TEST_F(RecordTest, StripsDroppedAndReadAgainFromTheFile)
{
    // 512 x 400 at 4 bytes: 128 rows a strip, 4 strips, budget of 2.
    struct { const char *name; int type; u32 bits; u32 flags; } cases[] = {
        { "big.tga", 0, 32, 0 },
        { "big-rle.tga", 0, 24, IMGF_COMPRESSED },
        { "big.tif", 1, 32, 0 },
        { "big-lzw.tif", 1, 24, IMGF_COMPRESSED },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The source lives in its own block so that its strips are freed before the budget is
            // lowered; from then on the reading record has the memory to itself.
            Record src;
            src.Canvas(512, 400);
            ASSERT_EQ(0, Save(&src.vi, c.type, Path(c.name), c.bits, c.flags));
        }
        // Steps of 7 run from row 0 to row 399 and touch all four strips. With room for two, at
        // least two strips are gone when the second pass starts, and their rows must come from the
        // file again.
        HeapAvailBytes = vitest::Blocks(2);
        Record r;
        ASSERT_EQ(0, r.Open(c.type, Path(c.name)));
        for (int pass = 0; pass < 2; pass++)
            for (u32 y = 0; y < 400; y += 7)
                ASSERT_EQ(Record::PatternRow(512, y, false, 0), r.Row(y)) << "row " << y;
        // Clean strips of a file read by position were dropped, not spilled.
        bool random = !(r.vi.vi_typeFlags & IMGF_SEQUENTIAL);
        // Only files read by position are held to this; for sequential ones the test leaves open
        // whether strips go to the spill file.
        if (random) {
            EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
        }
        // The next case draws a whole canvas of four strips first, which needs the larger budget
        // again.
        HeapAvailBytes = vitest::Blocks(8);
    }
}

// }==== fixtures through the image memory
// {==== probe

TEST_F(RecordTest, ProbeTable)
{
    // A type of -1 lets the probe find the format itself. infoType is what fi_type holds
    // afterwards, also on failure: missing.tga still reports 0 and the .gif reports 5, and only
    // the unknown extension leaves the preset value alone.
    struct { const char *name; int type; i32 result; i32 infoType; u32 bits; u32 flags; } cases[] = {
        { "pil-rgb24-bottomup.tga", -1, 0, 0, 24, 0 },
        { "pil-mapped8-rle-bottomup.tga", -1, 0, 0, 8, 0x3 | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { "pil-grey8-rle-topdown.tga", -1, 0, 0, 8, 0x20001 | IMGF_TOP_DOWN | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { "pil-grey8-none.tif", -1, 0, 1, 8, IMGF_GREY8 | IMGF_TOP_DOWN },
        { "tiffcp-rgb24-lzw-r3.tif", -1, 0, 1, 24,
          IMGF_TOP_DOWN | IMGF_COMPRESSED | IMGF_LZW | IMGF_SEQUENTIAL | IMGF_NO_REWRITE },
        { "pil-cmyk32-none.tif", -1, 0, 1, 32, IMGF_TOP_DOWN | IMGF_CMYK | IMGF_NO_REWRITE },
        { "pil-rgb24-none.tif", 0, -1, 0, 0, 0 },      // asked as TGA: not one
        { "missing.tga", -1, -1, 0, 0, 0 },
        { "pil-rgb24-none.gif", -1, -1, 5, 0, 0 },      // the library's format
        { "pil-rgb24-none.xyz", -1, -1, -99, 0, 0 },    // no format
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileInfo info;
        std::memset(&info, 0, sizeof info);
        // -99 is no format's number, so finding it again after the call proves that the probe did
        // not touch the field.
        info.fi_type = -99;
        EXPECT_EQ(c.result, ImageFileProbe(DataPath(c.name).c_str(), c.type, &info));
        EXPECT_EQ(c.infoType, info.fi_type);
        if (c.result == 0) {
            EXPECT_EQ((u32)W, info.fi_width);
            EXPECT_EQ((u32)H, info.fi_height);
            EXPECT_EQ(c.bits, info.fi_bitsPerPixel);
            EXPECT_EQ(c.flags, info.fi_typeFlags);
            EXPECT_EQ(300u, info.fi_resolutionX);
            EXPECT_EQ(LoadFile(DataPath(c.name)).size(), (size_t)info.fi_fileSize);
            ASSERT_NE(nullptr, info.fi_dateText);
            int d[6];
            // Only the shape of the text is checked, six numbers with their separators; the values
            // depend on when the fixture was put on this disk.
            EXPECT_EQ(6, std::sscanf(info.fi_dateText, "%d/%d/%d (%d:%d:%d)", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]))
                << info.fi_dateText;        }
    }
    // A removable drive marks the info even when the probe fails.
    FmtRemovableSeam = [](const char *) { return 1; };
    ImageFileInfo info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(-1, ImageFileProbe(DataPath("missing.tga").c_str(), -1, &info));
    // The info was zeroed and the probe failed, so the removable mark must be the one flag set.
    EXPECT_EQ((u32)IMGF_REMOVABLE, info.fi_typeFlags);
    EXPECT_TRUE(vitest::Boxes().empty());
}

TEST_F(RecordTest, FormatsWithoutDriverRefuseOpens)
{
    Record r;
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenRead(FMT_TYPE_GIF, DataPath("pil-rgb24-none.tif").c_str(), &r.vi, 4, 0));
    // The refusal has to come before anything is created: no format state is left in the record
    // and FileCount() is still 0 at the end.
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenWrite(FMT_TYPE_GIF, Path("x.gif").c_str(), &r.vi, 4));
    // Closing a format that has no driver is no error, so callers may close without checking the
    // type first.
    EXPECT_EQ(0, FmtCloseRead(FMT_TYPE_PCX, &r.vi));
    EXPECT_EQ(nullptr, r.vi.vi_formatState);
    EXPECT_EQ(0, FileCount());
}

TEST_F(RecordTest, ReopeningTheRecordAsAnotherFormat)
{
    // The open reuses its own state and replaces another format's.
    Record r;
    ASSERT_EQ(0, r.Open(0, DataPath("pil-grey8-rle-bottomup.tga")));
    EXPECT_EQ(PictureRow(GREY8, H - 1), r.Row(0));
    void *tga = r.vi.vi_formatState;
    // FmtOpenRead() is called directly, so the row store of the first open stays in use. That
    // works because all three pictures are W x H at 4 bytes a pixel.
    ASSERT_EQ(0, FmtOpenRead(0, DataPath("pil-rgb24-bottomup.tga").c_str(), &r.vi, 4, FMT_OPEN_BUFFERS));
    EXPECT_EQ(tga, r.vi.vi_formatState);
    // Without dropping the blocks, row 0 would still be served from memory with the grey picture's
    // pixels.
    VIFreeImageBlocks(&r.vi);
    EXPECT_EQ(PictureRow(RGB24, H - 1), r.Row(0));
    r.vi.vi_typeFlags = 0;
    ASSERT_EQ(0, FmtOpenRead(1, DataPath("pil-rgba32-none.tif").c_str(), &r.vi, 4, FMT_OPEN_BUFFERS));
    VIFreeImageBlocks(&r.vi);
    EXPECT_EQ(PictureRow(RGBA32, H - 1), r.Row(0));
    // The open itself must update the type: the test passed 1 as an argument and never stored it
    // in the record.
    EXPECT_EQ(1, r.vi.vi_formatType);
}

// }==== probe
// {==== saves

// The picture of a canvas written with bits, top row first, as PIL's mode.
std::vector<u8> Expected(u32 w, u32 h, u32 bits, bool alpha)
{
    // Image row h - 1 comes first, as row 0 is at the bottom. Grey is the sum of the channels plus
    // 2, divided by 3, which rounds up: 13, 27, 15 add to 55, and 57 / 3 = 19. At 1 bit this grey
    // becomes white from 128 upwards.
    std::vector<u8> out;
    for (u32 t = 0; t < h; t++) {
        std::vector<u8> row = Record::PatternRow(w, h - 1 - t, alpha, 0);
        for (u32 x = 0; x < w; x++) {
            const u8 *p = &row[x * 4];
            if (bits == 8)
                out.push_back((u8)((p[0] + p[1] + p[2] + 2) / 3));
            else if (bits == 1)
                out.push_back((p[0] + p[1] + p[2] + 2) / 3 >= 128 ? 255 : 0);
            else
                out.insert(out.end(), { p[2], p[1], p[0] });
            if (bits == 32)
                out.push_back(p[3]);
        }
    }
    return out;
}

TEST_F(RecordTest, SavedFilesReadBackAndJudgedByOutsideReaders)
{
    // A null mode means that the outside image reader is not asked; the 16-bit file is compared
    // only with what our own reader returns.
    struct { const char *name; int type; u32 bits; u32 flags; const char *mode; } cases[] = {
        { "rgb24.tga", 0, 24, 0, "RGB" },
        { "rgba32-rle.tga", 0, 32, IMGF_COMPRESSED, "RGBA" },
        { "grey8-rle.tga", 0, 8, IMGF_COMPRESSED, "L" },
        { "rgb24-topdown.tga", 0, 24, IMGF_TOP_DOWN, "RGB" },
        { "rgb16.tga", 0, 16, 0, nullptr },
        { "rgb24.tif", 1, 24, 0, "RGB" },
        { "rgba32-lzw.tif", 1, 32, IMGF_COMPRESSED, "RGBA" },
        { "grey8-packbits.tif", 1, 8, IMGF_COMPRESSED, "L" },
        { "bw1.tif", 1, 1, 0, "L" },
    };
    // The odd width tests the row ends: 37 pixels at 1 bit fill four bytes and five bits of a
    // fifth.
    const u32 w = 37, h = 23;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool alpha = c.bits == 32;
        Record src;
        src.Canvas(w, h, alpha);
        std::string path = Path(c.name);
        ASSERT_EQ(0, Save(&src.vi, c.type, path, c.bits, c.flags));
        // A successful save clears the modified mark, and as this canvas has no file to read from,
        // no format state remains either.
        EXPECT_EQ(0u, src.vi.vi_viewFlags & VIVIEW_MODIFIED);
        EXPECT_EQ(nullptr, src.vi.vi_formatState);
        // Our reader gives the rows back (16 bits: the 5-bit channels).
        Record back;
        ASSERT_EQ(0, back.Open(c.type, path));
        EXPECT_EQ(c.type == 1 ? (c.bits == 16 ? 24u : c.bits) : c.bits, back.vi.vi_bitsPerPixel);
        std::vector<u8> want = Expected(w, h, c.bits == 16 ? 24 : c.bits, alpha);
        for (u32 y = 0; y < h; y++) {
            std::vector<u8> got = back.Row(y);
            u32 t = h - 1 - y;
            for (u32 x = 0; x < w; x++) {
                u8 px[4];
                std::memcpy(px, &got[x * 4], 4);
                // This is the size of a pixel in want, not in the image memory, which has 4 bytes
                // at each depth. Grey and 1-bit pixels have equal channels, so comparing one is
                // enough.
                size_t n = c.bits == 8 || c.bits == 1 ? 1 : c.bits == 32 ? 4 : 3;
                const u8 *e = &want[((size_t)t * w + x) * n];
                if (n == 1) {
                    ASSERT_EQ(e[0], px[0]) << x << "," << y;
                } else if (c.bits == 16) {
                    // want runs red, green, blue and px the other way round, hence 2 - k. The low
                    // three bits are cut and not rounded: both 100 and 103 become 12 and read back
                    // as 99.
                    for (int k = 0; k < 3; k++)
                        ASSERT_EQ((u8)((e[k] >> 3) * 8 + (e[k] >> 3) / 4), px[2 - k]) << x << "," << y;
                } else {
                    ASSERT_TRUE(px[2] == e[0] && px[1] == e[1] && px[0] == e[2]) << x << "," << y;
                    if (alpha) {
                        ASSERT_EQ(e[3], px[3]);
                    }
                }
            }
        }
#ifdef PV_OUTSIDE_JUDGES
        if (c.mode) {
            std::string raw = ScratchFile(std::string(c.name) + ".raw", want);
            EXPECT_EQ(0, Judge("pil " + path + " " + raw + " " + c.mode));
            std::remove(raw.c_str());
        }
        if (c.type == 1) {
            EXPECT_EQ(0, Judge("tiffinfo " + path));
            EXPECT_EQ(0, Judge("tiffsorted " + path));
        }
#endif
    }
    // One file for each case and no more: a temporary file left behind by a save would raise the
    // count.
    EXPECT_EQ((int)PV_COUNTOF(cases), FileCount());
}

TEST_F(RecordTest, RightToLeftRowsAreMirroredOnSaving)
{
    Record src;
    src.Canvas(9, 4);
    ASSERT_EQ(0, Save(&src.vi, 0, Path("rtl.tga"), 32, IMGF_RIGHT_TO_LEFT));
    std::vector<u8> bytes = LoadFile(Path("rtl.tga"));
    ASSERT_EQ(18u + 9 * 4 * 4, bytes.size());
    // In the last byte of the TGA header 0x10 marks right-to-left rows and the low four bits give
    // the number of alpha bits, here 8. Bit 0x20 is clear, so the file is bottom-up and its first
    // stored row is image row 0.
    EXPECT_EQ(0x10 | 8, bytes[17]);
    // Stored row 0 (the bottom row) holds the pixels right to left.
    std::vector<u8> row = Record::PatternRow(9, 0, false, 0);
    for (u32 x = 0; x < 9; x++)
        EXPECT_EQ(0, std::memcmp(&bytes[18 + x * 4], &row[(8 - x) * 4], 4)) << x;
    // Read back through the row hooks, the image is as it was.
    Record back;
    ASSERT_EQ(0, back.Open(0, Path("rtl.tga")));
    EXPECT_EQ(row, back.Row(0));
}

TEST_F(RecordTest, FileBackedRecordSavedToAnotherFormatReadsItsOwnFile)
{
    // The record's rows still lie in its TGA file (top-down, RLE) while
    // the record itself is written as TIFF: the reader behind the writer
    // serves them, in the file's own row order.
    {
        Record src;
        src.Canvas(64, 50);
        ASSERT_EQ(0, Save(&src.vi, 0, Path("own.tga"), 24, IMGF_COMPRESSED | IMGF_TOP_DOWN));
    }
    Record r;
    ASSERT_EQ(0, r.Open(0, Path("own.tga")));
    ASSERT_EQ(Record::PatternRow(64, 3, false, 0), r.Row(3));   // one row loaded, the rest in the file
    // Save() sets vi_typeFlags to 0 and so wipes the top-down and compressed marks of own.tga from
    // the record. Rows come out right only if the reader keeps its own file's order apart from
    // these flags; otherwise the picture would be upside down.
    ASSERT_EQ(0, Save(&r.vi, 1, Path("own.tif"), 24, 0));
    EXPECT_NE(nullptr, r.vi.vi_formatState);                    // the reader is back
    Record back;
    ASSERT_EQ(0, back.Open(1, Path("own.tif")));
    for (u32 y = 0; y < 50; y++)
        ASSERT_EQ(Record::PatternRow(64, y, false, 0), back.Row(y)) << y;
}

TEST_F(RecordTest, SixteenBitSavesDitherWhenAsked)
{
    // Grey 100 lies between the 5-bit levels 96 and 104: straight
    // truncation gives 12 everywhere, error diffusion a mix near 100.
    for (bool dither : { false, true }) {
        SCOPED_TRACE(dither);
        Record src;
        src.Canvas(40, 20);
        std::vector<u8> flat(40 * 4);
        // 0x64 is 100 in the three colours, and the fourth byte is full alpha. Only four bytes are
        // copied, not the end of the string.
        for (u32 x = 0; x < 40; x++)
            std::memcpy(&flat[x * 4], "\x64\x64\x64\xff", 4);
        for (u32 y = 0; y < 20; y++)
            ASSERT_EQ(0, VIRecordPutRow(&src.vi, nullptr, flat.data(), 0, 39, y, VIPUT_NODISPLAY));
        ASSERT_EQ(0, Save(&src.vi, 0, Path("d16.tga"), 16, dither ? (u32)IMGF_DITHER16 : 0u));
        std::vector<u8> bytes = LoadFile(Path("d16.tga"));
        ASSERT_EQ(18u + 40 * 20 * 2, bytes.size());
        u32 sum = 0, twelve = 0;
        for (size_t i = 18; i < bytes.size(); i += 2) {
            // Blue is the low five bits of the little-endian pixel, and one step of it is worth 8.
            // An even mix of 12 and 13, that is 96 and 104, averages 100 over the 800 pixels.
            u32 blue = GetLE16(&bytes[i]) & 0x1F;
            sum += blue * 8;
            twelve += blue == 12;
        }
        if (dither) {
            EXPECT_LT(twelve, 800u);
            EXPECT_NEAR(100.0, sum / 800.0, 3.0);
        } else {
            EXPECT_EQ(800u, twelve);
        }
    }
}

// }==== saves
// {==== in place, failed saves, damaged files

TEST_F(RecordTest, ModifiedRowsWrittenBackInPlace)
{
    for (const char *name : { "inplace.tga", "inplace.tif" }) {
        SCOPED_TRACE(name);
        int type = std::string(name).find(".tif") != std::string::npos ? 1 : 0;
        {
            Record src;
            src.Canvas(300, 1000);
            ASSERT_EQ(0, Save(&src.vi, type, Path(name), 24, 0));
        }
        std::vector<u8> before = LoadFile(Path(name));
        Record r;
        ASSERT_EQ(0, r.Open(type, Path(name)));
        // Nothing modified: the file is opened, closed and left alone.
        ASSERT_EQ(0, ImageWriteDirtyRows(nullptr, &r.vi, FMT_WRITE_INPLACE));
        EXPECT_EQ(before, LoadFile(Path(name)));
        // Rows in three strips change; a budget of two blocks spills some.
        HeapAvailBytes = vitest::Blocks(2);
        const u32 changed[] = { 0, 5, 420, 999 };
        for (u32 y : changed) {
            // Seed 77 shifts blue by 77 and red by 231 and leaves green as it was, so two of the
            // three bytes of a pixel change. Four rows of 300 pixels make 2400 differing bytes,
            // within the limit of 3600 below.
            std::vector<u8> row = Record::PatternRow(300, y, false, 77);
            ASSERT_EQ(0, VIRecordPutRow(&r.vi, nullptr, row.data(), 0, 299, y, VIPUT_NODISPLAY));
        }
        ASSERT_NE(0u, r.vi.vi_viewFlags & VIVIEW_MODIFIED);
        ASSERT_EQ(0, ImageWriteDirtyRows(nullptr, &r.vi, FMT_WRITE_INPLACE));
        EXPECT_EQ(0u, r.vi.vi_viewFlags & VIVIEW_MODIFIED);
        for (u32 y = 0; y < 1000; y++)
            ASSERT_EQ(0, r.vi.vi_rowStore.rs_rowFlags[y] & VIROW_WRITTEN) << y;
        std::vector<u8> after = LoadFile(Path(name));
        ASSERT_EQ(before.size(), after.size());
        size_t differ = 0;
        for (size_t i = 0; i < before.size(); i++)
            differ += before[i] != after[i];
        EXPECT_GT(differ, 0u);
        EXPECT_LE(differ, 4u * 300 * 3);    // only the four rows
        HeapAvailBytes = vitest::Blocks(8);
        Record back;
        ASSERT_EQ(0, back.Open(type, Path(name)));
        // Rows 1 and 421 are neighbours of changed rows and must keep the old pattern, which shows
        // that a write did not run past its row.
        for (u32 y : { 0u, 1u, 5u, 420u, 421u, 999u }) {
            bool mod = y == 0 || y == 5 || y == 420 || y == 999;
            std::vector<u8> want = Record::PatternRow(300, y, false, mod ? 77 : 0);
            ASSERT_EQ(want, back.Row(y)) << y;
        }
    }
}

int EscapeAfter = 0;
// True on one call only: with 10 the first nine calls return 0, the tenth returns 1, and later
// ones count below zero and return 0 again. The code under test must therefore remember a cancel
// once it has seen it.
int CountedEscape() { return --EscapeAfter == 0; }

TEST_F(RecordTest, FailedSaveLeavesTheOldFileAndTheImageModified)
{
    // A nonzero escapeAfter lets the open succeed and cancels among the rows. With 0 the open
    // itself must fail: one free cluster of 4096 bytes cannot hold 200 x 120 x 3 = 72000 bytes.
    struct { const char *name; int type; u32 flags; int escapeAfter; u64 freeClusters; int code; } cases[] = {
        { "old.tga", 0, 0, 10, 1u << 30, PV_ERR_CANCELLED },
        { "old-rle.tga", 0, IMGF_COMPRESSED, 30, 1u << 30, PV_ERR_CANCELLED },
        { "old.tif", 1, 0, 3, 1u << 30, PV_ERR_CANCELLED },
        { "old-lzw.tif", 1, IMGF_COMPRESSED, 40, 1u << 30, PV_ERR_CANCELLED },
        { "full.tga", 0, 0, 0, 1, PV_ERR_DISKFULL },
        { "full.tif", 1, 0, 0, 1, PV_ERR_DISKFULL },
    };
    // It is static because a lambda can become a plain function pointer only when it captures
    // nothing.
    static u64 freeClusters;
    FmtVolumeSpaceSeam = [](const char *, u64 *cluster, u64 *free) { *cluster = 4096; *free = freeClusters; return 1; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> old(5000, 0x5A);
        {
            FILE *f = std::fopen(Path(c.name).c_str(), "wb");
            ASSERT_NE(nullptr, f);
            std::fwrite(old.data(), 1, old.size(), f);
            std::fclose(f);
        }
        // Counted after the old file is written and before the save starts, so a leftover
        // temporary file shows as a difference.
        int files = FileCount();
        Record src;
        src.Canvas(200, 120);
        src.vi.vi_bitsPerPixel = 24;
        src.vi.vi_typeFlags = c.flags;
        freeClusters = c.freeClusters;
        int e = FmtOpenWrite(c.type, Path(c.name).c_str(), &src.vi, 4);
        if (c.escapeAfter) {
            ASSERT_EQ(0, e);
            // The countdown is set after the open, so that only checks made while writing rows use
            // it up.
            EscapeAfter = c.escapeAfter;
            FmtEscapeSeam = CountedEscape;
            EXPECT_EQ(PV_ERR_CANCELLED, ImageWriteDirtyRows(nullptr, &src.vi, 0));
            FmtEscapeSeam = NoEscape;
            // The close after a failed write must not put the partial file in place of the old
            // one. It answers PV_ERR_REPORTED, not the cancel code, which is why Save() gives the
            // error of the rows first.
            EXPECT_EQ(PV_ERR_REPORTED, FmtCloseWrite(c.type, &src.vi));
        } else {
            EXPECT_EQ(c.code, e);
        }
        EXPECT_EQ(old, LoadFile(Path(c.name)));
        EXPECT_EQ(files, FileCount());      // nothing left beside it
        // The image still counts as unsaved, so the change is not taken for stored.
        EXPECT_NE(0u, src.vi.vi_viewFlags & VIVIEW_MODIFIED);
        EXPECT_EQ(nullptr, src.vi.vi_formatState);
    }
}

// Marks a file read-only (1) or writable again (0).
void SetReadOnly(const std::string &path, bool on)
{
    // Setting read-only takes the write permission from owner, group and others; going back gives
    // it to the owner alone, which is enough for the tests to write and delete the file.
    std::filesystem::permissions(path, on ? std::filesystem::perms::owner_write | std::filesystem::perms::group_write
                                               | std::filesystem::perms::others_write
                                          : std::filesystem::perms::owner_write,
                                 on ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

std::string BoxText, BoxCaption;
int KeepBox(PvHandle, const char *text, const char *caption, u32)
{
    // The texts are copied into globals because the hook is a plain function and the caller's
    // buffers may be gone when the test looks. A missing caption is kept as an empty string.
    BoxText = text;
    BoxCaption = caption ? caption : "";
    return PV_IDOK;
}

TEST_F(RecordTest, ReadOnlyTargetsAreNeverReplaced)
{
    // Marked before the save starts, or while its rows are being written.
    struct { const char *name; int type; u32 flags; bool markFirst; } cases[] = {
        { "ro.tga", 0, 0, true },
        { "ro.tif", 1, 0, true },
        { "ro-late.tga", 0, IMGF_COMPRESSED, false },
        { "ro-late.tif", 1, 0, false },
    };
    char denied[256] = "";
    // The expected text is fetched from the system and not written out here, as its wording
    // depends on the system and its language.
    ASSERT_NE(0u, SysErrorText(SysAccessDeniedCode, denied, sizeof denied));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        std::vector<u8> old(3000, 0xA5);
        {
            FILE *f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(nullptr, f);
            std::fwrite(old.data(), 1, old.size(), f);
            std::fclose(f);
        }
        int files = FileCount();
        if (c.markFirst)
            SetReadOnly(path, true);
        Record src;
        src.Canvas(64, 40);
        src.vi.vi_bitsPerPixel = 24;
        src.vi.vi_typeFlags = c.flags;
        // A target that is read-only beforehand must be refused right here. In the late cases the
        // open and the rows succeed and the refusal has to come from FmtCloseWrite(), with the
        // same code.
        int e = FmtOpenWrite(c.type, path.c_str(), &src.vi, 4);
        if (!c.markFirst) {
            ASSERT_EQ(0, e);
            ASSERT_EQ(0, ImageWriteDirtyRows(nullptr, &src.vi, 0));
            SetReadOnly(path, true);
            e = FmtCloseWrite(c.type, &src.vi);
        }
        EXPECT_EQ(PV_ERR_SYSTEM, e);
        // What the save command shows: the system's text, the path above it.
        MessageBoxSeamFn saved = MessageBoxSeam;
        MessageBoxSeam = KeepBox;
        ReportError(e, path.c_str());
        MessageBoxSeam = saved;
        EXPECT_EQ(0u, BoxText.find(denied)) << BoxText;
        EXPECT_EQ(path, BoxCaption);
        // Write permission is restored before the checks, since Windows does not delete a
        // read-only file and the test folder has to be emptied.
        SetReadOnly(path, false);
        EXPECT_EQ(old, LoadFile(path));
        EXPECT_EQ(files, FileCount());      // nothing left beside it
        EXPECT_NE(0u, src.vi.vi_viewFlags & VIVIEW_MODIFIED);
    }
}

TEST_F(RecordTest, DamagedFilesRefusedWithTheFormatsMessage)
{
    std::vector<u8> tga = LoadFile(DataPath("pil-rgb24-bottomup.tga"));
    std::vector<u8> tif = LoadFile(DataPath("pil-rgb24-none.tif"));
    // Both helpers take the bytes by value, so each case damages its own copy and the loaded
    // fixtures stay intact.
    auto cut = [](std::vector<u8> v, size_t n) { v.resize(n); return v; };
    auto put16 = [](std::vector<u8> v, size_t at, u16 x) { v[at] = (u8)x; v[at + 1] = (u8)(x >> 8); return v; };
    std::vector<u8> fax4 = tif;
    {
        // Compression 259 set to 4 (PIL writes little-endian directories).
        u32 ifd = GetLE32(&fax4[4]);
        // A TIFF directory is a 2-byte count followed by entries of 12 bytes, with the tag at the
        // start and the value at offset 8. Entry 1 thus begins at ifd + 14 and has its value at
        // ifd + 22.
        u32 n = GetLE16(&fax4[ifd]);
        for (u32 i = 0; i < n; i++)
            if (GetLE16(&fax4[ifd + 2 + i * 12]) == 259)
                PutLE16(&fax4[ifd + 2 + i * 12 + 8], 4);
    }
    // Where the cut falls decides the message: 100 bytes keep the 18-byte TGA header and lack
    // pixels, so the file is damaged, while 10 bytes do not even hold the header, so it is no TGA.
    // The value 0x5858 overwrites the byte order mark of the TIFF.
    struct { const char *name; int type; std::vector<u8> bytes; int code; const char *message; } cases[] = {
        { "cut.tga", 0, cut(tga, 100), PV_ERR_REPORTED, "This TGA Image Is Damaged or Incomplete" },
        { "type7.tga", 0, put16(tga, 2, 7), PV_ERR_REPORTED, "This Is Not a TGA Type Image" },
        { "short.tga", 0, cut(tga, 10), PV_ERR_REPORTED, "This Is Not a TGA Type Image" },
        { "cut.tif", 1, cut(tif, 60), PV_ERR_REPORTED, "This TIF Image Is Damaged or Incomplete" },
        { "nottiff.tif", 1, put16(tif, 0, 0x5858), PV_ERR_REPORTED, "This Is Not a TIF Type Image" },
        { "fax4.tif", 1, fax4, PV_ERR_REPORTED, "Fax Group 4" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path(c.name);
        {
            FILE *f = std::fopen(path.c_str(), "wb");
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        // The list of boxes grows over the whole test, so it is emptied to make the count of one
        // below refer to this case.
        vitest::Boxes().clear();
        Record r;
        std::snprintf(r.vi.vi_path, sizeof r.vi.vi_path, "%s", path.c_str());
        EXPECT_EQ(c.code, FmtOpenRead(c.type, r.vi.vi_path, &r.vi, 4, FMT_OPEN_BUFFERS));
        ASSERT_EQ(1u, vitest::Boxes().size());
        EXPECT_NE(std::string::npos, vitest::Boxes()[0].find(c.message)) << vitest::Boxes()[0];
        // A refused open must leave the record as if it had not been tried, with no state, no
        // hooks and no open file; the destructor relies on this.
        EXPECT_EQ(nullptr, r.vi.vi_formatState);
        EXPECT_EQ(nullptr, r.vi.vi_rowOps);
        EXPECT_FALSE(VIFileIsOpen(&r.vi));
        EXPECT_EQ(c.bytes, LoadFile(path));
    }
}

TEST_F(RecordTest, DiskSpaceChecks)
{
    static u64 cluster, freeClusters;
    static int known;
    FmtVolumeSpaceSeam = [](const char *, u64 *c, u64 *f) { *c = cluster; *f = freeClusters; return known; };
    // Sizes are rounded up to whole clusters: 4097 bytes need two of 4096, and 5121 bytes need
    // eleven of 512 because ten hold only 5120.
    struct { u64 cluster, free; int known; u64 bytes; int result; } cases[] = {
        { 4096, 0, 1, 0, 0 },          // nothing to write
        { 4096, 1, 1, 4096, 0 },
        { 4096, 1, 1, 4097, PV_ERR_DISKFULL },
        { 4096, 2, 1, 4097, 0 },
        { 512, 10, 1, 5121, PV_ERR_DISKFULL },
        { 4096, 0, 0, 1u << 30, 0 },   // the volume cannot tell: not refused
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        cluster = c.cluster;
        freeClusters = c.free;
        known = c.known;
        EXPECT_EQ(c.result, EnsureDiskSpace(Path("x").c_str(), PV_INVALID_FILE, c.bytes));
    }
    // Pre-allocation claims the space and leaves the file as it was.
    PreAllocate = 1;
    PvFile f = FileOpen(Path("pre").c_str(), FOPEN_READWRITE | FOPEN_CREATE, 0);
    ASSERT_NE(PV_INVALID_FILE, f);
    ASSERT_EQ(10u, FileWrite(f, "0123456789", 10));
    // The replaced volume query still answers as in the last case, that the space is unknown, so
    // 100000 bytes are not refused and the claim goes ahead.
    ASSERT_EQ(0, EnsureDiskSpace(Path("pre").c_str(), f, 100000));
    // Position and length must both stay at 10: a moved position would send the next write to the
    // wrong place, and a changed length would leave unwritten bytes in the file.
    EXPECT_EQ(10, FileTell(f));
    EXPECT_EQ(10, FileLength(f));
    EXPECT_EQ(0, EnsureDiskSpace(Path("pre").c_str(), f, 0));
    FileClose(f);
}

// }==== in place, failed saves, damaged files

} // namespace
