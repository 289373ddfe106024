// Spill file and reclaim: the file's layout and slots, the three ways of
// evicting a strip, failures that must keep pixels, a full spill file,
// which stores reclaim may pick, and the work-buffer allocator.
#include "imagestore/vitest_util.h"
#include <fstream>
#include "imagestore/vihooks.h"
#include "imagestore/vios.h"
#include "platform/fileio.h"
#include "shell/config.h"

using namespace vitest;

namespace {

class SpillTest : public StoreTest {};

TEST_F(SpillTest, CreatedInTempFolderWithHeaderAndAllSlotsFree)
{
    SpillFileClose(&ImageSpillFile, 1);
    char tmp[PV_MAX_PATH];
    ASSERT_TRUE(VIOsTempFolder(tmp, sizeof tmp));
    // The folder is this test program's own: a file of that name is an
    // earlier run's, which the new spill file reuses.
    std::string path = std::string(tmp) + "ZMBSPILL.TMP";
    {
        std::ofstream old(path, std::ios::binary);   // an earlier run's file is reused
        old << std::string(1000, 'x');
    }
    ASSERT_EQ(0, SpillFileCreate());
    EXPECT_EQ(path, ImageSpillFile.sf_name);
    EXPECT_EQ(8191u, ImageSpillFile.sf_slotCount);
    EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
    EXPECT_EQ(0, SpillFileCreate());   // already open: nothing happens
    PvFile h = ImageSpillFile.sf_handle;
    EXPECT_EQ(262144, FileLength(h));
    std::vector<u8> head(18, 0xEE);
    ASSERT_EQ(0, FileSeek(h, 0, FSEEK_SET));
    ASSERT_EQ(18u, FileRead(h, head.data(), 18));
    EXPECT_EQ(std::vector<u8>(18, 0), head);
    SpillFileDelete();
    EXPECT_EQ(PV_INVALID_FILE, ImageSpillFile.sf_handle);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SpillTest, StripsLeaveMemoryIntoSlotsInOrder)
{
    TestImage img(256, 2560);   // ten strips, three blocks of budget
    for (u32 y = 0; y < 2560; y++)
        ASSERT_EQ(0, img.PutPattern(1, y));
    // Strips left memory in order, so strip i sits in slot i.
    for (u32 i = 0; i < 7; i++) {
        ASSERT_TRUE(img.Strip(i).vs_flags & VISTRIP_SPILLED) << i;
        EXPECT_EQ(18 + (u64)i * VIBlockSize, img.Strip(i).vs_offset);
    }
    EXPECT_EQ(0xFE, ImageSpillFile.sf_bitmap[0]);   // slots 0..6, bit 0x80 first
    // The file holds the rows top first, each left to right.
    std::vector<u8> slot3(1024);
    const i64 at = 18 + 3 * (i64)VIBlockSize + 5 * 1024;
    ASSERT_EQ(at, FileSeek(ImageSpillFile.sf_handle, at, FSEEK_SET));
    ASSERT_EQ(1024u, FileRead(ImageSpillFile.sf_handle, slot3.data(), 1024));
    EXPECT_EQ(img.Row(1, 3 * 256 + 5), slot3);
}

TEST_F(SpillTest, SlotBitmap)
{
    VIRowStore rs;
    std::memset(&rs, 0, sizeof rs);
    rs.rs_spill = &ImageSpillFile;
    for (i32 i = 0; i < 10; i++)
        ASSERT_EQ(i, SpillSlotAlloc(&rs));
    EXPECT_EQ(0xFF, ImageSpillFile.sf_bitmap[0]);
    EXPECT_EQ(0xC0, ImageSpillFile.sf_bitmap[1]);
    SpillSlotFree(&rs, 5);                       // below 18: names no slot
    SpillSlotFree(&rs, 18 + 3 * (u64)VIBlockSize);
    SpillSlotFree(&rs, 18 + 8 * (u64)VIBlockSize);
    EXPECT_EQ(0xEF, ImageSpillFile.sf_bitmap[0]);
    EXPECT_EQ(3, SpillSlotAlloc(&rs));           // the lowest free slot first
    EXPECT_EQ(8, SpillSlotAlloc(&rs));
    EXPECT_EQ(10, SpillSlotAlloc(&rs));
    for (u32 i = 0; i <= 10; i++)
        SpillSlotFree(&rs, 18 + i * (u64)VIBlockSize);
    EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
}

TEST_F(SpillTest, EvictionDropsSpillsOrWritesBack)
{
    struct { const char *name; u32 type; bool file, modify, dropped, writesBack; } rows[] = {
        { "clean, random reads", 0, true, false, true, false },
        { "modified", 0, true, true, false, false },
        { "clean, sequential file", VITYPE_SEQUENTIAL, true, false, false, false },
        { "clean, no random reads", VITYPE_NORANDOM, true, false, false, false },
        { "modified, sequential file", VITYPE_SEQUENTIAL, true, true, false, false },
        { "write-back", VITYPE_WRITEBACK, true, true, false, true },
        { "saved canvas, no file", 0, false, true, false, false },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TestImage img(256, 512, 4, r.file, r.type, 1);
        u32 seed = r.file ? 1 : 2;
        if (r.file) {
            ASSERT_TRUE(img.Matches(1, 7));   // loads strip 0 from the file
            EXPECT_EQ(1, img.file.reads);
        } else {
            ASSERT_EQ(0, img.PutPattern(2, 7));
        }
        if (r.modify && r.file) {
            ASSERT_EQ(0, img.PutPattern(3, 7));
            seed = 3;
        }
        if (!r.file)
            VIClearModified(&img.vi);   // saved, but nothing can deliver the rows again
        EXPECT_EQ(1, EvictAll(&img.vi));
        VIStrip &s = img.Strip(0);
        EXPECT_EQ(nullptr, s.vs_block);
        bool spilled = !r.dropped && !r.writesBack;
        EXPECT_EQ(spilled, (s.vs_flags & VISTRIP_SPILLED) != 0);
        EXPECT_EQ(spilled ? 1u : 0u, SlotsInUse(ImageSpillFile));
        EXPECT_EQ(spilled, (img.vi.vi_rowStore.rs_rowFlags[7] & VIROW_LOADED) != 0);
        if (r.writesBack) {
            EXPECT_EQ(1, img.file.writes);   // only the written row
            EXPECT_EQ(0, std::memcmp(&img.file.pixels[7 * 1024], img.Row(3, 7).data(), 1024));
        }
        int reads = img.file.reads;
        EXPECT_TRUE(img.Matches(seed, 7));
        if (r.file) {   // dropped or written back: the file delivers the row again
            EXPECT_EQ(reads + (spilled ? 0 : 1), img.file.reads);
        }
    }
}

TEST_F(SpillTest, WriteBackImageStoresUnloadedRowsStraightIntoItsFile)
{
    TestImage img(256, 512, 4, true, VITYPE_WRITEBACK, 1);
    for (u32 flags : { (u32)VIPUT_NODISPLAY, (u32)VIPUT_NODISPLAY | VIPUT_COPYROW, 0u }) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(0, img.PutPattern(4, 300, flags));
        EXPECT_FALSE(img.Strip(1).vs_block);
        EXPECT_EQ(0, std::memcmp(&img.file.pixels[300 * 1024], img.Row(4, 300).data(), 1024));
        EXPECT_TRUE(img.vi.vi_rowStore.rs_rowFlags[300] & VIROW_WRITTEN);
    }
    EXPECT_TRUE(img.Matches(4, 300));
}

