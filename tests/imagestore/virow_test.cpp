// Row access: blank canvases, stores and their flags, images larger than
// the budget, lend records, LRU order and the clock's wrap.
#include "imagestore/vitest_util.h"
#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include "imagestore/vihooks.h"
#include "platform/fileio.h"
#include <cerrno>

using namespace vitest;

namespace {

// Rows are stored and fetched through VIRecordPutRow and VIRecordGetRow, or the RowStore calls for
// a store without an image, and the tests then inspect strip blocks, row flags, spill slots and
// HeapAvailBytes. An ordinary store puts a row into its strip's memory block; when the budget runs
// out, the least recently used strip moves to the spill file and returns on its next ordinary
// access. Direct access works on the spilled copy. A borrowing read uses a spare block per thread,
// which must be given back, by VILendBlockFor or the thread's end, before budget figures are
// compared.
class RowTest : public StoreTest {};

// True while at least one strip has a memory block. Strips that are blank, spilled or still in the
// image file count as having none.
bool AnyBlock(TestImage &img)
{
    for (u32 i = 0; i < img.StripCount(); i++)
        if (img.Strip(i).vs_block)
            return true;
    return false;
}

TEST_F(RowTest, WindowWithoutRecord)
{
    // The address of a local array serves as a window handle with no image record behind it, so
    // both calls give -4, the same code as a null record.
    u8 px[4];
    EXPECT_EQ(-4, VIRecordGetRow(nullptr, px, 0, 0, 0, 0));
    EXPECT_EQ(-4, GetVIRow((PvHandle)&px, px, 0, 0, 0, 0));
    EXPECT_EQ(-4, PutVIRow((PvHandle)&px, px, 0, 0, 0, 0));
}

TEST_F(RowTest, BlankCanvasReadsCanvasColourAndCostsNothing)
{
    struct { u32 bpp; u8 pixel[5]; } rows[] = {
        { 4, { 10, 20, 30, 0 } },          // B, G, R, alpha 0
        { 5, { 40, 50, 60, 70, 0 } },      // Y, M, C, K, alpha 0
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bpp);
        TestImage img(300, 700, r.bpp);
        for (auto span : { std::pair<u32, u32>{ 0, 299 }, { 3, 7 }, { 299, 299 } }) {
            // Spans include both ends, and the extra byte guards the end of the buffer: pixels 3
            // to 7 at 4 bytes take 20 bytes, so byte 20 must still be 0xEE.
            std::vector<u8> got((span.second - span.first + 1) * r.bpp + 1, 0xEE);
            ASSERT_EQ(0, VIRecordGetRow(&img.vi, got.data(), span.first, span.second, 650, 0));
            for (u32 x = 0; x <= span.second - span.first; x++)
                ASSERT_EQ(0, std::memcmp(&got[x * r.bpp], r.pixel, r.bpp)) << x;
            EXPECT_EQ(0xEE, got.back());
        }
        EXPECT_FALSE(AnyBlock(img));
        EXPECT_EQ(startAvail, HeapAvailBytes);
    }
}

TEST_F(RowTest, OnePixelIntoBlankRowFillsRowWithCanvasColour)
{
    TestImage img(64, 100);
    const u8 px[4] = { 1, 2, 3, 4 };
    // Flags describe whole rows, so the other 63 pixels must be filled before row 1 can count as
    // loaded. At 256 bytes a row all 100 rows share strip 0, yet its other rows stay blank
    // although the block now exists.
    ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, px, 5, 5, 1, VIPUT_NODISPLAY));
    VIRowStore &rs = img.vi.vi_rowStore;
    EXPECT_TRUE(img.Strip(0).vs_block);
    EXPECT_EQ(VIROW_LOADED | VIROW_WRITTEN, rs.rs_rowFlags[1]);
    for (u32 y : { 0u, 2u, 99u })
        EXPECT_EQ(VIROW_BLANK, rs.rs_rowFlags[y]) << y;
    std::vector<u8> row(64 * 4);
    ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, 63, 1, 0));
    for (u32 x = 0; x < 64; x++) {
        const u8 canvas[4] = { 10, 20, 30, 0 };
        ASSERT_EQ(0, std::memcmp(&row[x * 4], x == 5 ? px : canvas, 4)) << x;
    }
    EXPECT_TRUE(img.vi.vi_viewFlags & VIVIEW_MODIFIED);
    EXPECT_TRUE(img.Strip(0).vs_flags & VISTRIP_MODIFIED);
}

