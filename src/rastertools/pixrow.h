// pixrow.h - loops over one row of pixels for the compositing code: HLS
// rows and merges, compositing under alpha or a mask, alpha transfers and
// noise.
//
// A row is `count` pixels of `bpp` bytes (0 or less means 4), channels in
// the image's byte order, alpha last. RGB pixels are blue, green, red,
// alpha; rows held in HLS are saturation, lightness, hue byte, alpha. None
// of these allocates, keeps state or fails; the callers own the rows.
//
// Channel mask: set bits protect channels from being written. For an
// n-byte pixel, colour byte i (i < n-1) has the bit 1 << (n-2-i) and the
// alpha byte the bit 1 << (n-1): with 4 bytes red is 1, green 2, blue 4,
// alpha 8 (in HLS: hue 1, lightness 2, saturation 4).
#pragma once
#include "platform/pvbase.h"

// Flag bits and constant that RowCopyUnderAlpha reads from its mask word.
enum RowAlphaFlags : u32 {
    ROW_ALPHA_TO_CONSTANT = 0x8000,   // blend the alpha toward the constant
    ROW_ALPHA_ERASE       = 0x4000,   // erase the alpha
    ROW_ALPHA_CONST_SHIFT = 16,       // constant in bits 16..23
};

// Protection bits of a 4-byte pixel.
enum RowChannelBits : u32 {
    ROW_PROTECT_RED   = 0x1,  ROW_PROTECT_HUE   = 0x1,
    ROW_PROTECT_GREEN = 0x2,  ROW_PROTECT_LIGHT = 0x2,
    ROW_PROTECT_BLUE  = 0x4,  ROW_PROTECT_SAT   = 0x4,
    ROW_PROTECT_ALPHA = 0x8,
};

// Blends one byte toward another by a weight 0..255 (255 copies, 0 keeps).
inline u8 RowBlendByte(u32 old, u32 target, u32 w)
{
    return (u8)((old * (255 - w) + target * w + 255) >> 8);
}

// 4-byte RGB pixels to saturation, lightness, hue / 6 (0 for a grey); alpha kept.
void RowRgbToHls(u8 *row, i32 count);
// Writes RGB into the HLS row `dst`, taking the protected HLS components of
// each pixel from the RGB row `rgb` (4-byte pixels).
void RowMergeHls(u8 *dst, const u8 *rgb, i32 count, u32 channelMask);
// Composites src onto dst by src's alpha (through alphaTable when given).
void RowCopyUnderAlpha(const u8 *src, u8 *dst, i32 count, u32 maskAndFlags,
                       const u8 *alphaTable, int bpp);
// Composites src onto dst by a separate mask row (through maskTable when given).
void RowCopyUnderMask(const u8 *src, u8 *dst, const u8 *maskRow, i32 count,
                      u32 channelMask, const u8 *maskTable, int bpp);
// dst alpha = src alpha (255 - src alpha when invert is not 0).
void RowCopyAlpha(const u8 *src, u8 *dst, i32 count, int invert, int bpp);
// dst alpha multiplied by src alpha (or by its inverse).
void RowMultiplyAlpha(const u8 *src, u8 *dst, i32 count, int invert, int bpp);
// insert != 0: the pixel row dst takes each grey byte of src as its alpha;
// insert == 0: the grey row dst takes each pixel's alpha of src.
void RowAlphaGrayTransfer(u8 *dst, const u8 *src, i32 count, int insert, int bpp);
// Adds noise to each colour byte: amplitudes[0] for the last colour byte,
// amplitudes[n-2] for byte 0. The 16-bit generator starts from `seed`.
// src and dst may be the same row.
void RowAddNoise(const u8 *src, u8 *dst, i32 count, const i32 *amplitudes,
                 u16 seed, int bpp);
