// The fill tool's record, pixel tests and mask store.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "imagestore/disprows.h"
#include "imagestore/vitest_util.h"
#include "rastertools/filltool.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

namespace {

// A zero-based count of allocations since the last reset, and the index of the one to fail. The
// count starts at 0 and goes up, so -1 matches no call.
int allocCalls, failAt = -1;
void *CountingAlloc(size_t n, size_t size)
{
    // The count is compared before it goes up, so failAt = 0 fails the first call. The failed call
    // is counted too, which leaves later calls working.
    if (allocCalls++ == failAt)
        return nullptr;
    return MemCalloc(n, size);
}

// Gives each test a settings block of its own and routes the fill tool's allocations through
// CountingAlloc. Both are global or per-thread state, so TearDown has to put them back.
class FillTest : public vitest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        settings = std::make_unique<SettingsBlock>();
        // With all words zero the fill style is 0, not 2110, until a test sets
        // sb_fillToolWords[0].
        std::memset(settings.get(), 0, sizeof(SettingsBlock));
        saved = ThreadDataGet()->td_settings;
        ThreadDataGet()->td_settings = settings.get();
        FillAllocSeam = CountingAlloc;
        allocCalls = 0;
        failAt = -1;
    }
    void TearDown() override {
        FillAllocSeam = MemCalloc;
        // The block dies with the fixture, so the thread must stop pointing at it here.
        ThreadDataGet()->td_settings = saved;
        StoreTest::TearDown();
    }
    std::unique_ptr<SettingsBlock> settings;
    SettingsBlock *saved = nullptr;
};

// The handle is simply the address of the image record, so tests can change t.vi directly between
// calls.
PvHandle H(vitest::TestImage &t) { return (PvHandle)&t.vi; }

TEST_F(FillTest, OperationsPerModelAndMaskMode)
{
    struct Case { u32 bpp, model, maskMode, buildMode, style; u32 channels; u8 first[5]; u32 opacity; };
    // Every byte differs, so the expected first bytes show which model's part was copied: RGB
    // takes 1 to 4, HLS 5 to 8, CMYK 9 to 13. FillColor does the same from 101 and 111.
    settings->sb_toolColor = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    FillColor = { 101, 102, 103, 104 };
    FillColor.cr_yellow = 111; FillColor.cr_magenta = 112; FillColor.cr_cyan = 113;
    FillColor.cr_black = 114; FillColor.cr_cmykAlpha = 115;
    FillOpacity = 128;
    settings->sb_transparency = 20;   // 80 % opaque
    // Style 2110 takes the tool colour and the transparency: 80 % of 255 is 204. The other styles
    // take FillColor and FillOpacity (128), with no channel bits. Mask mode 2128 adds bit 8 to the
    // image's channel mask, while 2129 replaces that mask, with 255 in the upper half and a bit
    // chosen by the build mode.
    const Case cases[] = {
        { 4, COLOR_MODEL_RGB, 30901, 0, 2110, 0x0F0, { 1, 2, 3, 4 }, 204 },
        { 4, COLOR_MODEL_HLS, 30901, 0, 2110, 0x0F0 & ~7u, { 5, 6, 7, 8 }, 204 },
        { 5, COLOR_MODEL_CMYK, 30901, 0, 2110, 0x0F0, { 9, 10, 11, 12, 13 }, 204 },
        { 4, COLOR_MODEL_RGB, 2128, 0, 2110, 0x0F0 | 8, { 1, 2, 3, 4 }, 204 },
        { 4, COLOR_MODEL_RGB, 2129, 30905, 2110, (255u << 16) | 7 | 0x4000, { 1, 2, 3, 4 }, 204 },
        { 4, COLOR_MODEL_RGB, 2129, 30904, 2110, (255u << 16) | 7 | 0x8000, { 1, 2, 3, 4 }, 204 },
        { 4, COLOR_MODEL_RGB, 30901, 0, 2111, 0, { 101, 102, 103, 104 }, 128 },
        { 5, COLOR_MODEL_CMYK, 30901, 0, 2126, 0, { 111, 112, 113, 114, 115 }, 128 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model * 10 + c.maskMode);
        vitest::TestImage t(13, 5, c.bpp);
        t.vi.vi_colorModel = c.model;
        t.vi.vi_channelMask = 0x0F0;
        t.vi.vi_maskView[0] = c.maskMode;
        t.vi.vi_maskView[1] = c.buildMode;
        t.vi.vi_maskView[3] = 255;
        settings->sb_fillToolWords[0] = c.style;
        // Not the active image: nothing happens.
        EXPECT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
        EXPECT_EQ(nullptr, t.vi.vi_fillRecord);
        t.vi.vi_windowFlags |= VIWIN_ACTIVE;
        ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_COLOR));   // sets up first (or, off 2110, nothing)
        // Off style 2110 the colour operation succeeds without making a record, so setup has to be
        // asked for explicitly.
        if (c.style != 2110) {
            EXPECT_EQ(nullptr, t.vi.vi_fillRecord);
            ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
        }
        FillRecord *fr = t.vi.vi_fillRecord;
        ASSERT_NE(nullptr, fr);
        EXPECT_EQ(c.channels, fr->fr_channels);
        EXPECT_EQ(c.opacity, fr->fr_opacity);
        EXPECT_EQ(c.style != 2110, (fr->fr_flags & FILLF_COLOR) != 0);
        // The colour row repeats one pixel across the image width, at 4 or 5 bytes a pixel.
        for (u32 x = 0; x < 13; x++)
            ASSERT_EQ(0, std::memcmp(c.first, fr->fr_colorRow + x * c.bpp, c.bpp)) << x;
        EXPECT_EQ(12, fr->fr_x1);
        // Minimum above maximum is how the record says that no pixel is marked yet.
        EXPECT_GT(fr->fr_minX, fr->fr_maxX);
        // A colour change off style 2110 changes nothing; 7 follows the tool.
        settings->sb_transparency = 0;
        EXPECT_EQ(0, FillToolOp(H(t), FILL_OP_OPACITY));
        EXPECT_EQ(c.style == 2110 ? 255u : c.opacity, fr->fr_opacity);
        settings->sb_transparency = 20;
        EXPECT_EQ(0, FillIsPending(&t.vi));
        t.vi.vi_windowFlags |= VIWIN_FILLPENDING;
        EXPECT_EQ(1, FillIsPending(&t.vi));
        EXPECT_EQ(0, FillToolOp(H(t), FILL_OP_RELEASE));
        EXPECT_EQ(nullptr, t.vi.vi_fillRecord);
        // The test does not clear VIWIN_FILLPENDING itself, so the 0 here is the result of the
        // release.
        EXPECT_EQ(0, FillIsPending(&t.vi));
    }
    EXPECT_EQ(startAvail, HeapAvailBytes);
}