int Pushes;
void CountPush(PvHandle, const u8 *, u32, u32, u32, u32) { Pushes++; }

TEST_F(RowTest, StoreFlags)
{
    // NOMARK keeps the pixels but sets neither the row's written flag nor the image's modified
    // flag. DISPLAYONLY leaves the row blank and takes no block; together with NODISPLAY it does
    // not even push the row.
    struct { u32 flags; bool stored, written; int pushes; } rows[] = {
        { 0, true, true, 1 },
        { VIPUT_NODISPLAY, true, true, 0 },
        { VIPUT_NOMARK | VIPUT_NODISPLAY, true, false, 0 },
        { VIPUT_DISPLAYONLY, false, false, 1 },
        { VIPUT_DISPLAYONLY | VIPUT_NODISPLAY, false, false, 0 },
    };
    VIDisplayPushRowFn saved = VIDisplayPushRowHook;
    VIDisplayPushRowHook = CountPush;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        TestImage img(32, 40);
        Pushes = 0;
        ASSERT_EQ(0, img.PutPattern(1, 7, r.flags));
        u8 f = img.vi.vi_rowStore.rs_rowFlags[7];
        EXPECT_EQ(r.stored, (f & VIROW_LOADED) != 0);
        EXPECT_EQ(!r.stored, (f & VIROW_BLANK) != 0);
        EXPECT_EQ(r.written, (f & VIROW_WRITTEN) != 0);
        EXPECT_EQ(r.written, (img.vi.vi_viewFlags & VIVIEW_MODIFIED) != 0);
        EXPECT_EQ(r.stored, AnyBlock(img));
        EXPECT_EQ(r.pushes, Pushes);
        if (r.stored) {
            EXPECT_TRUE(img.Matches(1, 7));
        }
    }
    VIDisplayPushRowHook = saved;
}

// An image ten or more strips high under a budget of three blocks; the
// CMYK one has rows that do not divide a block and a short last strip.
TEST_F(RowTest, ImageLargerThanBudgetSpillsAndComesBackExactly)
{
    // At 4 bytes a pixel a row takes 1024 bytes, so 256 rows fill a block and 2560 rows make 10
    // strips. At 5 bytes a row takes 1280, 204 rows fit, and 12 strips hold 2448 rows, leaving 112
    // for a thirteenth.
    struct { u32 bpp, strips; } rows[] = { { 4, 10 }, { 5, 13 } };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bpp);
        TestImage img(256, 2560, r.bpp);
        const size_t px = r.bpp;
        ASSERT_EQ(r.strips, img.StripCount());
        for (u32 y = 0; y < 2560; y++)
            ASSERT_EQ(0, img.PutPattern(1, y)) << y;
        // At most three strips fit in memory, so the others must hold a slot.
        EXPECT_GE(SlotsInUse(ImageSpillFile), r.strips - 3);
        EXPECT_GE(HeapAvailBytes, 0);

        for (u32 y = 0; y < 2560; y++)
            ASSERT_TRUE(img.Matches(1, y));
        std::vector<u32> order(2560);
        std::iota(order.begin(), order.end(), 0u);
        // The fixed seed repeats the same order on each run; jumping between strips forces far
        // more evictions and reloads than the sequential pass.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (u32 y : order)
            ASSERT_TRUE(img.Matches(1, y));

        // Direct access reads and writes spans of spilled strips in place.
        EvictAll(&img.vi);
        for (u32 y = 0; y < 2560; y += 37) {
            std::vector<u8> span(20 * px), want = img.Row(1, y);
            ASSERT_EQ(0, VIRecordGetRow(&img.vi, span.data(), 100, 119, y, VIGET_DIRECT));
            ASSERT_TRUE(std::equal(span.begin(), span.end(), want.begin() + 100 * px)) << y;
            // Each visited row gets pattern 2 through the spill file itself, which must bring no
            // strip into memory and leave the strip flags as they were.
            ASSERT_EQ(0, img.PutPattern(2, y, VIPUT_NODISPLAY | VIPUT_DIRECT));
        }
        EXPECT_FALSE(AnyBlock(img));
        for (u32 i = 0; i < img.StripCount(); i++)
            EXPECT_EQ(VISTRIP_SPILLED | VISTRIP_MODIFIED, img.Strip(i).vs_flags);
        for (u32 y = 0; y < 2560; y++)
            ASSERT_TRUE(img.Matches(y % 37 ? 1 : 2, y));

        VIFreeImageBlocks(&img.vi);
        EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
        EXPECT_EQ(startAvail, HeapAvailBytes);
    }
}

