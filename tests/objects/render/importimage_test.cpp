// objects/render/importimage_test.cpp - import images (the table, reductions, proxies,
// the locator), the bitmap-fill table, proxies through FrameBuildProxy and
// the full-resolution bitmap render.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "imagestore/vitest_util.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/engineos.h"
#include "objects/render/importimage.h"
#include "objects/render/objfills.h"
#include "objects/render/proxybuild.h"
#include "objects/render/resample.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/config.h"

namespace {

typedef std::vector<u8> Bytes;

// The colour of source pixel (x, y), y counted from the bottom row.
void SourcePixel(u32 x, u32 y, u8 out[4])
{
    // Each channel mixes x and y differently and keeps the low byte, so a shifted, mirrored or
    // swapped pixel shows up: (2, 3) gives 7, 17, 23. In wide files the values wrap, as blue does
    // from x = 85 on, where 256 becomes 0.
    out[0] = (u8)(x * 3 + 1);
    out[1] = (u8)(y * 5 + 2);
    out[2] = (u8)(x + y * 7);
    out[3] = 255;
}

// An uncompressed 32-bit TGA of SourcePixel, stored bottom row first or
// (topDown) top row first.
Bytes MakeTga(u32 w, u32 h, bool topDown)
{
    // The 18 header bytes start as zero, so only the fields that differ from zero are set: type 2
    // for uncompressed true colour, the size, the depth and the descriptor.
    Bytes b(18, 0);
    b[2] = 2;
    b[12] = (u8)w;
    // Sizes are stored low byte first. A width of 3000 is 0x0BB8 and goes in as 0xB8, 0x0B;
    // without the high byte the thin file would read as 184 pixels wide.
    b[13] = (u8)(w >> 8);
    b[14] = (u8)h;
    b[15] = (u8)(h >> 8);
    b[16] = 32;
    // The low bits announce 8 alpha bits, and 0x20 says that the first stored row is the top one.
    b[17] = (u8)(8 | (topDown ? 0x20 : 0));
    for (u32 i = 0; i < h; i++) {
        // The flag and the row order change together, so both kinds of file hold the same picture.
        // With h = 4, a top-down file stores y = 3 first.
        const u32 y = topDown ? h - 1 - i : i;
        for (u32 x = 0; x < w; x++) {
            u8 p[4];
            SourcePixel(x, y, p);
            b.insert(b.end(), p, p + 4);
        }
    }
    return b;
}

// Counts the dialog calls of the current test; SetUp sets it back to 0.
int DialogCalls;
// Stands in for the Missing Bitmap dialog, so that a lookup that fails neither waits for a user
// nor goes unnoticed.
int CountingIgnore(VirtualImage *, MissingBitmapRequest *)
{
    DialogCalls++;
    return MISSING_IGNORE;
}

class ImportTest : public vitest::StoreTest {
protected:
    void SetUp() override
    {
        vitest::StoreTest::SetUp();
        // The static initialiser runs ImageFormatsInit once in the process, at the first SetUp,
        // and the comma expression gives the variable its value.
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        ImportPlatformReset();
        // Installed after the reset, so that the reset cannot replace the stub with whatever it
        // puts back.
        ImportPlatformOps.ip_missingDialog = CountingIgnore;
        DialogCalls = 0;
        *MissingBitmapRequestGet() = MissingBitmapRequest{};
    }
    void TearDown() override
    {
        // The fill table goes first because its entries hold import handles; the loop below then
        // frees whatever imports remain.
        BitmapFillTableFree();
        i32 slots = 0, live = 0;
        // The slot count is read before the loop because the table itself goes with its last
        // record. Handles run from 1 to the slot count, and some of them may already be free.
        ImportImageTableCounts(&slots, nullptr, &live);
        for (i32 h = 1; h <= slots; h++) ImportImageFree(h);
        ImportPlatformReset();
        vitest::StoreTest::TearDown();
    }
    std::string Write(const std::string &name, const Bytes &bytes)
    {
        const std::string path = folder + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a string. The path comes back even when the file could not be
        // written.
        EXPECT_TRUE(f);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // Pixel (x, y) of a proxy store.
    static Bytes StorePixel(VIRowStore *rs, u32 x, u32 y)
    {
        Bytes px(4);
        // The column range includes both ends, so x to x reads one pixel of 4 bytes. Row 0 is the
        // bottom row.
        EXPECT_EQ(0, RowStoreGetRow(nullptr, rs, px.data(), x, x, y, 0));
        return px;
    }
};

}  // namespace

TEST_F(ImportTest, TableGrowsByChunksReusesHandlesAndGoesWithItsLastRecord)
{
    std::vector<i32> handles;
    // 33 records are one more than a chunk holds: two chunks make 64 slots, 32 each, so the last
    // allocation has to add the second chunk.
    for (int i = 0; i < 33; i++) {
        i32 h = 0;
        ASSERT_TRUE(ImportImageAlloc(&h));
        handles.push_back(h);
    }
    i32 slots = 0, chunks = 0, live = 0;
    ImportImageTableCounts(&slots, &chunks, &live);
    EXPECT_EQ(64, slots);
    EXPECT_EQ(2, chunks);
    EXPECT_EQ(33, live);
    // Handles count from 1, which leaves 0 free to mean that there is no import.
    EXPECT_EQ(33, handles.back());

    // A freed handle is valid no more, and the next record takes it again.
    ImportImageFree(1);
    EXPECT_EQ(nullptr, ImportImageRecord(1));
    i32 again = 0;
    ASSERT_TRUE(ImportImageAlloc(&again));
    EXPECT_EQ(1, again);
    // The record carries its own handle, and a reused slot must have it set again.
    EXPECT_EQ((u32)1, ImportImageRecord(1)->vi_importHandle);

    // The reused handle 1 is still in the list from the first round, so this frees each live
    // record exactly once.
    for (i32 h : handles) ImportImageFree(h);
    ImportImageTableCounts(&slots, &chunks, &live);
    EXPECT_EQ(0, slots);
    EXPECT_EQ(0, live);
}

TEST_F(ImportTest, ReductionAndProxySizeKeepOneRowAndColumn)
{
    // Inputs are the file size, the quality in percent and the screen size; f is the expected
    // reduction and pw, ph the expected proxy size.
    struct Case { u32 w, h; i32 percent, sw, sh, f; u32 pw, ph; };
    const Case cases[] = {
        { 3000, 2000, 50, 1024, 768, 6, 500, 333 },   // 3000 / 6 = 500 <= 512, 3000 / 5 = 600
        { 3000, 2, 50, 1024, 768, 6, 500, 1 },        // the proxy keeps one row
        { 2, 3000, 50, 1024, 768, 8, 1, 375 },        // the taller side against the screen height (384)
        { 400, 300, 50, 1024, 768, 1, 400, 300 },
        { 513, 10, 50, 1024, 768, 2, 256, 5 },
        { 100000, 100000, 1, 1024, 768, 9091, 10, 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The reduction is the smallest divisor that brings the longer side within the given
        // percent of the screen. For 513 x 10 the limit is 512, so 1 is too little and 2 gives
        // 256. In the square case the width decides: 100000 / 9091 gives 10 against a limit of 10,
        // though 10 rows exceed the 7 that the height would allow.
        const i32 f = ImportImageReduction(c.w, c.h, c.percent, c.sw, c.sh);
        EXPECT_EQ(c.f, f);
        u32 pw = 0, ph = 0;
        // The division rounds down but stops at 1, so 2 rows reduced by 6 leave one row instead of
        // none.
        ImportImageProxySize(c.w, c.h, f, f, &pw, &ph);
        EXPECT_EQ(c.pw, pw);
        EXPECT_EQ(c.ph, ph);
    }
}

TEST_F(ImportTest, ProxyOfAThinFileHasARowOfEverySixthPixel)
{
    // 3000 x 2 at quality 50 on a 1024-pixel screen: f = 6, a 500 x 1 proxy.
    const std::string path = Write("thin.tga", MakeTga(3000, 2, false));
    i32 w = 0, h = 0, type = -1, page = 0;
    // The size handed back is that of the proxy, while the record keeps the size of the file, as
    // the checks below show.
    const i32 handle = CreateIPB(nullptr, path.c_str(), 0, &w, &h, &type, &page);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(500, w);
    EXPECT_EQ(1, h);
    VirtualImage *rec = ImportImageRecord(handle);
    ASSERT_TRUE(rec);
    EXPECT_EQ(3000u, rec->vi_width);
    EXPECT_EQ(2u, rec->vi_height);
    for (u32 x : { 0u, 1u, 250u, 499u }) {
        u8 want[4];
        // The proxy takes single pixels and does not average: its column 250 is source column
        // 1500, and its last column, 499, is source column 2994. The row comes from source row 0,
        // the bottom one.
        SourcePixel(x * 6, 0, want);
        EXPECT_EQ(Bytes(want, want + 4), StorePixel(&rec->vi_rowStore, x, 0)) << x;
    }
    // The reader is closed once the proxy is read.
    EXPECT_EQ(nullptr, rec->vi_formatState);
}

TEST_F(ImportTest, TopDownFilesKeepTheirRowsTheRightWayUp)
{
    // One expectation serves both files, because they hold the same picture in opposite row order.
    // At 5 x 4 no reduction applies, so every proxy pixel can be compared with its own source
    // pixel.
    for (bool topDown : { false, true }) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const std::string path = Write(topDown ? "td.tga" : "bu.tga", MakeTga(5, 4, topDown));
        i32 w = 0, h = 0, type = -1, page = 0;
        const i32 handle = CreateIPB(nullptr, path.c_str(), 0, &w, &h, &type, &page);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(5, w);
        ASSERT_EQ(4, h);
        VirtualImage *rec = ImportImageRecord(handle);
        for (u32 y = 0; y < 4; y++)
            for (u32 x = 0; x < 5; x++) {
                u8 want[4];
                SourcePixel(x, y, want);
                ASSERT_EQ(Bytes(want, want + 4), StorePixel(&rec->vi_rowStore, x, y)) << x << "," << y;
            }
        ImportImageFree(handle);
    }
}

TEST_F(ImportTest, MissingFilesAreLookedForInTheRememberedFolderUntilALoadForgetsIt)
{
    const std::string path = Write("here.tga", MakeTga(2, 2, false));
    MissingBitmapRequest *rq = MissingBitmapRequestGet();
    std::snprintf(rq->mb_dir, sizeof rq->mb_dir, "%s", folder.c_str());
    // With this flag the lookup tries mb_dir before it asks, so the file name is found there
    // although the wanted folder does not exist.
    rq->mb_flags = MISSING_USE_PATH;
    char wanted[PV_MAX_PATH];
    std::snprintf(wanted, sizeof wanted, "%s", "/no/such/folder/here.tga");
    i32 type = -1, page = 0;
    EXPECT_EQ(0, ImportImageLocate(nullptr, wanted, &type, &page));
    // The path found is written over the one asked for, so the caller has to pass a writable
    // buffer with room for a full path.
    EXPECT_EQ(path, std::string(wanted));
    EXPECT_EQ(0, DialogCalls);

    // A new object-file load (window flag 0x2000) forgets the folder: the
    // dialog comes, and its Ignore gives 1.
    VirtualImage requester = {};
    requester.vi_windowFlags = VIWIN_BITMAPFRESH;
    // The first lookup replaced the text in the buffer, so the missing path has to be written
    // again.
    std::snprintf(wanted, sizeof wanted, "%s", "/no/such/folder/here.tga");
    EXPECT_EQ(1, ImportImageLocate(&requester, wanted, &type, &page));
    EXPECT_EQ(1, DialogCalls);
    // The lookup clears the flag itself, so a folder remembered later in the same load is not
    // forgotten at the next file.
    EXPECT_EQ(0u, requester.vi_windowFlags & VIWIN_BITMAPFRESH);
    // An ignored file gives handle 0, and the count below shows that no half-made record stays in
    // the table. The size pointers may be null.
    EXPECT_EQ(0, CreateIPB(&requester, "/no/such/folder/x.tga", 0, nullptr, nullptr, &type, &page));
    i32 live = -1;
    ImportImageTableCounts(nullptr, nullptr, &live);
    EXPECT_EQ(0, live);
}

TEST_F(ImportTest, BitmapFillLoadSharesPathsAndNeverKeepsAReleasedHandle)
{
    const std::string path = Write("fill.tga", MakeTga(8, 6, false));
    // After the path and the requester come the reload and create flags: 0, 1 loads the fill if it
    // is new and keeps a proxy for it. The result is the index in the fill table, which counts
    // from 0, unlike import handles.
    const i32 a = BitmapFillLoad(path.c_str(), nullptr, 0, 1, -1, 0, 0);
    ASSERT_EQ(0, a);
    EXPECT_EQ(0, BitmapFillLoad(path.c_str(), nullptr, 0, 1, -1, 0, 0));
    i32 live = 0;
    ImportImageTableCounts(nullptr, nullptr, &live);
    EXPECT_EQ(1, live);   // the second load opened nothing
    BitmapFillEntry e;
    ASSERT_TRUE(BitmapFillEntryCopy(a, &e));
    EXPECT_EQ(8, e.bf_width);
    EXPECT_EQ(6, e.bf_height);
    EXPECT_GT(e.bf_handle, 0);

    // Letter case makes another path; measuring keeps no handle.
    std::string upper = path;
    // The last 8 characters are "fill.tga", so the 4 letters replaced are the name without its
    // extension.
    upper.replace(upper.size() - 8, 4, "FILL");
    // Where the file system ignores case, the upper-case name already exists and copying the file
    // onto itself would fail; elsewhere the second file has to be made.
    if (!std::filesystem::exists(upper)) std::filesystem::copy_file(path, upper);   // one file on Windows
    // With create 0 the size is still measured, but the entry is left with handle 0.
    EXPECT_EQ(1, BitmapFillLoad(upper.c_str(), nullptr, 0, 0, -1, 0, 0));
    ASSERT_TRUE(BitmapFillEntryCopy(1, &e));
    EXPECT_EQ(0, e.bf_handle);

    // Reload with create replaces the proxy and keeps the index.
    EXPECT_EQ(0, BitmapFillLoad(path.c_str(), nullptr, 1, 1, -1, 0, 0));
    ASSERT_TRUE(BitmapFillEntryCopy(0, &e));
    ASSERT_GT(e.bf_handle, 0);

    // The file goes; a reload fails and the entry forgets its released
    // handle, so another import taking that slot is not shown as the fill.
    std::filesystem::remove(path);
    // Any negative result counts as failure here. The entry itself stays in the table, so indexes
    // held by objects do not shift.
    EXPECT_LE(BitmapFillLoad(path.c_str(), nullptr, 1, 1, -1, 0, 0), -1);
    ASSERT_TRUE(BitmapFillEntryCopy(0, &e));
    EXPECT_EQ(0, e.bf_handle);
    const std::string other = Write("other.tga", MakeTga(3, 3, false));
    i32 w, h, t = -1, p = 0;
    // This import can be given the slot just released. A stale handle in entry 0 would then point
    // to a 3 x 3 picture of another file.
    EXPECT_GT(CreateIPB(nullptr, other.c_str(), 0, &w, &h, &t, &p), 0);
    ASSERT_TRUE(BitmapFillEntryCopy(0, &e));
    EXPECT_EQ(0, e.bf_handle);

    EXPECT_EQ(-1, BitmapFillLoad("", nullptr, 0, 1, -1, 0, 0));
    EXPECT_EQ(-1, BitmapFillLoad((folder + "absent.tga").c_str(), nullptr, 0, 0, -1, 0, 0));
    // The two loads that failed added no entry, and neither did the failed reload; the entries are
    // the two spellings of the path.
    EXPECT_EQ(2, BitmapFillCount());
}

namespace {

// A 4-byte source in a row store (row 0 the bottom row).
struct StoreSource {
    // Owned by this struct. Params hands out a pointer to it, so the source must outlive every
    // ComposeParams made from it.
    VIRowStore rs = {};
    u32 w, h;
    StoreSource(u32 width, u32 height) : w(width), h(height)
    {
        // The pixel size has to be in the store before RowStoreInit, which is given only the width
        // and height and needs it to lay out the rows.
        rs.rs_bytesPerPixel = 4;
        EXPECT_EQ(0, RowStoreInit(&rs, w, h, 1));
        Bytes row((size_t)w * 4);
        for (u32 y = 0; y < h; y++) {
            for (u32 x = 0; x < w; x++) SourcePixel(x, y, &row[(size_t)x * 4]);
            EXPECT_EQ(0, RowStorePutRow(nullptr, &rs, row.data(), 0, w - 1, y, 0));
        }
    }
    // Initialising to a zero size empties the store again.
    ~StoreSource() { RowStoreInit(&rs, 0, 0, 0); }
    ComposeParams Params() const
    {
        ComposeParams p = {};
        p.cp_sourceKind = COMPOSE_SOURCE_CLIPBOARD;
        p.cp_sourceStore = const_cast<VIRowStore *>(&rs);
        p.cp_sourceWidth = (i32)w;
        p.cp_sourceHeight = (i32)h;
        // White is the background, which is also the key colour that BITMAP_MASK_CLEAR makes
        // transparent.
        p.cp_background.cr_blue = p.cp_background.cr_green = p.cp_background.cr_red = 255;
        return p;
    }
};

// A placement of a w x h source at (x, y) in window pixels (y down), the
// source's bottom row at the bottom: scale 100 %, height negated.
BitmapPlacement Upright(i32 x, i32 y, i32 w, i32 h)
{
    BitmapPlacement pl = {};
    pl.bp_width = w;
    pl.bp_height = -h;
    pl.bp_maskMode = BITMAP_MASK_NONE;
    // The corners go bottom left, top left, top right, bottom right, and include the last pixel.
    // Upright(10, 20, 6, 4) gives (10, 23), (10, 20), (15, 20), (15, 23).
    pl.bp_corners[0] = { x, y + h - 1 };
    pl.bp_corners[1] = { x, y };
    pl.bp_corners[2] = { x + w - 1, y };
    pl.bp_corners[3] = { x + w - 1, y + h - 1 };
    return pl;
}

Bytes ProxyPixel(const ProxyBuffer &pb, i32 x, i32 y)
{
    // x and y are window positions, so the buffer's origin is taken off first; the stride is in
    // bytes. There is no range check: the pixel must lie within the part that was built.
    const u8 *p = pb.pb_pixels + (size_t)(y - pb.pb_y0) * pb.pb_stride + (size_t)(x - pb.pb_x0) * 4;
    return Bytes(p, p + 4);
}

}  // namespace

// A view record whose window shows w x h pixels.
VirtualImage ViewOf(i32 w, i32 h)
{
    VirtualImage view = {};
    // The view's edges are inclusive, hence one less than the size.
    view.vi_viewRight = w - 1;
    view.vi_viewTop = h - 1;
    return view;
}

TEST_F(ImportTest, FrameProxiesShowTheSourceUprightMirroredAndClipped)
{
    StoreSource src(6, 4);
    VirtualImage view = ViewOf(100, 100);
    const PvRect whole = { 0, 0, 99, 99 };

    // Scale 100 % x -100 % without an angle: the bottom row at the bottom.
    ComposeParams p = src.Params();
    ProxyBuffer pb = {};
    BitmapPlacement pl = Upright(10, 20, 6, 4);
    ASSERT_EQ(1, FrameBuildProxy(&view, &pl, &whole, &p, &pb));
    EXPECT_EQ(10, pb.pb_x0);
    EXPECT_EQ(20, pb.pb_y0);
    EXPECT_EQ(6, pb.pb_width);
    EXPECT_EQ(4, pb.pb_height);
    EXPECT_EQ(0u, pb.pb_flags & PROXY_PARTIAL);
    for (i32 y = 0; y < 4; y++)
        for (i32 x = 0; x < 6; x++) {
            u8 want[4];
            SourcePixel((u32)x, (u32)y, want);
            // Window rows count down and source rows count up, so source row 0 is expected in
            // window row 23 and source row 3 in row 20.
            ASSERT_EQ(Bytes(want, want + 4), ProxyPixel(pb, 10 + x, 20 + 3 - y)) << x << "," << y;
        }

    // A positive height shows it upside down.
    p = src.Params();
    pl.bp_height = 4;
    ASSERT_EQ(1, FrameBuildProxy(&view, &pl, &whole, &p, &pb));
    u8 bottom[4];
    SourcePixel(0, 0, bottom);
    EXPECT_EQ(Bytes(bottom, bottom + 4), ProxyPixel(pb, 10, 20));

    // Partly outside the view: only the visible part, flag 4, though the
    // rectangle to draw reaches further.
    VirtualImage narrow = ViewOf(13, 100);
    p = src.Params();
    pl = Upright(10, 20, 6, 4);
    ASSERT_EQ(1, FrameBuildProxy(&narrow, &pl, &whole, &p, &pb));
    // A view of 13 columns ends at column 12. The placement covers columns 10 to 15, so 10, 11 and
    // 12 remain.
    EXPECT_EQ(3, pb.pb_width);
    EXPECT_NE(0u, pb.pb_flags & PROXY_PARTIAL);
    u8 corner[4];
    // The last visible column, 12, is source column 2, and the top window row shows source row 3.
    SourcePixel(2, 3, corner);
    EXPECT_EQ(Bytes(corner, corner + 4), ProxyPixel(pb, 12, 20));

    // Missing the rectangle: the old proxy only moves with the frame.
    const PvRect elsewhere = { 200, 200, 300, 300 };
    pl = Upright(15, 22, 6, 4);
    p = src.Params();
    // Here 0 means that nothing was built, not that the proxy is lost: the pixels stay and the
    // origin follows the new placement, so the caller still has to release the buffer.
    EXPECT_EQ(0, FrameBuildProxy(&view, &pl, &elsewhere, &p, &pb));
    EXPECT_EQ(15, pb.pb_x0);
    EXPECT_EQ(22, pb.pb_y0);
    EXPECT_TRUE(pb.pb_pixels);
    ProxyBufferRelease(&pb);
}

TEST_F(ImportTest, EscapeDuringAProxyBuildIsReportedAndReleasesIt)
{
    StoreSource src(6, 4);
    VirtualImage view = ViewOf(100, 100);
    const PvRect whole = { 0, 0, 99, 99 };
    ComposeParams p = src.Params();
    BitmapPlacement pl = Upright(10, 20, 6, 4);
    ProxyBuffer pb = {};
    // 0 makes Escape arrive at the first poll. The setting is global, so it is switched off with
    // -1 right after the call, before it can cancel work in other tests.
    EngineEscAfter(0);
    EXPECT_EQ(0, FrameBuildProxy(&view, &pl, &whole, &p, &pb));
    EngineEscAfter(-1);
    // The result is 0 as for a missed rectangle, but the pixels are gone as well; this tells a
    // cancelled build from one that kept the old proxy.
    EXPECT_EQ(nullptr, pb.pb_pixels);
    EXPECT_EQ(1u, vitest::Boxes().size());   // the cancel is reported
    vitest::Boxes().clear();
}

TEST_F(ImportTest, ClearMaskMakesTheKeyColourTransparent)
{
    StoreSource src(4, 2);
    // A white pixel at (1, 0).
    const u8 white[4] = { 255, 255, 255, 255 };
    ASSERT_EQ(0, RowStorePutRow(nullptr, &src.rs, white, 1, 1, 0, 0));
    VirtualImage view = ViewOf(51, 51);
    const PvRect whole = { 0, 0, 50, 50 };
    ComposeParams p = src.Params();
    BitmapPlacement pl = Upright(0, 0, 4, 2);
    pl.bp_maskMode = BITMAP_MASK_CLEAR;
    ProxyBuffer pb = {};
    ASSERT_EQ(1, FrameBuildProxy(&view, &pl, &whole, &p, &pb));
    // The white pixel is in the bottom source row, which is window row 1 of this 2-row placement.
    // The other two checks are its left and upper neighbours, whose colours differ from the key
    // and which stay opaque.
    EXPECT_EQ(0, ProxyPixel(pb, 1, 1)[3]);
    EXPECT_EQ(255, ProxyPixel(pb, 0, 1)[3]);
    EXPECT_EQ(255, ProxyPixel(pb, 1, 0)[3]);
    ProxyBufferRelease(&pb);
}

TEST(RowMaskMode, EachFamilyOfIdsNamesTheSameMode)
{
    // Pixel 0 has the key colour, pixel 1 not; both with alpha 77.
    ColorRec key = {};
    // One key holds both an RGB and a CMYK colour; the pixel size passed to RowApplyMaskMode
    // decides which of them is compared.
    key.cr_blue = 10; key.cr_green = 20; key.cr_red = 30;
    key.cr_yellow = 40; key.cr_magenta = 50; key.cr_cyan = 60; key.cr_black = 70;
    const struct { u32 id; u8 keyed, other; } rows[] = {
        { 28203, 255, 255 }, { 31202, 255, 255 }, { 31611, 255, 255 },   // None
        { 28204, 0, 255 },   { 31203, 0, 255 },   { 31612, 0, 255 },     // Clear
        { 28205, 77, 77 },   { 31204, 77, 77 },                          // Alpha
        { 28206, 77, 77 },   { 31205, 77, 77 },                          // Matte
        { 31230, 77, 77 },   { 0, 77, 77 },                              // any other
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        // The second pixel differs from the key by 1 in red alone, so the match has to be exact.
        // The arrays are made anew for each id because the alpha is changed in place.
        u8 rgb[8] = { 10, 20, 30, 77, 10, 20, 31, 77 };
        RowApplyMaskMode(rgb, 2, r.id, 4, &key);
        EXPECT_EQ(r.keyed, rgb[3]);
        EXPECT_EQ(r.other, rgb[7]);
        // CMYK pixels compare their four inks with the key's.
        u8 cmyk[10] = { 40, 50, 60, 70, 77, 40, 50, 60, 71, 77 };
        // At 5 bytes a pixel the alpha is the fifth byte. The second pixel misses the key by 1 in
        // black, which shows that the fourth ink is compared too.
        RowApplyMaskMode(cmyk, 2, r.id, 5, &key);
        EXPECT_EQ(r.keyed, cmyk[4]);
        EXPECT_EQ(r.other, cmyk[9]);
    }
}

TEST_F(ImportTest, TheEngineKeepsTheAlphaOfAMatteSource)
{
    StoreSource src(3, 1);
    const u8 half[4] = { 9, 8, 7, 90 };
    ASSERT_EQ(0, RowStorePutRow(nullptr, &src.rs, half, 1, 1, 0, 0));
    // Both Matte ids must keep the stored 90, while a None id makes the pixel opaque whatever its
    // alpha was.
    const struct { u32 mode; u8 alpha; } rows[] = { { 31205, 90 }, { 28206, 90 }, { 31202, 255 } };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.mode);
        ComposeParams p = src.Params();
        p.cp_bytesPerPixel = 4;
        p.cp_maskMode = r.mode;
        Bytes row(3 * 4, 0);
        ASSERT_EQ(0, FetchSourceRow(&p, nullptr, row.data(), 0));
        // Pixel 1 of the row, fourth byte: the one written with alpha 90.
        EXPECT_EQ(r.alpha, row[1 * 4 + 3]);
    }
}

