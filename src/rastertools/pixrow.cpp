// pixrow.cpp - the pixel-row primitives.
#include "rastertools/pixrow.h"
#include "rastertools/colorrec.h"

static int RowBpp(int bpp) { return bpp <= 0 ? 4 : bpp; }

// Protection bit of byte i of an n-byte pixel (alpha is the last byte).
static u32 ChannelBit(int i, int n)
{
    int shift = (i == n - 1) ? n - 1 : n - 2 - i;
    return shift < 32 ? (u32)1 << shift : 0;
}

void RowRgbToHls(u8 *row, i32 count)
{
    for (i32 i = 0; i < count; i++, row += 4) {
        int h, l, s;
        RgbToHls(row[2], row[1], row[0], &h, &l, &s);
        row[0] = (u8)s;
        row[1] = (u8)l;
        // The row scale truncates (the colour record's hue byte rounds).
        row[2] = (u8)(h == COLOR_HUE_GREY ? 0 : h / 6);
    }
}

void RowMergeHls(u8 *dst, const u8 *rgb, i32 count, u32 channelMask)
{
    for (i32 i = 0; i < count; i++, dst += 4, rgb += 4) {
        int rh = 0, rl = 0, rs = 0;
        if (channelMask != 0)
            RgbToHls(rgb[2], rgb[1], rgb[0], &rh, &rl, &rs);
        int sat = (channelMask & ROW_PROTECT_SAT) ? rs : dst[0];
        int light = (channelMask & ROW_PROTECT_LIGHT) ? rl : dst[1];
        // A grey has no hue (RowRgbToHls writes saturation 0, hue 0; RgbToHls
        // gives COLOR_HUE_GREY, which HlsToRgb would read as a step below a
        // full circle, a red). Whichever side has no hue takes the other's,
        // so a grey source leaves the pixel's hue.
        const bool sourceGrey = dst[0] == 0 && dst[2] == 0;
        int h6 = dst[2] * 6;
        int sourceHue = h6 + h6 / 256;     // 255 gives 1535
        int hue;
        if ((channelMask & ROW_PROTECT_HUE) && rh != COLOR_HUE_GREY)
            hue = rh;
        else if (!sourceGrey)
            hue = sourceHue;
        else if (rh != COLOR_HUE_GREY)
            hue = rh;
        else {
            hue = 0;      // neither has a hue: grey
            sat = 0;
        }
        int r, g, b;
        HlsToRgb(&r, &g, &b, hue, light, sat);
        dst[0] = (u8)b;
        dst[1] = (u8)g;
        dst[2] = (u8)r;
    }
}

void RowCopyUnderAlpha(const u8 *src, u8 *dst, i32 count, u32 maskAndFlags,
                       const u8 *alphaTable, int bpp)
{
    int n = RowBpp(bpp);
    u32 alphaBit = ChannelBit(n - 1, n);
    u32 constant = (maskAndFlags >> ROW_ALPHA_CONST_SHIFT) & 0xFF;
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        u32 a = src[n - 1];
        if (alphaTable)
            a = alphaTable[a];
        if (a == 0)
            continue;
        for (int i = 0; i < n - 1; i++) {
            if (maskAndFlags & ChannelBit(i, n))
                continue;
            dst[i] = (a == 255) ? src[i] : RowBlendByte(dst[i], src[i], a);
        }
        if (maskAndFlags & alphaBit)
            continue;
        u32 t = dst[n - 1];
        if (maskAndFlags & ROW_ALPHA_TO_CONSTANT) {
            dst[n - 1] = (a == 255) ? (u8)constant : RowBlendByte(t, constant, a);
        } else if (maskAndFlags & ROW_ALPHA_ERASE) {
            dst[n - 1] = (a == 255) ? 0 : (u8)((t * (255 - a) + 255) >> 8);
        } else if (t == 0) {
            dst[n - 1] = (u8)a;        // screen
        } else if (t != 255) {
            dst[n - 1] = (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8));
        }
    }
}

void RowCopyUnderMask(const u8 *src, u8 *dst, const u8 *maskRow, i32 count,
                      u32 channelMask, const u8 *maskTable, int bpp)
{
    int n = RowBpp(bpp);
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        u32 m = maskRow[p];
        if (maskTable)
            m = maskTable[m];
        if (m == 0)
            continue;
        for (int i = 0; i < n; i++) {
            if (channelMask & ChannelBit(i, n))
                continue;
            dst[i] = (m == 255) ? src[i] : RowBlendByte(dst[i], src[i], m);
        }
    }
}

void RowCopyAlpha(const u8 *src, u8 *dst, i32 count, int invert, int bpp)
{
    int n = RowBpp(bpp);
    for (i32 p = 0; p < count; p++)
        dst[p * n + n - 1] = (u8)(invert ? 255 - src[p * n + n - 1] : src[p * n + n - 1]);
}

void RowMultiplyAlpha(const u8 *src, u8 *dst, i32 count, int invert, int bpp)
{
    int n = RowBpp(bpp);
    for (i32 p = 0; p < count; p++) {
        u32 a = src[p * n + n - 1];
        if (invert)
            a = 255 - a;
        u8 *t = &dst[p * n + n - 1];
        if (a == 0)
            *t = 0;
        else if (a != 255)
            *t = (u8)((*t * a + 255) >> 8);
    }
}

void RowAlphaGrayTransfer(u8 *dst, const u8 *src, i32 count, int insert, int bpp)
{
    int n = RowBpp(bpp);
    for (i32 p = 0; p < count; p++) {
        if (insert)
            dst[p * n + n - 1] = src[p];
        else
            dst[p] = src[p * n + n - 1];
    }
}

void RowAddNoise(const u8 *src, u8 *dst, i32 count, const i32 *amplitudes,
                 u16 seed, int bpp)
{
    int n = RowBpp(bpp);
    u32 reg = seed;
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        for (int i = 0; i < n - 1; i++) {
            i64 amp = amplitudes[n - 2 - i];
            if (amp == 0) {
                dst[i] = src[i];
                continue;
            }
            u32 out = reg & 1;
            reg >>= 1;
            if (out)
                reg ^= 0xB400;
            // 64-bit so that twice a 32-bit amplitude cannot overflow.
            i64 v = (i64)src[i] + (i64)reg % (2 * amp) - amp;
            dst[i] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        dst[n - 1] = src[n - 1];
    }
}