TEST_F(SpillTest, FailedWriteBackKeepsStripAndRows)
{
    TestImage img(256, 512, 4, true, VITYPE_WRITEBACK, 1);
    for (u32 y = 0; y < 4; y++) {
        ASSERT_TRUE(img.Matches(1, y));
        ASSERT_EQ(0, img.PutPattern(5, y));
    }
    img.file.failWritesFrom = 2;
    EXPECT_EQ(0, EvictAll(&img.vi));   // nothing could be freed
    EXPECT_TRUE(img.Strip(0).vs_block);
    for (u32 y = 0; y < 4; y++)
        EXPECT_TRUE(img.Matches(5, y));
    img.file.failWritesFrom = -1;
    EXPECT_EQ(1, EvictAll(&img.vi));
    EXPECT_FALSE(img.Strip(0).vs_block);
    for (u32 y = 0; y < 6; y++)
        EXPECT_TRUE(img.Matches(y < 4 ? 5 : 1, y));
}

// Makes the spill file unreachable: handle closed, file moved away.
struct SpillOutage {
    explicit SpillOutage(VISpillFile &sf) : sf(sf), away(std::string(sf.sf_name) + ".away") {
        FileClose(sf.sf_handle);
        sf.sf_handle = PV_INVALID_FILE;
        EXPECT_EQ(1, FileReplace(sf.sf_name, away.c_str()));
    }
    void End() { EXPECT_EQ(1, FileReplace(away.c_str(), sf.sf_name)); }
    VISpillFile &sf;
    std::string away;
};

