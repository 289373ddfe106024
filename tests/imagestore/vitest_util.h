// Shared fixtures of the image-store tests: a small budget, a spill file in
// a private folder, test images with a patterned fill, and a fake image
// file driver.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "shell/report.h"

namespace vitest {

// Budget for n strip blocks.
inline i64 Blocks(int n) { return (i64)n * ((i64)VIBlockSize + VI_HEADER_SIZE); }

// The sum is cut to 8 bits. Going down 256 rows adds 13 * 256, which is 0 in a byte, so the last
// term is what tells such rows apart: rows 0 and 256 differ by 3. Along a row the values repeat
// after 256 columns.
inline u8 Pattern(u32 seed, u32 x, u32 y, u32 c)
{
    return (u8)(x * 7u + y * 13u + c * 31u + seed * 101u + (y >> 8) * 3u);
}

// A private folder for spill files, removed with the fixture.
inline std::string MakeTempFolder()
{
    std::random_device rd;
    // Two random draws in the name keep test processes running at the same time out of each
    // other's spill files.
    auto dir = std::filesystem::temp_directory_path() /
               ("pvvimem_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    std::string s = dir.string();
    // The separator follows the style of the path the platform returned, and the result ends in
    // it.
    char sep = s.find('\\') != std::string::npos ? '\\' : '/';
    return s + sep;
}

inline std::vector<std::string> &Boxes()
{
    // A static inside an inline function is one object for the whole program, so test files that
    // include this header share the list.
    static std::vector<std::string> boxes;
    return boxes;
}

// Stands in for the message box: keeps the text, drops the other arguments and answers OK at once,
// so no test waits for a user.
inline int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes().push_back(text);
    return PV_IDOK;
}

// Resets the process-wide state of the store around each test: budget,
// clock, image spill file (in a private folder), message boxes.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old values are saved before anything that can fail, because gtest runs TearDown even
        // when an ASSERT ends SetUp early.
        savedBox = MessageBoxSeam;
        MessageBoxSeam = RecordBox;
        Boxes().clear();
        savedAvail = HeapAvailBytes;
        savedClock = VILruClock;
        savedMax = SpillFileMaxSize;
        HeapAvailBytes = Blocks(3);
        VILruClock = 1;
        folder = MakeTempFolder();
        ASSERT_EQ(0, SpillFileOpen(&ImageSpillFile, folder.c_str(), "ZMBSPILL.TMP"));
        ASSERT_EQ(0, SpillFileOpen(&ClipboardSpillFile, folder.c_str(), "ZMBCLIPB.TMP"));
        // Read after both opens, so any budget they take is already out of the baseline a test
        // compares with.
        startAvail = HeapAvailBytes;
    }
    void TearDown() override {
        VILendBlockFor(nullptr, VIThreadLendRecord(), nullptr, 0);
        // Both files are closed before their folder is removed, since Windows refuses to delete an
        // open file.
        SpillFileClose(&ImageSpillFile, 1);
        SpillFileClose(&ClipboardSpillFile, 1);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        // The globals go back after the closes, so no change made while closing reaches the next
        // test.
        HeapAvailBytes = savedAvail;
        VILruClock = savedClock;
        SpillFileMaxSize = savedMax;
        MessageBoxSeam = savedBox;
    }
    // Slots in use in a spill file.
    static u32 SlotsInUse(const VISpillFile &sf) {
        u32 n = 0;
        // Slots run from the high bit down: slot 0 is bit 7 of byte 0, slot 10 is bit 5 of byte 1.
        for (u32 i = 0; i < sf.sf_slotCount; i++)
            n += (sf.sf_bitmap[i / 8] >> (7 - i % 8)) & 1;
        return n;
    }
    std::string folder;
    i64 startAvail = 0;
private:
    MessageBoxSeamFn savedBox;
    i64 savedAvail;
    u32 savedClock;
    i64 savedMax;
};

// A fake image file: rows kept in memory, with counters and failures.
struct FakeFile {
    std::vector<u8> pixels;
    u32 rowBytes = 0, bpp = 0;
    // A read counts even when it is made to fail; a write counts only when it succeeds.
    int reads = 0, writes = 0;
    i32 failWritesFrom = -1;   // rows >= this fail to write (-1: none)
    bool failReads = false;
};

inline int FakeReopen(VirtualImage *) { return 0; }
inline int FakeReadRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    FakeFile *f = (FakeFile *)vi->vi_formatState;
    f->reads++;
    if (f->failReads)
        return -2;
    // x1 is inclusive and rows have no padding: with 4 bytes a pixel, columns 2 to 5 copy 16 bytes
    // from offset 8 of the row.
    std::memcpy(buffer, &f->pixels[(size_t)y * f->rowBytes + (size_t)x0 * f->bpp], (size_t)(x1 - x0 + 1) * f->bpp);
    return 0;
}
inline int FakeWriteRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y)
{
    FakeFile *f = (FakeFile *)vi->vi_formatState;
    // Checked before the count and the copy, so a refused row keeps its old pixels while rows
    // above the limit still go through.
    if (f->failWritesFrom >= 0 && (i32)y >= f->failWritesFrom)
        return -12;
    f->writes++;
    std::memcpy(&f->pixels[(size_t)y * f->rowBytes + (size_t)x0 * f->bpp], buffer, (size_t)(x1 - x0 + 1) * f->bpp);
    return 0;
}
inline const VIFormatRowOps FakeOps = { FakeReopen, FakeReadRow, FakeWriteRow, nullptr };