TEST_F(RowTest, LeastRecentlyUsedStripIsEvicted)
{
    HeapAvailBytes = Blocks(2);
    TestImage img(256, 768);   // three strips of 256 rows
    // One letter per strip: M in memory, S spilled, - neither.
    auto state = [&]() {
        std::string s;
        for (u32 i = 0; i < 3; i++)
            s += img.Strip(i).vs_block ? 'M' : (img.Strip(i).vs_flags & VISTRIP_SPILLED) ? 'S' : '-';
        return s;
    };
    ASSERT_EQ(0, img.PutPattern(1, 0));
    ASSERT_EQ(0, img.PutPattern(1, 256));
    ASSERT_TRUE(img.Matches(1, 0));        // strip 0 is now the newest
    ASSERT_EQ(0, img.PutPattern(1, 512));
    // Strip 0 was read after strip 1 was written, so strip 1 is the older one and makes room for
    // strip 2.
    EXPECT_EQ("MSM", state());
    ASSERT_TRUE(img.Matches(1, 512));
    ASSERT_TRUE(img.Matches(1, 256));      // brings strip 1 back, evicting 0
    EXPECT_EQ("SMM", state());
    // Strip 2 was last used before strip 1 came back, so it is the one to go now.
    EXPECT_TRUE(img.Matches(1, 0));
    EXPECT_EQ("MMS", state());
}

TEST_F(RowTest, ClockWrapResetsEveryStamp)
{
    TestImage img(256, 768);
    // The first access takes the clock to 0xFFFFFFFF, the second past zero. Old stamps have to be
    // cleared then, or strip 0 with 0xFFFFFFFF would look newer than strips stamped later with
    // small numbers.
    VILruClock = 0xFFFFFFFEu;
    ASSERT_EQ(0, img.PutPattern(1, 0));
    EXPECT_EQ(0xFFFFFFFFu, img.Strip(0).vs_stamp);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(0, img.PutPattern(1, 256));     // the clock wraps here
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("LRU Counter Overflow", Boxes()[0]);
    EXPECT_EQ(1u, VILruClock);
    EXPECT_EQ(0u, img.Strip(0).vs_stamp);
    // Though used last, strip 1 now ranks no newer than strip 0, so the eviction order is inexact
    // until strips are touched again.
    EXPECT_EQ(0u, img.Strip(1).vs_stamp);     // the touching strip keeps 0
    ASSERT_TRUE(img.Matches(1, 0));
    EXPECT_EQ(2u, img.Strip(0).vs_stamp);
    EXPECT_EQ(0u, img.Strip(1).vs_stamp);
}

// Writes an image, then spills every strip.
void FillAndSpill(TestImage &img, u32 seed)
{
    for (u32 y = 0; y < img.vi.vi_height; y++)
        ASSERT_EQ(0, img.PutPattern(seed, y));
    // An assertion that fails in here ends this helper, not the test that called it.
    EvictAll(&img.vi);
    ASSERT_FALSE(AnyBlock(img));
}