TEST_F(SpillTest, FailedSpillWriteKeepsPixelsAndSlot)
{
    HeapAvailBytes = Blocks(2);
    TestImage img(256, 768);
    ASSERT_EQ(0, img.PutPattern(1, 0));
    ASSERT_EQ(0, img.PutPattern(1, 300));
    {
        SpillOutage out(ImageSpillFile);
        EXPECT_EQ(-7, img.PutPattern(1, 600));
        EXPECT_EQ(-2, SpillWriteBlock(&img.vi.vi_rowStore, 0));
        EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
        EXPECT_TRUE(img.Matches(1, 0));
        EXPECT_TRUE(img.Matches(1, 300));
        EXPECT_TRUE(img.vi.vi_rowStore.rs_rowFlags[600] & VIROW_BLANK);
        out.End();
    }
    ASSERT_EQ(0, img.PutPattern(1, 600));   // reopened by name
    for (u32 y : { 0u, 300u, 600u })
        EXPECT_TRUE(img.Matches(1, y));
}

TEST_F(SpillTest, FailedReadBackKeepsStripSpilled)
{
    TestImage img(256, 1024);
    for (u32 y = 0; y < 1024; y++)
        ASSERT_EQ(0, img.PutPattern(1, y));
    EvictAll(&img.vi);
    u32 slots = SlotsInUse(ImageSpillFile);
    {
        SpillOutage out(ImageSpillFile);
        for (u32 flags : { 0u, (u32)VIGET_BORROW, (u32)VIGET_DIRECT }) {
            SCOPED_TRACE(flags);
            std::vector<u8> row(1024);
            EXPECT_EQ(-2, VIRecordGetRow(&img.vi, row.data(), 0, 255, 10, flags));
            EXPECT_EQ(nullptr, img.Strip(0).vs_block);
            EXPECT_TRUE(img.Strip(0).vs_flags & VISTRIP_SPILLED);
        }
        EXPECT_EQ(-2, img.PutPattern(2, 10));
        EXPECT_EQ(slots, SlotsInUse(ImageSpillFile));
        VILendBlockFor(&img.vi, VIThreadLendRecord(), nullptr, 0);
        EXPECT_EQ(startAvail, HeapAvailBytes);
        out.End();
    }
    for (u32 y = 0; y < 1024; y += 5)
        ASSERT_TRUE(img.Matches(1, y));

    // A file shorter than the slot is reported as such.
    EvictAll(&img.vi);
    ASSERT_EQ(18, FileSeek(ImageSpillFile.sf_handle, 18, FSEEK_SET));
    ASSERT_EQ(1, FileSetEnd(ImageSpillFile.sf_handle));
    std::vector<u8> row(1024);
    EXPECT_EQ(-15, VIRecordGetRow(&img.vi, row.data(), 0, 255, 10, 0));
    EXPECT_TRUE(img.Strip(0).vs_flags & VISTRIP_SPILLED);
    EXPECT_EQ(startAvail, HeapAvailBytes);
}