TEST_F(ImportTest, RenderBitmapObjectDoublesPixelsAndOpensNothingOutsideTheClip)
{
    // With method 1 the enlarged bitmap is expected to repeat source pixels exactly, without
    // blends between neighbours, so the colours can be compared for equality.
    ObjectBitmapScaleMethod = 1;
    ObjectBitmapRotateMethod = 1;
    for (bool topDown : { false, true }) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const std::string path = Write("obj.tga", MakeTga(4, 3, topDown));
        VirtualImage target = {};
        target.vi_bytesPerPixel = 4;
        target.vi_width = target.vi_height = 20;
        // Into the image, y up: the source's bottom row at the least y.
        BitmapPlacement pl = {};
        // 8 x 6 is twice the 4 x 3 file, and the inclusive corners span columns 2 to 9 and rows 1
        // to 6. The height is positive because y counts up here, unlike in Upright.
        pl.bp_width = 8;
        pl.bp_height = 6;
        pl.bp_maskMode = BITMAP_MASK_NONE;
        pl.bp_corners[0] = { 2, 1 };
        pl.bp_corners[1] = { 2, 6 };
        pl.bp_corners[2] = { 9, 6 };
        pl.bp_corners[3] = { 9, 1 };
        const PvRect clip = { 0, 0, 19, 9 };
        // The buffer covers the clip, 20 x 10 pixels. The 0x55 filling makes pixels that the
        // render leaves alone visible: their alpha must come out as 0.
        Bytes out(20 * 10 * 4, 0x55);
        ASSERT_EQ(0, RenderBitmapObject(&target, path.c_str(), &pl, &clip, out.data(), -1, 0));
        for (i32 y = 0; y < 10; y++)
            for (i32 x = 0; x < 20; x++) {
                const u8 *px = &out[((size_t)y * 20 + x) * 4];
                if (x < 2 || x > 9 || y < 1 || y > 6) {
                    ASSERT_EQ(0, px[3]) << x << "," << y;
                    continue;
                }
                u8 want[4];
                // Two target pixels share a source pixel each way: x = 2 and 3 give column 0, x =
                // 8 and 9 give column 3, and y = 5 and 6 give row 2. The border test above keeps
                // the differences from going negative.
                SourcePixel((u32)(x - 2) / 2, (u32)(y - 1) / 2, want);
                ASSERT_EQ(Bytes(want, want + 4), Bytes(px, px + 4)) << x << "," << y;
            }
    }
    // Outside the clip the file is not even opened.
    BitmapPlacement away = Upright(500, 500, 4, 4);
    VirtualImage target = {};
    target.vi_bytesPerPixel = 4;
    const PvRect clip = { 0, 0, 9, 9 };
    Bytes out(100 * 4);
    // The placement starts at 500 and the clip ends at 9. The file does not exist, so a success
    // without a message box shows that the clip is tested before the file is looked for.
    EXPECT_EQ(0, RenderBitmapObject(&target, (folder + "absent.tga").c_str(), &away, &clip, out.data(), -1, 0));
    EXPECT_TRUE(vitest::Boxes().empty());
    // Both methods are global settings, so the value 1 must not carry over into later tests.
    ObjectBitmapScaleMethod = ObjectBitmapRotateMethod = 2;
}

