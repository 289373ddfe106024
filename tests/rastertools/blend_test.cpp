// Merge-mode ids, BlendFlags and the bitmap-fill merge word.
#include <gtest/gtest.h>
#include "rastertools/blend.h"

namespace {

TEST(Blend, EveryIdRoundTripsThroughFlags)
{
    for (int id = MERGE_MODE_NORMAL; id <= MERGE_MODE_LAST; id++)
        for (u32 base : { 0u, 1u, 2u, 3u, 0x1FFFu, 0xFFFFFFFFu }) {
            SCOPED_TRACE(testing::Message() << id << " on 0x" << std::hex << base);
            u32 f = MergeModeToFlags(id, base);
            EXPECT_EQ(f & ~(u32)BLEND_MODE_BITS, base & ~(u32)BLEND_MODE_BITS);
            EXPECT_EQ(FlagsToMergeMode(f), id);
        }
    // One main bit per id, in id order.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(MergeModeToFlags(MERGE_MODE_ADD + k, 0) & BLEND_MAIN_MODE_BITS, 0x20u << k);
}

TEST(Blend, FlagConversionCases)
{
    struct ToFlags { int id; u32 in, out; } to[] = {
        { MERGE_MODE_NORMAL, 0x403, 0x3 },
        { MERGE_MODE_MULTIPLY_ALT, 0, 0x408 },
        { MERGE_MODE_DOUBLE_ALT, 0x1, 0x105 },
        { MERGE_MODE_DOUBLE, 0, 0x104 },
        { MERGE_MODE_SUB_TARGET, 0x12, 0x1012 },   // bit 4 is not a mode bit
        { 6429, 0x1FEF, 0x3 },                     // unknown ids merge Normally
        { 6439, 0x20, 0x0 },
    };
    for (const ToFlags &c : to) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(MergeModeToFlags(c.id, c.in), c.out);
    }
    struct ToMode { u32 flags; int id; } back[] = {
        { 0x408, MERGE_MODE_MULTIPLY }, { 0x4, MERGE_MODE_DOUBLE },
        { 0x8, MERGE_MODE_MULTIPLY }, { 0xC, MERGE_MODE_DOUBLE },
        { 0x1, MERGE_MODE_NORMAL }, { 0x2, MERGE_MODE_NORMAL }, { 0x10, MERGE_MODE_NORMAL },
        { 0x60, MERGE_MODE_ADD }, { 0x1008, MERGE_MODE_SUB_TARGET },
        { 0x2000, MERGE_MODE_NORMAL },
    };
    for (const ToMode &c : back) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(FlagsToMergeMode(c.flags), c.id);
    }
}

TEST(Blend, MergeWordToFlags)
{
    struct Case { u32 word, flags; } cases[] = {
        { 0x202, 0x201 },     // Matte, Lighter: straight source
        { 0x3, 0x0 },         // Alpha, Normal: premultiplied
        { 0x1, 0x0 },         // Clear
        { 0x0, 0x1 },         // None
        { 0x18, 0x401 },      // secondary Multiply
        { 0x8, 0x101 },       // secondary Double Expose
        { 0x10, 0x1 },        // bit 4 alone means nothing
        { 0x1FE3, 0x1FE0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(AttrMergeToBlendFlags(c.word), c.flags);
    }
}

// A word built from the fill controls renders by the chosen mode and reads
// the source straight exactly for None and Matte.
TEST(Blend, MergeWordFromControlsRendersItsMode)
{
    struct Mask { int control; u32 bits; bool straight; } masks[] = {
        { MASK_CONTROL_NONE, 0, true }, { MASK_CONTROL_CLEAR, 1, false },
        { MASK_CONTROL_ALPHA, 3, false }, { MASK_CONTROL_MATTE, 2, true },
    };
    for (const Mask &m : masks)
        for (int id = MERGE_MODE_NORMAL; id <= MERGE_MODE_LAST; id++) {
            SCOPED_TRACE(testing::Message() << m.control << " " << id);
            u32 word = MergeWordFromControls(m.control, id);
            EXPECT_EQ(word & MERGE_WORD_MASK_BITS, m.bits);
            u32 flags = AttrMergeToBlendFlags(word);
            EXPECT_EQ(FlagsToMergeMode(flags), id);
            EXPECT_EQ((flags & BLEND_STRAIGHT) != 0, m.straight);
        }
}

} // namespace