// A clean setup first counts the allocations. Then setup is repeated with each one failing in
// turn, so an added allocation is covered without changing the test.
TEST_F(FillTest, FailedAllocationAtEachStepLeavesNoRecord)
{
    vitest::TestImage t(20, 9);
    t.vi.vi_windowFlags |= VIWIN_ACTIVE;
    settings->sb_fillToolWords[0] = 2126;
    ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
    int total = allocCalls;
    FillToolOp(H(t), FILL_OP_RELEASE);
    // Guards the loop below: a count of 0 would let it pass without testing anything.
    ASSERT_GE(total, 7);
    for (int k = 0; k < total; k++) {
        SCOPED_TRACE(k);
        allocCalls = 0;
        failAt = k;
        // Emptied on each round so that the size checked below counts this failure's message
        // alone.
        vitest::Boxes().clear();
        EXPECT_EQ(PV_ERR_NOMEM, FillToolOp(H(t), FILL_OP_SETUP));
        EXPECT_EQ(nullptr, t.vi.vi_fillRecord);
        EXPECT_EQ(1u, vitest::Boxes().size());   // under the fill tool's caption
    }
    // Teardown frees the record whether the image is active or not.
    failAt = -1;
    ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
    t.vi.vi_windowFlags &= ~(u32)VIWIN_ACTIVE;
    // Called directly because FillToolOp does nothing for an image that is not active.
    FillRecordFree(&t.vi);
    EXPECT_EQ(nullptr, t.vi.vi_fillRecord);
}