// A test image: a new canvas (every row blank), or file-backed with a
// fake driver holding a pattern.
struct TestImage {
    VirtualImage vi;
    FakeFile file;
    TestImage(u32 w, u32 h, u32 bpp = 4, bool fileBacked = false, u32 typeFlags = 0, u32 seed = 0) {
        std::memset(&vi, 0, sizeof vi);
        vi.vi_width = w;
        vi.vi_height = h;
        vi.vi_bytesPerPixel = bpp;
        vi.vi_colorModel = bpp == 5 ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
        vi.vi_typeFlags = typeFlags;
        vi.vi_file = PV_INVALID_FILE;
        // The channels hold different values, so a blank row filled with two of them swapped does
        // not compare equal.
        vi.vi_canvasColor.cr_blue = 10;
        vi.vi_canvasColor.cr_green = 20;
        vi.vi_canvasColor.cr_red = 30;
        vi.vi_canvasColor.cr_alpha = 255;
        vi.vi_canvasColor.cr_yellow = 40;
        vi.vi_canvasColor.cr_magenta = 50;
        vi.vi_canvasColor.cr_cyan = 60;
        vi.vi_canvasColor.cr_black = 70;
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow. The setup has to come before the row flags are written below.
        EXPECT_EQ(0, VIRowStoreSetup(&vi, 1));
        if (fileBacked) {
            file.rowBytes = w * bpp;
            file.bpp = bpp;
            file.pixels.resize((size_t)w * h * bpp);
            for (u32 y = 0; y < h; y++)
                for (u32 x = 0; x < w; x++)
                    for (u32 c = 0; c < bpp; c++)
                        file.pixels[((size_t)y * w + x) * bpp + c] = Pattern(seed, x, y, c);
            vi.vi_formatState = &file;
            vi.vi_rowOps = &FakeOps;
        } else {
            // One flag byte a row. File-backed images skip this and keep the flags the setup left.
            std::memset(vi.vi_rowStore.rs_rowFlags, VIROW_BLANK, h);
        }
    }
    ~TestImage() {
        // The blocks are released while the strip table still exists; the second call then takes
        // the row store down.
        VIFreeImageBlocks(&vi);
        VIRowStoreSetup(&vi, 0);
    }
    // A file-backed vi points at this object's own file member, so a copy would still refer to the
    // original.
    TestImage(const TestImage &) = delete;
    TestImage &operator=(const TestImage &) = delete;

    // Uses the same formula as the constructor, so with the same seed this is row y of the fake
    // file.
    std::vector<u8> Row(u32 seed, u32 y) const {
        u32 bpp = vi.vi_bytesPerPixel;
        std::vector<u8> row((size_t)vi.vi_width * bpp);
        for (u32 x = 0; x < vi.vi_width; x++)
            for (u32 c = 0; c < bpp; c++)
                row[(size_t)x * bpp + c] = Pattern(seed, x, y, c);
        return row;
    }
    // Writes the whole row. A seed other than the constructor's tells new pixels from old: seeds 0
    // and 1 differ by 101 in every byte.
    int PutPattern(u32 seed, u32 y, u32 flags = VIPUT_NODISPLAY) {
        std::vector<u8> row = Row(seed, y);
        return VIRecordPutRow(&vi, nullptr, row.data(), 0, vi.vi_width - 1, y, flags);
    }
    // Reads row y (whole) and compares with the pattern.
    ::testing::AssertionResult Matches(u32 seed, u32 y, u32 flags = 0) {
        // Filled beforehand so that a read which reports success but leaves bytes untouched shows
        // up as a difference.
        std::vector<u8> got((size_t)vi.vi_width * vi.vi_bytesPerPixel, 0xEE);
        int e = VIRecordGetRow(&vi, got.data(), 0, vi.vi_width - 1, y, flags);
        if (e)
            return ::testing::AssertionFailure() << "row " << y << ": code " << e;
        if (got != Row(seed, y))
            return ::testing::AssertionFailure() << "row " << y << ": pixels differ";
        return ::testing::AssertionSuccess();
    }
    VIStrip &Strip(u32 i) { return vi.vi_rowStore.rs_strips[i]; }
    u32 StripCount() const { return vi.vi_rowStore.rs_stripCount; }
    u32 RowsPerStrip() const { return vi.vi_rowStore.rs_rowsPerStrip; }
};

// Evicts until reclaim gives up.
inline int EvictAll(VirtualImage *caller)
{
    // Counts the calls that returned 0; the first other code ends the loop and is not passed on.
    int n = 0;
    while (VIMakeRoomFor(caller, 0) == 0)
        n++;
    return n;
}

}  // namespace vitest