TEST_F(SpillTest, FullSpillFileMakesRowAccessReportNoMemory)
{
    SpillFileClose(&ImageSpillFile, 1);
    SpillFileMaxSize = 2 * (i64)VIBlockSize;   // room for two slots
    ASSERT_EQ(0, SpillFileOpen(&ImageSpillFile, folder.c_str(), "ZMBSPILL.TMP"));
    ASSERT_EQ(2u, ImageSpillFile.sf_slotCount);
    HeapAvailBytes = Blocks(1);
    TestImage img(256, 1024);
    for (u32 y : { 0u, 256u, 512u })
        ASSERT_EQ(0, img.PutPattern(1, y));
    EXPECT_EQ(2u, SlotsInUse(ImageSpillFile));
    EXPECT_EQ(-6, SpillWriteBlock(&img.vi.vi_rowStore, 2));
    EXPECT_EQ(-7, img.PutPattern(1, 768));
    for (u32 y : { 0u, 256u, 512u }) {
        std::vector<u8> row(1024);
        // Strip 2 holds the only block; strips 0 and 1 cannot come back.
        EXPECT_EQ(y == 512 ? 0 : -7, VIRecordGetRow(&img.vi, row.data(), 0, 255, y, 0));
    }
    EXPECT_TRUE(img.Matches(1, 512));
    EXPECT_TRUE(img.Matches(1, 0, VIGET_DIRECT));
}

// The clipboard's spill file has sizes of its own: the image store's
// limit does not bound it, nor its the image store's.
TEST_F(SpillTest, TheClipboardsSpillFileHasItsOwnSizes)
{
    const i64 savedClipMax = ClipSpillMaxSize, savedClipMin = ClipSpillMinSize;
    SpillFileClose(&ImageSpillFile, 1);
    SpillFileClose(&ClipboardSpillFile, 1);
    SpillFileMaxSize = 2 * (i64)VIBlockSize;
    ClipSpillMaxSize = 5 * (i64)VIBlockSize;
    ClipSpillMinSize = 3 * (i64)VIBlockSize;
    ASSERT_EQ(0, SpillFileOpen(&ImageSpillFile, folder.c_str(), "ZMBSPILL.TMP"));
    ASSERT_EQ(0, SpillFileOpen(&ClipboardSpillFile, folder.c_str(), "ZMBCLIPB.TMP"));
    EXPECT_EQ(2u, ImageSpillFile.sf_slotCount);
    EXPECT_EQ(5u, ClipboardSpillFile.sf_slotCount);
    EXPECT_EQ(262144, FileLength(ImageSpillFile.sf_handle));
    EXPECT_EQ(3 * (i64)VIBlockSize, FileLength(ClipboardSpillFile.sf_handle));
    // A largest size below the least is raised to it.
    SpillFileClose(&ClipboardSpillFile, 1);
    ClipSpillMaxSize = 1;
    ASSERT_EQ(0, SpillFileOpen(&ClipboardSpillFile, folder.c_str(), "ZMBCLIPB.TMP"));
    EXPECT_EQ(3u, ClipboardSpillFile.sf_slotCount);
    ClipSpillMaxSize = savedClipMax;
    ClipSpillMinSize = savedClipMin;
}