TEST_F(FillTest, PixelTests)
{
    vitest::TestImage t(16, 1);
    t.vi.vi_windowFlags |= VIWIN_ACTIVE;
    ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
    FillRecord *fr = t.vi.vi_fillRecord;
    const u8 key[4] = { 100, 100, 100, 0 };
    // Without invert a marked pixel is refused; with invert an unmarked one is. The colour is
    // compared only for pixels that get past this.
    struct Case { FillTestFn test; u8 key3; u8 px[4]; bool marked, invert; int want; const char *what; };
    const Case cases[] = {
        { FillTestSmart, 0, { 123, 123, 123, 9 }, false, false, 1, "smart 23 (1587)" },
        { FillTestSmart, 0, { 124, 124, 124, 9 }, false, false, 0, "smart 24 (1728)" },
        { FillTestSmart, 0, { 77, 77, 77, 0 }, false, false, 1, "smart -23" },
        { FillTestSmart, 0, { 100, 100, 100, 0 }, true, false, 0, "smart, marked" },
        { FillTestSmart, 0, { 100, 100, 100, 0 }, true, true, 1, "smart, marked, invert" },
        { FillTestSeed, 0, { 100, 100, 100, 200 }, false, false, 1, "seed ignores alpha" },
        { FillTestSeed, 0, { 100, 101, 100, 0 }, false, false, 0, "seed differs" },
        { FillTestSeed, 0, { 100, 100, 100, 0 }, false, true, 0, "seed, unmarked, invert" },
        { FillTestBorder, 0, { 100, 100, 100, 50 }, false, false, 0, "border colour (alpha ignored)" },
        { FillTestBorder, 0, { 100, 100, 101, 50 }, false, false, 1, "not border" },
        { FillTestBorder, 0, { 100, 100, 101, 50 }, true, false, 0, "not border, marked" },
        { FillTestBorder, 7, { 1, 2, 3, 7 }, false, false, 0, "alpha key: border by alpha" },
        { FillTestBorder, 7, { 100, 100, 100, 8 }, false, false, 1, "alpha key: other alpha" },
        { FillTestBorder, 7, { 100, 100, 100, 8 }, true, true, 1, "alpha key, marked, invert" },
    };
    // The smart test compares the sum of the squared colour differences with this limit: 3 * 23 *
    // 23 = 1587 passes, 3 * 24 * 24 = 1728 does not.
    SmartFillLimit = 1600;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(fr->fr_key, key, 4);
        fr->fr_key[3] = c.key3;
        // A key with alpha set and its three colour bytes zero makes the border test compare alpha
        // instead of colour.
        if (c.key3)
            std::memset(fr->fr_key, 0, 3);
        std::memset(fr->fr_maskRow, 0, fr->fr_mask.rs_rowBytes);
        // Mask bits run from the high end of each byte: 9 / 8 is byte 1, and 0x80 >> 1 is 0x40.
        const u32 x = 9;   // bit 6 of byte 1
        std::memcpy(fr->fr_imageRow + x * 4, c.px, 4);
        if (c.marked)
            fr->fr_maskRow[1] = 0x40;
        fr->fr_flags = c.invert ? (u32)FILLF_INVERT : 0u;
        EXPECT_EQ(c.want, c.test(fr, (i32)x));
    }
    FillToolOp(H(t), FILL_OP_RELEASE);
}

TEST_F(FillTest, MaskRowsLongerThanABlockAreRefused)
{
    // Widths whose mask row is one block, a byte more, and one that
    // overflows 32 bits when rounded up to whole bytes.
    struct Case { u32 width; int result; u32 rowsPerStrip; } cases[] = {
        { 8u * VIBlockSize, PV_OK, 1 },
        { 8u * VIBlockSize + 1, PV_ERR_NOMEM, 0 },
        { 0xFFFFFFFFu, PV_ERR_NOMEM, 0 },
    };
    // At one block per row a strip holds one row, so 3 rows need 3 strips. For the last width,
    // adding 7 wraps to 6, which would give a row of 0 bytes if it were not refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        VIRowStore rs;
        ASSERT_EQ(c.result, FillMaskInit(&rs, nullptr, c.width, 3, 1));
        EXPECT_EQ(c.rowsPerStrip, rs.rs_rowsPerStrip);
        EXPECT_EQ(c.result ? 0u : 3u, rs.rs_stripCount);
        // Zero sizes leave the store with no strip table, after a success as well as after a
        // refusal.
        FillMaskInit(&rs, nullptr, 0, 0, 0);
        EXPECT_EQ(nullptr, rs.rs_strips);
    }
}

