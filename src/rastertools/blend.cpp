// blend.cpp - conversions between merge mode ids, BlendFlags and the
// bitmap-fill merge word.
#include "rastertools/blend.h"

// The BlendFlags mode bits of one id (0 for Normal and unknown ids).
static u32 ModeBits(int modeId)
{
    switch (modeId) {
    case MERGE_MODE_DOUBLE:
    case MERGE_MODE_DOUBLE_ALT:
        return BLEND_DOUBLE | BLEND_DOUBLE_2ND;
    case MERGE_MODE_MULTIPLY:
    case MERGE_MODE_MULTIPLY_ALT:
        return BLEND_MULTIPLY | BLEND_MULTIPLY_2ND;
    default:
        // Ids in this range map to consecutive bits: MERGE_MODE_FIRST_BIT + 2 gives BLEND_ADD
        // shifted left by 2.
        if (modeId >= MERGE_MODE_FIRST_BIT && modeId <= MERGE_MODE_LAST)
            return (u32)BLEND_ADD << (modeId - MERGE_MODE_FIRST_BIT);
        return 0;
    }
}

u32 MergeModeToFlags(int modeId, u32 flags)
{
    // The old mode is cleared first, so modes never add up; the other flags pass through. An
    // unknown id therefore selects Normal.
    return (flags & ~(u32)BLEND_MODE_BITS) | ModeBits(modeId);
}

int FlagsToMergeMode(u32 flags)
{
    // Scans upwards, so the lowest set bit wins when several are present.
    for (int k = 0; k <= MERGE_MODE_LAST - MERGE_MODE_FIRST_BIT; k++)
        if (flags & ((u32)BLEND_ADD << k))
            return MERGE_MODE_FIRST_BIT + k;
    // Both Double ids set the same bits, so the alternative id cannot be told apart here.
    if (flags & BLEND_DOUBLE_2ND)
        return MERGE_MODE_DOUBLE;
    if (flags & BLEND_MULTIPLY_2ND)
        return MERGE_MODE_MULTIPLY;
    return MERGE_MODE_NORMAL;
}

u32 AttrMergeToBlendFlags(u32 mergeWord)
{
    u32 flags = mergeWord & ~(u32)MERGE_WORD_LOW_BITS;
    u32 mask = mergeWord & MERGE_WORD_MASK_BITS;
    // None and Matte read the source straight; Clear and Alpha premultiplied.
    if (mask == MERGE_MASK_NONE || mask == MERGE_MASK_MATTE)
        flags |= BLEND_STRAIGHT;
    // MERGE_WORD_SECOND_MUL counts only together with MERGE_WORD_SECONDARY: both give Multiply,
    // SECONDARY alone gives Double.
    if (mergeWord & MERGE_WORD_SECONDARY)
        flags |= (mergeWord & MERGE_WORD_SECOND_MUL) ? BLEND_MULTIPLY : BLEND_DOUBLE;
    return flags;
}

u32 MergeWordFromControls(int maskControlId, int modeId)
{
    u32 mask;
    switch (maskControlId) {
    case MASK_CONTROL_CLEAR: mask = MERGE_MASK_CLEAR; break;
    case MASK_CONTROL_ALPHA: mask = MERGE_MASK_ALPHA; break;
    case MASK_CONTROL_MATTE: mask = MERGE_MASK_MATTE; break;
    default:                 mask = MERGE_MASK_NONE; break;
    }
    // Bits outside BLEND_MAIN_MODE_BITS are dropped, keeping other mode bits out of the merge
    // word.
    return mask | (ModeBits(modeId) & BLEND_MAIN_MODE_BITS);
}