TEST_F(RowTest, BorrowPassLeavesEveryStripSpilledAndNoBlockHeld)
{
    // 2000 rows at 256 to a strip make 8 strips, the last with 208 rows.
    TestImage img(256, 2000);
    FillAndSpill(img, 3);
    u32 slots = SlotsInUse(ImageSpillFile);
    ASSERT_EQ(img.StripCount(), slots);
    ASSERT_EQ(startAvail, HeapAvailBytes);
    for (u32 y = 0; y < 2000; y++) {
        // The spare block follows the reader from strip to strip, so the whole pass never costs
        // more than that block.
        ASSERT_TRUE(img.Matches(3, y, VIGET_BORROW));
        ASSERT_GE(HeapAvailBytes, startAvail - (i64)VIBlockSize);   // one spare block at most
    }
    // A null strip ends the loan: the block is released and the last borrower counts as spilled
    // again. Without this call the checks below would find one strip in memory and one block
    // charged.
    ASSERT_EQ(0, VILendBlockFor(&img.vi, VIThreadLendRecord(), nullptr, 0));
    for (u32 i = 0; i < img.StripCount(); i++) {
        EXPECT_EQ(nullptr, img.Strip(i).vs_block) << i;
        EXPECT_TRUE(img.Strip(i).vs_flags & VISTRIP_SPILLED) << i;
    }
    EXPECT_EQ(slots, SlotsInUse(ImageSpillFile));
    EXPECT_EQ(startAvail, HeapAvailBytes);
    for (u32 y = 0; y < 2000; y += 99)
        ASSERT_TRUE(img.Matches(3, y));
}

TEST_F(RowTest, LentBlockIsNeverReclaimed)
{
    TestImage img(256, 1024), other(256, 512);
    FillAndSpill(img, 4);
    // Row 600 lies in strip 2, as 600 / 256 is 2. With one of the three blocks on loan, the two
    // strips of the other image take the rest.
    ASSERT_TRUE(img.Matches(4, 600, VIGET_BORROW));     // strip 2 borrows
    VILendRecord *lend = VIThreadLendRecord();
    ASSERT_EQ(&img.Strip(2), lend->lr_borrower);
    for (u32 y = 0; y < 512; y++)
        ASSERT_EQ(0, other.PutPattern(5, y));
    // Both calls must pass over the lent block; that the other image's strip 0 is gone afterwards
    // shows that eviction did run.
    EvictAll(&img.vi);
    EvictAll(nullptr);
    EXPECT_EQ(lend->lr_block, img.Strip(2).vs_block);
    EXPECT_EQ((u32)VIKIND_HEAP, VIMemBlockKind(lend->lr_block));
    EXPECT_FALSE(other.Strip(0).vs_block);
    for (u32 y = 512; y < 768; y++)
        ASSERT_TRUE(img.Matches(4, y, VIGET_BORROW));
    ASSERT_EQ(0, VILendBlockFor(&img.vi, lend, nullptr, 0));
    EXPECT_TRUE(img.Strip(2).vs_flags & VISTRIP_SPILLED);
    for (u32 y = 0; y < 512; y += 17)
        ASSERT_TRUE(other.Matches(5, y));
}

TEST_F(RowTest, StoreIntoBorrowedStripIsKeptAfterTheLoan)
{
    TestImage img(256, 1024);
    FillAndSpill(img, 1);
    ASSERT_TRUE(img.Matches(1, 10, VIGET_BORROW));
    // The spilled copy of strip 0 is out of date once row 11 changes, so ending the loan has to
    // save the block's contents. Rows 10 and 12 check that the neighbours survive with it.
    ASSERT_EQ(0, img.PutPattern(9, 11));                 // into the strip on loan
    ASSERT_TRUE(img.Matches(1, 300, VIGET_BORROW));      // the loan moves on
    ASSERT_EQ(0, VILendBlockFor(&img.vi, VIThreadLendRecord(), nullptr, 0));
    EvictAll(&img.vi);
    EXPECT_TRUE(img.Matches(9, 11));
    EXPECT_TRUE(img.Matches(1, 10));
    EXPECT_TRUE(img.Matches(1, 12));
}

TEST_F(RowTest, ThreadEndingDuringALoanGivesItBack)
{
    TestImage img(256, 1024);
    FillAndSpill(img, 2);
    // The lend record belongs to the thread, and nothing here gives the block back by a call. The
    // join returns after the thread has ended, so its loan must be settled when the checks start.
    std::thread reader([&] { EXPECT_TRUE(img.Matches(2, 10, VIGET_BORROW)); });
    reader.join();
    EXPECT_EQ(nullptr, img.Strip(0).vs_block);
    EXPECT_TRUE(img.Strip(0).vs_flags & VISTRIP_SPILLED);
    EXPECT_EQ(startAvail, HeapAvailBytes);
    ASSERT_EQ(0, img.PutPattern(3, 10));   // finds no stale loan
    EXPECT_TRUE(img.Matches(3, 10));
}

