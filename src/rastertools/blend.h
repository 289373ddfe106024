// blend.h - merge modes: their command ids, the BlendFlags word the row
// blenders take, and the merge word that bitmap fills keep.
//
// A merge mode says how a source row is combined with a target row. The
// user and the queue name modes by id (MERGE_MODE_*); the blenders take a
// BlendFlags word that also says how the source alpha is read (bit 0) and
// whether the target alpha is kept (bit 1). Double Expose and Multiply set
// a main and a secondary bit, so FlagsToMergeMode of a word built by
// MergeModeToFlags always gives back the id it came from.
#pragma once
#include "platform/pvbase.h"

// Merge mode ids, in the order of their BlendFlags bits.
enum MergeModeId {
    MERGE_MODE_NORMAL     = 6430,
    MERGE_MODE_ADD        = 6431,
    MERGE_MODE_DARKER     = 6432,
    MERGE_MODE_DIFFERENCE = 6433,
    MERGE_MODE_DOUBLE     = 6434,   // Double Expose
    MERGE_MODE_LIGHTER    = 6435,
    MERGE_MODE_MULTIPLY   = 6436,
    MERGE_MODE_SUB_SOURCE = 6437,
    MERGE_MODE_SUB_TARGET = 6438,
    MERGE_MODE_FIRST_BIT  = MERGE_MODE_ADD,     // first id with a mode bit
    MERGE_MODE_LAST       = MERGE_MODE_SUB_TARGET,
    // Two further ids that the conversion to flags accepts.
    MERGE_MODE_DOUBLE_ALT   = 31207,
    MERGE_MODE_MULTIPLY_ALT = 31208,
};

// BlendFlags bits.
enum BlendFlagBits : u32 {
    BLEND_STRAIGHT       = 0x1,    // source colours straight, weighted by its alpha
    BLEND_KEEP_ALPHA     = 0x2,    // target's last channel is left unchanged
    BLEND_DOUBLE_2ND     = 0x4,    // secondary Double Expose bit
    BLEND_MULTIPLY_2ND   = 0x8,    // secondary Multiply bit
    BLEND_MODE_SHIFT     = 5,      // 0x20 << k is the bit of id 6431 + k
    BLEND_ADD            = 0x20,
    BLEND_DARKER         = 0x40,
    BLEND_DIFFERENCE     = 0x80,
    BLEND_DOUBLE         = 0x100,
    BLEND_LIGHTER        = 0x200,
    BLEND_MULTIPLY       = 0x400,
    BLEND_SUB_SOURCE     = 0x800,
    BLEND_SUB_TARGET     = 0x1000,
    BLEND_MAIN_MODE_BITS = 0x1FE0,
    BLEND_MODE_BITS      = 0x1FEC, // main bits and the two secondary bits
};

// Bitmap-fill merge word: bits 0-1 the mask mode, bit 3 "secondary mode"
// (with bit 4 Multiply, without it Double Expose), bits 5-12 the mode bit.
enum MergeWordBits : u32 {
    MERGE_WORD_MASK_BITS  = 0x3,
    MERGE_WORD_SECONDARY  = 0x8,
    MERGE_WORD_SECOND_MUL = 0x10,
    MERGE_WORD_LOW_BITS   = 0x1F,
};

// Mask modes in the merge word, and the mask-mode control ids.
enum MergeMaskMode {
    MERGE_MASK_NONE  = 0,
    MERGE_MASK_CLEAR = 1,
    MERGE_MASK_MATTE = 2,
    MERGE_MASK_ALPHA = 3,
};
enum MaskModeControlId {
    MASK_CONTROL_NONE  = 28203,
    MASK_CONTROL_CLEAR = 28204,
    MASK_CONTROL_ALPHA = 28205,
    MASK_CONTROL_MATTE = 28206,
};

// Clears the mode bits of `flags`, then sets those of the mode id (Normal
// and unknown ids set none). Bits 0 and 1 are kept.
u32 MergeModeToFlags(int modeId, u32 flags);
// The mode id of a flags word: the lowest main mode bit wins; else the
// secondary bits (Double Expose before Multiply); else Normal.
int FlagsToMergeMode(u32 flags);
// The BlendFlags word of a bitmap fill's merge word.
u32 AttrMergeToBlendFlags(u32 mergeWord);
// The merge word of a bitmap fill set from the fill settings: the mask-mode
// control id (MaskModeControlId; others count as None) and the merge mode
// id (MergeModeId; Normal and unknown ids add no bit).
u32 MergeWordFromControls(int maskControlId, int modeId);