TEST_F(SpillTest, WhichStoresReclaimMayPick)
{
    HeapAvailBytes = Blocks(8);
    TestImage img(256, 512);
    VIRowStore clip, imp;
    std::memset(&clip, 0, sizeof clip);
    std::memset(&imp, 0, sizeof imp);
    ASSERT_EQ(0, RowStoreInit(&clip, 256, 256, 1));
    ASSERT_EQ(0, RowStoreInit(&imp, 256, 256, 1));
    RowStoreSetKind(&clip, VISTORE_CLIPBOARD, nullptr);
    std::vector<u8> row(1024, 1);
    auto inMemory = [](VIRowStore &rs) { return rs.rs_strips[0].vs_block != nullptr; };

    // Only an image strip, stamped with the clock: a caller with an image
    // still evicts it (the fallback); without one nothing qualifies.
    ASSERT_EQ(0, img.PutPattern(1, 0));
    EXPECT_EQ(VILruClock, img.Strip(0).vs_stamp);
    EXPECT_EQ(1, VIMakeRoomFor(nullptr, 0));
    EXPECT_EQ(1, VIMakeRoomFor(&img.vi, VIROOM_SPAREOWN));
    EXPECT_EQ(0, VIMakeRoomFor(&img.vi, 0));
    EXPECT_FALSE(img.Strip(0).vs_block);

    // A clipboard strip with the clock's stamp is not evicted.
    ASSERT_EQ(0, RowStorePutRow(nullptr, &clip, row.data(), 0, 255, 0, 0));
    EXPECT_EQ(1, VIMakeRoomFor(nullptr, 0));
    EXPECT_EQ(1, VIMakeRoomFor(&img.vi, 0));

    // Oldest first: image strip 0, clipboard, import, image strip 1.
    ASSERT_EQ(0, img.PutPattern(1, 0));
    ASSERT_TRUE(img.Matches(1, 0));
    ASSERT_EQ(0, RowStoreGetRow(nullptr, &clip, row.data(), 0, 255, 0, 0));
    ASSERT_EQ(0, RowStorePutRow(nullptr, &imp, row.data(), 0, 255, 0, 0));
    ASSERT_EQ(0, img.PutPattern(1, 300));
    EXPECT_EQ(0, VIMakeRoomFor(nullptr, VIROOM_SPARECLIPBOARD));   // window 0: import only
    EXPECT_FALSE(inMemory(imp));
    EXPECT_TRUE(inMemory(clip));
    EXPECT_TRUE(img.Strip(0).vs_block);
    EXPECT_EQ(0, VIMakeRoomFor(&img.vi, VIROOM_SPAREOWN));          // own strips spared
    EXPECT_FALSE(inMemory(clip));
    EXPECT_TRUE(img.Strip(0).vs_block);
    EXPECT_EQ(0, VIMakeRoomFor(&img.vi, 0));
    EXPECT_FALSE(img.Strip(0).vs_block);
    EXPECT_TRUE(img.Strip(1).vs_block);

    SpillDisabled = 1;
    EXPECT_EQ(1, VIMakeRoomFor(&img.vi, 0));
    SpillDisabled = 0;
    RowStoreInit(&clip, 0, 0, 0);
    RowStoreInit(&imp, 0, 0, 0);
}

std::vector<std::string> StatusLines;
void RecordStatus(PvHandle, const char *text) { StatusLines.push_back(text); }

TEST_F(SpillTest, WorkBufferRetryReclaimsThenShrinks)
{
    const size_t B = VIBlockSize;
    struct { int budget, imageRows; size_t size, minimum, got; } rows[] = {
        { 7, 0, 10 * B, 2 * B, 2 * B },    // falls to the minimum
        { 6, 0, 10 * B, 4 * B, 2 * B },    // then halves it
        { 7, 512, 3 * B, 0, 3 * B },       // reclaims the image's strips first
        { 2, 512, 3 * B, 0, 0 },           // minimum 0: only the size asked for
    };
    VIStatusTextFn saved = VIStatusTextHook;
    VIStatusTextHook = RecordStatus;
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.budget << " blocks, size " << r.size);
        HeapAvailBytes = Blocks(r.budget);
        StatusLines.clear();
        TestImage img(256, 512);
        for (int y = 0; y < r.imageRows; y++)
            ASSERT_EQ(0, img.PutPattern(1, y));
        size_t size = r.size;
        void *out = nullptr;
        void *p = AllocVIMemoryRetry(&img.vi, &size, &out, r.minimum, VIMEM_STRIP);
        EXPECT_EQ(p, out);
        EXPECT_EQ(r.got, size);
        EXPECT_EQ(r.got != 0, p != nullptr);
        ASSERT_EQ(2u, StatusLines.size());
        EXPECT_EQ("Allocating Memory Block...", StatusLines[0]);
        EXPECT_EQ("", StatusLines[1]);
        FreeVIMemory(p);
        for (int y = 0; y < r.imageRows; y += 50)
            EXPECT_TRUE(img.Matches(1, y));
    }
    VIStatusTextHook = saved;
}

}  // namespace