TEST_F(RowTest, RowsOfTheImageFile)
{
    TestImage img(256, 512, 4, true, 0, 1);
    VIRowStore &rs = img.vi.vi_rowStore;
    // The read counter tells where a row came from: rows 20, 21 and 22 cost one read each, giving
    // 3, and the repeat of row 22 adds none because it is loaded by then.
    ASSERT_TRUE(img.Matches(1, 20, VIGET_UNCACHED));     // straight into the buffer
    EXPECT_FALSE(AnyBlock(img));
    ASSERT_TRUE(img.Matches(1, 21, VIGET_BORROW));       // into the spare block, not kept
    EXPECT_EQ(0, rs.rs_rowFlags[21]);
    ASSERT_EQ(0, VILendBlockFor(&img.vi, VIThreadLendRecord(), nullptr, 0));
    ASSERT_TRUE(img.Matches(1, 22));
    EXPECT_EQ(VIROW_LOADED, rs.rs_rowFlags[22]);
    EXPECT_EQ(3, img.file.reads);
    ASSERT_TRUE(img.Matches(1, 22));
    EXPECT_EQ(3, img.file.reads);

    ASSERT_EQ(0, img.PutPattern(4, 22));
    // Row 22 was already loaded and its store needed no read; row 23 was not, which makes the
    // fourth.
    ASSERT_EQ(0, img.PutPattern(4, 23));                 // fills the row from the file first...
    EXPECT_EQ(4, img.file.reads);
    EXPECT_EQ(VIROW_LOADED | VIROW_WRITTEN, rs.rs_rowFlags[23]);
    VIClearModified(&img.vi);                            // ...and after a save:
    EXPECT_EQ(VIROW_LOADED, rs.rs_rowFlags[23]);
    EXPECT_FALSE(img.Strip(0).vs_flags & VISTRIP_MODIFIED);
    EXPECT_FALSE(img.vi.vi_viewFlags & VIVIEW_MODIFIED);
}

// A driver whose reopening first runs out of file handles.
int ReopenFails;
int ReopenOutOfHandles(VirtualImage *)
{
    if (ReopenFails > 0) {
        ReopenFails--;
        // EMFILE says that the process has too many open files, the case in which closing another
        // image's file can help.
        errno = EMFILE;
        return -2;
    }
    return 0;
}

TEST_F(RowTest, OutOfFileHandlesClosesAnotherImagesFile)
{
    TestImage open(16, 16), img(256, 512, 4, true, 0, 1);
    std::string name = folder + "other.img";
    open.vi.vi_file = FileOpen(name.c_str(), FOPEN_READWRITE | FOPEN_CREATE, 0);
    ASSERT_TRUE(VIFileIsOpen(&open.vi));
    // The change goes into a copy, so FakeOps stays as it is for the other tests.
    VIFormatRowOps ops = FakeOps;
    ops.vr_reopen = ReopenOutOfHandles;
    img.vi.vi_rowOps = &ops;
    // With one failure, closing the other image's file lets the next attempt succeed. With five
    // failures and no file left to close, the driver's -2 reaches the caller.
    ReopenFails = 1;
    EXPECT_TRUE(img.Matches(1, 5));
    EXPECT_FALSE(VIFileIsOpen(&open.vi));
    ReopenFails = 5;                                     // nothing more to close
    std::vector<u8> row(1024);
    EXPECT_EQ(-2, VIRecordGetRow(&img.vi, row.data(), 0, 255, 6, 0));
    EXPECT_EQ(0, VIReleaseFileHandle(nullptr));
}