TEST_F(ImportTest, BitmapQueryAsksForAFileOnlyWhenOneIsNeeded)
{
    BitmapFillSelection sel = {};
    // 1 means that the user has to be asked for a file.
    EXPECT_EQ(1, ObjBitmapFillQuery(&sel, nullptr));   // nothing loaded yet
    const std::string path = Write("q.tga", MakeTga(2, 2, false));
    ASSERT_EQ(0, BitmapFillLoad(path.c_str(), nullptr, 0, 0, -1, 0, 0));
    EXPECT_EQ(1, ObjBitmapFillQuery(&sel, nullptr));   // an empty path
    std::snprintf(sel.bs_path, sizeof sel.bs_path, "%s", path.c_str());
    EXPECT_EQ(BitmapSelectionMergeWord(BITMAP_MASK_CLEAR, 6430), 1u);
    // Alpha and Matte are checked by a round trip: the mode packed into the merge word must come
    // back out of it.
    EXPECT_EQ(BitmapMaskModeOf(BitmapSelectionMergeWord(BITMAP_MASK_ALPHA, 6430)), (u32)BITMAP_MASK_ALPHA);
    EXPECT_EQ(BitmapMaskModeOf(BitmapSelectionMergeWord(BITMAP_MASK_MATTE, 6430)), (u32)BITMAP_MASK_MATTE);
}