TEST_F(FillTest, MaskRowsBlankResidentAndSpilled)
{
    vitest::TestImage t(100, 40);
    t.vi.vi_windowFlags |= VIWIN_ACTIVE;
    ASSERT_EQ(0, FillToolOp(H(t), FILL_OP_SETUP));
    FillRecord *fr = t.vi.vi_fillRecord;
    VIRowStore *m = &fr->fr_mask;
    // 100 pixels need 12.5 bytes, rounded up to 13; 40 such rows are 520 bytes and share one
    // strip.
    EXPECT_EQ(13u, m->rs_rowBytes);
    EXPECT_EQ(1u, m->rs_stripCount);
    // Filled with 0xEE so that the zeros checked below must have been written by the call.
    std::vector<u8> out(13, 0xEE);
    // Never written: zeros, nothing allocated.
    ASSERT_EQ(0, FillMaskGetRow(H(t), m, out.data(), 0, 12, 5, 0));
    EXPECT_EQ(std::vector<u8>(13, 0), out);
    u8 bytes[100];
    std::memset(bytes, 0xEE, sizeof bytes);
    ASSERT_EQ(0, FillMaskRowToBytes(H(t), bytes, 5));   // empty marked box: nothing
    EXPECT_EQ(0xEE, bytes[0]);
    // A resident strip holding a pattern on row 5.
    void *block = AllocVIMemory(VIBlockSize, nullptr, VIMEM_STRIP);
    ASSERT_NE(nullptr, block);
    std::memset(block, 0, VIBlockSize);
    ((u8 *)block)[5 * 13 + 0] = 0xA0;   // pixels 0 and 2
    ((u8 *)block)[5 * 13 + 1] = 0x01;   // pixel 15
    // The strip is put in place by hand. The row flag is needed as well, since a row not marked as
    // loaded reads as blank.
    m->rs_strips[0].vs_block = block;
    m->rs_strips[0].vs_data = (u8 *)block;
    m->rs_strips[0].vs_flags = VISTRIP_MODIFIED;
    m->rs_rowFlags[5] = VIROW_LOADED;
    // The marked box limits what FillMaskRowToBytes writes: columns 0 to 15 give 16 bytes.
    fr->fr_minX = 0;
    fr->fr_maxX = 15;
    const std::vector<u8> want = { 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255 };
    // Reads row 5 three ways: as packed bits, as one byte per pixel, and into the alpha of 4-byte
    // pixels. It runs on the resident strip and again after the strip comes back from the spill
    // file.
    auto check = [&](u32 flags) {
        std::vector<u8> got(16, 0xEE);
        std::vector<u8> row(13, 0);
        ASSERT_EQ(0, FillMaskGetRow(H(t), m, row.data(), 0, 1, 5, flags));
        EXPECT_EQ(0xA0, row[0]);
        EXPECT_EQ(0x01, row[1]);
        ASSERT_EQ(0, FillMaskRowToBytes(H(t), got.data(), 5));
        EXPECT_EQ(want, got);
        std::vector<u8> px(16 * 4, 7);
        ASSERT_EQ(0, FillMaskToAlpha(H(t), px.data(), 0, 15, 5));
        for (u32 x = 0; x < 16; x++)
            EXPECT_EQ(want[x], px[x * 4 + 3]) << x;
        // Only alpha is written; the colour bytes keep their 7.
        EXPECT_EQ(7, px[0]);
    };
    check(0);
    // Spilled: read straight from the spill file, then read back into memory.
    ASSERT_EQ(0, SpillWriteBlock(m, 0));
    // Spilling clears vs_data but does not free the block, so the caller frees it through its own
    // pointer.
    FreeVIMemory(block);
    ASSERT_EQ(nullptr, m->rs_strips[0].vs_data);
    std::vector<u8> row(2);
    // A direct read leaves the strip spilled: no memory is taken and the slot stays in use.
    ASSERT_EQ(0, FillMaskGetRow(H(t), m, row.data(), 0, 1, 5, VIGET_DIRECT));
    EXPECT_EQ(0xA0, row[0]);
    EXPECT_EQ(nullptr, m->rs_strips[0].vs_data);
    EXPECT_EQ(1u, SlotsInUse(ImageSpillFile));
    // No image memory and nothing that can go out: -7, the strip stays spilled.
    i64 avail = HeapAvailBytes;
    HeapAvailBytes = 0;
    EXPECT_EQ(PV_ERR_NOVIMEM, FillMaskGetRow(H(t), m, row.data(), 0, 1, 5, 0));
    EXPECT_NE(0, m->rs_strips[0].vs_flags & VISTRIP_SPILLED);
    // Put back before the next check, which needs memory to load the strip, and for the balance at
    // the end.
    HeapAvailBytes = avail;
    // Without the direct flag the read loads the strip again and gives up its spill slot.
    check(0);
    EXPECT_NE(nullptr, m->rs_strips[0].vs_data);
    EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
    // The strip is spilled again to make room for the image; release frees
    // its slot.
    void *back = m->rs_strips[0].vs_block;
    ASSERT_EQ(0, SpillWriteBlock(m, 0));
    FreeVIMemory(back);
    FillToolOp(H(t), FILL_OP_RELEASE);
    EXPECT_EQ(0u, SlotsInUse(ImageSpillFile));
    EXPECT_EQ(startAvail, HeapAvailBytes);
}

} // namespace