TEST_F(RowTest, ClipboardStoreAcrossStrips)
{
    VIRowStore rs;
    // RowStoreInit also releases what a store held, as the call with zero sizes below shows, so a
    // new store must start zeroed and not with stray pointers.
    std::memset(&rs, 0, sizeof rs);
    ASSERT_EQ(0, RowStoreInit(&rs, 200, 1500, 1));
    EXPECT_EQ(4u, rs.rs_bytesPerPixel);
    EXPECT_EQ(&ClipboardSpillFile, rs.rs_spill);
    RowStoreSetKind(&rs, VISTORE_CLIPBOARD, nullptr);
    std::vector<u8> row(800), want(800);
    auto fill = [&](u32 y) {
        for (u32 i = 0; i < 800; i++)
            want[i] = Pattern(6, i / 4, y, i % 4);
    };
    // A row takes 800 bytes, so 327 fit a block and 1500 rows need 5 strips, two more than the
    // budget of three. The odd rows are skipped to test what a gap reads as.
    for (u32 y = 0; y < 1500; y += 2) {
        fill(y);
        ASSERT_EQ(0, RowStorePutRow(nullptr, &rs, want.data(), 0, 199, y, 0));
    }
    EXPECT_GT(SlotsInUse(ClipboardSpillFile), 0u);
    for (u32 flags : { 0u, (u32)VIGET_DIRECT, (u32)VIGET_BORROW }) {
        SCOPED_TRACE(flags);
        for (u32 y = 0; y < 1500; y++) {
            // The filler proves that the call itself wrote the zeros of a row never stored.
            std::fill(row.begin(), row.end(), 0xEE);
            ASSERT_EQ(0, RowStoreGetRow(nullptr, &rs, row.data(), 0, 199, y, flags));
            if (y % 2) {
                // Rows never stored read as zero.
                ASSERT_EQ(std::vector<u8>(800, 0), row) << y;
            } else {
                fill(y);
                ASSERT_EQ(want, row) << y;
            }
        }
        // Ends the loan of the borrowing pass, whose block would otherwise still be charged at the
        // budget check below.
        VILendBlockFor(nullptr, VIThreadLendRecord(), nullptr, 0);
    }
    ASSERT_EQ(0, RowStoreInit(&rs, 0, 0, 0));
    EXPECT_EQ(0u, SlotsInUse(ClipboardSpillFile));
    EXPECT_EQ(startAvail, HeapAvailBytes);
    // 65537 pixels at 4 bytes come to 262148 bytes, 4 more than a block.
    EXPECT_EQ(-5, RowStoreInit(&rs, VIBlockSize / 4 + 1, 10, 1));   // a row must fit a block
}

// Many threads, each on an image of its own, under a budget far below
// their total: reclaim moves strips of every image in and out.
TEST_F(RowTest, ThreadsOnDifferentImages)
{
    // At 512 bytes a row each image has 4 strips of 512 rows, so 16 strips compete for 6 blocks,
    // and up to 4 of those can be on loan at once.
    HeapAvailBytes = Blocks(6);
    const int N = 4;
    std::vector<std::unique_ptr<TestImage>> imgs;
    for (int t = 0; t < N; t++)
        imgs.emplace_back(new TestImage(128, 2048));
    // Workers count failures here instead of asserting, since a fatal assertion would end just the
    // function it stands in while the other threads ran on.
    std::atomic<int> failures{ 0 };
    auto work = [&](int t) {
        TestImage &img = *imgs[t];
        std::mt19937 rng(t);
        for (u32 y = 0; y < 2048; y++)
            if (img.PutPattern(t, y))
                failures++;
        for (int pass = 0; pass < 2; pass++) {
            for (u32 y = 0; y < 2048; y++)
                if (!img.Matches(t, y, pass ? (u32)VIGET_BORROW : 0u))
                    failures++;
            VILendBlockFor(&img.vi, VIThreadLendRecord(), nullptr, 0);
        }
        // Stores repeat the pattern the row already holds, so the expected pixels do not depend on
        // which rows the generator picks.
        for (int i = 0; i < 500; i++) {
            u32 y = rng() % 2048;
            if (i % 2 ? !img.Matches(t, y) : img.PutPattern(t, y) != 0)
                failures++;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < N; t++)
        threads.emplace_back(work, t);
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(0, failures.load());
    // Destroying the images gives back their blocks and slots; checked any earlier, the two
    // figures below would still include them.
    imgs.clear();
    EXPECT_EQ(Blocks(6), HeapAvailBytes);
    EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
}

}  // namespace