TEST_F(ImportTest, ReclaimFindsTheOldestProxyStripAndClearsStamps)
{
    const std::string a = Write("a.tga", MakeTga(4, 4, false)), b = Write("b.tga", MakeTga(4, 4, false));
    i32 w, h, t = -1, p = 0;
    const i32 ha = CreateIPB(nullptr, a.c_str(), 0, &w, &h, &t, &p);
    // CreateIPB takes the type by pointer, so it is set back to -1 to give b the same start as a.
    t = -1;
    const i32 hb = CreateIPB(nullptr, b.c_str(), 0, &w, &h, &t, &p);
    ASSERT_GT(ha, 0);
    ASSERT_GT(hb, 0);
    // Reading a's proxy again makes b's strip the older one.
    StorePixel(&ImportImageRecord(ha)->vi_rowStore, 0, 0);
    VIRowStore *store = nullptr;
    // The stamp is a limit going in: only a strip older than it is taken. One above the clock lets
    // every strip stamped so far qualify.
    u32 stamp = VILruClock + 1;
    EXPECT_EQ(0, ImportImageOldestStrip(&store, &stamp));
    // The search has to compare across imports: b was loaded last, but reading a gave a's strip
    // the newer stamp.
    EXPECT_EQ(&ImportImageRecord(hb)->vi_rowStore, store);
    ImportImageResetLru();
    EXPECT_EQ(0u, ImportImageRecord(ha)->vi_rowStore.rs_strips[0].vs_stamp);
    EXPECT_EQ(0u, ImportImageRecord(hb)->vi_rowStore.rs_strips[0].vs_stamp);
    // Nothing below stamp 0.
    stamp = 0;
    // After the reset both stamps are 0, and none is below a limit of 0, so the search reports
    // that it found nothing.
    EXPECT_EQ(-1, ImportImageOldestStrip(&store, &stamp));
}

TEST_F(ImportTest, ApplyBitmapWithoutAFileIsAnErrorOfTheLine)
{
    // The vector keeps the QueueState on the heap instead of the test's stack.
    std::vector<QueueState> one(1);
    QueueState &qs = one[0];
    // The hook is not given the selection; it works on the shared StagingSettings, so this pointer
    // sees what the hook changes.
    BitmapFillSelection *sel = BitmapFillSelectionOf(&StagingSettings);
    std::snprintf(sel->bs_path, sizeof sel->bs_path, "%s", "left over");
    // A reset has to clear the path left by an earlier line. Otherwise a line that names no file
    // would pass the check with the old name.
    EXPECT_EQ(0, BitmapFillQueueHook(nullptr, &qs, QH_RESET));
    EXPECT_EQ(0, sel->bs_path[0]);
    EXPECT_EQ(-1, sel->bs_type);
    EXPECT_EQ(QP_SYNTAX_ERR, BitmapFillQueueHook(nullptr, &qs, QH_PARSED));
    EXPECT_STREQ("File Name Is Missing or Invalid", QueueErrorText(&qs));
    // A test play (its own phase) and a named file pass.
    EXPECT_EQ(0, BitmapFillQueueHook(nullptr, &qs, QH_PARSED_TEST));
    std::snprintf(sel->bs_path, sizeof sel->bs_path, "%s", "x.tga");
    // No x.tga is written in this test: the check asks for a name and does not look for the file.
    EXPECT_EQ(0, BitmapFillQueueHook(nullptr, &qs, QH_PARSED));
}
