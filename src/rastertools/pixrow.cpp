// pixrow.cpp - the pixel-row primitives.
#include "rastertools/pixrow.h"
#include "rastertools/colorrec.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static int RowBpp(int bpp) { return bpp <= 0 ? 4 : bpp; }

// The two rows of count 4-byte pixels share no byte (the fast loops read
// one and write the other; the same row goes the plain way).
static bool Apart(const u8 *a, const u8 *b, i32 count)
{
    const size_t n = count > 0 ? (size_t)count * 4 : 0;
    return a + n <= b || b + n <= a;
}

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
        RgbToHlsInline(row[2], row[1], row[0], &h, &l, &s);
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
            RgbToHlsInline(rgb[2], rgb[1], rgb[0], &rh, &rl, &rs);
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

// {==== compositing under alpha or a mask
// Blending by weight 0 gives the old byte and by 255 the new one exactly,
// so 4-byte rows need no test per pixel: a protected channel blends by 0,
// a skipped pixel (weight 0) comes out as it was. The alpha rule is chosen
// once per row (a template argument), and the loops vectorise.

enum UnderAlphaRule { UNDER_SCREEN, UNDER_CONSTANT, UNDER_ERASE, UNDER_KEEP };

// RowBlendByte in 16-bit arithmetic (every term fits: old * (255 - w) +
// new * w + 255 <= 65280), so the vectorised loops work on eight lanes a
// register instead of four.
static inline u8 Blend16(u16 old, u16 target, u16 w)
{
    return (u8)((u16)((u16)(old * (u16)(255 - w)) + (u16)(target * w) + 255) >> 8);
}

template <int Rule, bool Table>
static void UnderAlpha4(const u8 *__restrict src, u8 *__restrict dst, i32 count, const u32 keep[3], u32 constant,
                        const u8 *alphaTable)
{
    const u32 k0 = keep[0], k1 = keep[1], k2 = keep[2];   // 0 writes the channel, 255 protects it
    for (i32 p = 0; p < count; p++, src += 4, dst += 4) {
        const u32 a = Table ? alphaTable[src[3]] : src[3];
        const u32 t = dst[3];
        dst[0] = Blend16(dst[0], src[0], (u16)(a & ~k0));
        dst[1] = Blend16(dst[1], src[1], (u16)(a & ~k1));
        dst[2] = Blend16(dst[2], src[2], (u16)(a & ~k2));
        u32 out;
        if (Rule == UNDER_CONSTANT) {
            out = Blend16((u16)t, (u16)constant, (u16)a);
        } else if (Rule == UNDER_ERASE) {
            out = (u16)((u16)(t * (u16)(255 - a)) + 255) >> 8;
        } else if (Rule == UNDER_SCREEN) {
            // 0 becomes a; 255 stays 255 (the formula gives it); a skipped
            // pixel keeps its alpha.
            const u32 screened = 255 - ((u16)((u16)((255 - t) * (255 - a)) + 128) >> 8);
            out = a == 0 ? t : t == 0 ? a : screened;
        } else {
            out = t;
        }
        dst[3] = (u8)out;
    }
}

#if defined(__SSE2__)
// The same four pixels at a time in 16-bit lanes (the C loop above does the
// last few and the rows with an alpha table): colour lanes blend by their
// weight, the alpha lane by the row's rule, and the alpha lanes of the
// result replace those of the blend. Returns the pixels done.
static inline __m128i Select16(__m128i m, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

template <int Rule>
static inline __m128i UnderAlphaHalf(__m128i s16, __m128i d16, __m128i wmask, __m128i cst)
{
    const __m128i c255 = _mm_set1_epi16(255), alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m128i w = _mm_and_si128(a, wmask);
    const __m128i blend = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, w)), _mm_mullo_epi16(s16, w)), c255), 8);
    const __m128i t = d16;
    __m128i out;
    if (Rule == UNDER_CONSTANT) {
        out = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_sub_epi16(c255, a)), _mm_mullo_epi16(cst, a)), c255), 8);
    } else if (Rule == UNDER_ERASE) {
        out = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_sub_epi16(c255, a)), c255), 8);
    } else if (Rule == UNDER_SCREEN) {
        const __m128i screened = _mm_sub_epi16(
            c255, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(c255, t), _mm_sub_epi16(c255, a)),
                                               _mm_set1_epi16(128)), 8));
        const __m128i zero = _mm_setzero_si128();
        out = Select16(_mm_cmpeq_epi16(t, zero), a, screened);
        out = Select16(_mm_cmpeq_epi16(a, zero), t, out);
    } else {
        out = t;
    }
    return Select16(alphaLanes, out, blend);
}

template <int Rule>
static i32 UnderAlpha4Wide(const u8 *src, u8 *dst, i32 count, const u32 keep[3], u32 constant)
{
    const __m128i wmask = _mm_setr_epi16(keep[0] ? 0 : -1, keep[1] ? 0 : -1, keep[2] ? 0 : -1, 0,
                                         keep[0] ? 0 : -1, keep[1] ? 0 : -1, keep[2] ? 0 : -1, 0);
    const __m128i cst = _mm_set1_epi16((short)constant), zero = _mm_setzero_si128();
    i32 p = 0;
    for (; p + 4 <= count; p += 4) {
        const __m128i s = _mm_loadu_si128((const __m128i *)(src + 4 * p));
        const __m128i d = _mm_loadu_si128((const __m128i *)(dst + 4 * p));
        const __m128i lo = UnderAlphaHalf<Rule>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wmask, cst);
        const __m128i hi = UnderAlphaHalf<Rule>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), wmask, cst);
        _mm_storeu_si128((__m128i *)(dst + 4 * p), _mm_packus_epi16(lo, hi));
    }
    return p;
}
#endif

template <int Rule, bool Table>
static void UnderAlpha4Pick(const u8 *src, u8 *dst, i32 count, const u32 keep[3], u32 constant, const u8 *alphaTable)
{
    i32 done = 0;
#if defined(__SSE2__)
    if (!Table)
        done = UnderAlpha4Wide<Rule>(src, dst, count, keep, constant);
#endif
    UnderAlpha4<Rule, Table>(src + 4 * (size_t)done, dst + 4 * (size_t)done, count - done, keep, constant, alphaTable);
}

template <bool Table>
static void UnderAlpha4Rule(const u8 *src, u8 *dst, i32 count, u32 maskAndFlags, const u8 *alphaTable)
{
    const u32 keep[3] = { (maskAndFlags & ChannelBit(0, 4)) ? 255u : 0u, (maskAndFlags & ChannelBit(1, 4)) ? 255u : 0u,
                          (maskAndFlags & ChannelBit(2, 4)) ? 255u : 0u };
    const u32 constant = (maskAndFlags >> ROW_ALPHA_CONST_SHIFT) & 0xFF;
    if (maskAndFlags & ChannelBit(3, 4))
        UnderAlpha4Pick<UNDER_KEEP, Table>(src, dst, count, keep, constant, alphaTable);
    else if (maskAndFlags & ROW_ALPHA_TO_CONSTANT)
        UnderAlpha4Pick<UNDER_CONSTANT, Table>(src, dst, count, keep, constant, alphaTable);
    else if (maskAndFlags & ROW_ALPHA_ERASE)
        UnderAlpha4Pick<UNDER_ERASE, Table>(src, dst, count, keep, constant, alphaTable);
    else
        UnderAlpha4Pick<UNDER_SCREEN, Table>(src, dst, count, keep, constant, alphaTable);
}

void RowCopyUnderAlpha(const u8 *src, u8 *dst, i32 count, u32 maskAndFlags,
                       const u8 *alphaTable, int bpp)
{
    int n = RowBpp(bpp);
    if (n == 4 && Apart(src, dst, count)) {
        if (alphaTable)
            UnderAlpha4Rule<true>(src, dst, count, maskAndFlags, alphaTable);
        else
            UnderAlpha4Rule<false>(src, dst, count, maskAndFlags, alphaTable);
        return;
    }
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

template <bool Table>
static void UnderMask4(const u8 *__restrict src, u8 *__restrict dst, const u8 *__restrict maskRow, i32 count,
                       const u32 keep[4], const u8 *maskTable)
{
    const u32 k0 = keep[0], k1 = keep[1], k2 = keep[2], k3 = keep[3];
    for (i32 p = 0; p < count; p++, src += 4, dst += 4) {
        const u32 m = Table ? maskTable[maskRow[p]] : maskRow[p];
        dst[0] = Blend16(dst[0], src[0], (u16)(m & ~k0));
        dst[1] = Blend16(dst[1], src[1], (u16)(m & ~k1));
        dst[2] = Blend16(dst[2], src[2], (u16)(m & ~k2));
        dst[3] = Blend16(dst[3], src[3], (u16)(m & ~k3));
    }
}

void RowCopyUnderMask(const u8 *src, u8 *dst, const u8 *maskRow, i32 count,
                      u32 channelMask, const u8 *maskTable, int bpp)
{
    int n = RowBpp(bpp);
    if (n == 4 && Apart(src, dst, count)) {
        u32 keep[4];
        for (int i = 0; i < 4; i++)
            keep[i] = (channelMask & ChannelBit(i, 4)) ? 255u : 0u;
        if (maskTable)
            UnderMask4<true>(src, dst, maskRow, count, keep, maskTable);
        else
            UnderMask4<false>(src, dst, maskRow, count, keep, maskTable);
        return;
    }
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

// }==== compositing under alpha or a mask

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

// The noise generator's offset, register mod 2A (A the amplitude), by a
// multiply: the register is below 2^16, so for a divisor below 2^16 the
// quotient (r * (floor(2^32 / d) + 1)) >> 32 is exact; a larger divisor
// leaves the register as it is.
struct NoiseChannel {
    i64 nc_amp;       // 0: the byte is copied and the generator does not step
    u64 nc_div;       // |2A|
    u64 nc_magic;     // floor(2^32 / |2A|) + 1, below 2^16 only
    u32 nc_step;      // steps of the generator from the pixel's start to this byte
};

static inline u32 NoiseMod(u32 reg, const NoiseChannel &c)
{
    if (c.nc_div > 0xFFFF)
        return reg;
    const u64 q = ((u64)reg * c.nc_magic) >> 32;
    return reg - (u32)(q * c.nc_div);
}

enum { NOISE_TAPS = 0xB400, NOISE_MAX_STEPS = 8 };

// The generator k steps on from r (k <= 10): each step shifts right by one
// and taps the register when the bit shifted out is 1. The taps (bits 10
// and up) stay clear of bit 0 for ten steps, so the bits shifted out are
// r's own low k bits and their taps add up to a table entry; the k
// registers of a pixel all come from the one before it, not each from the
// last, which keeps the chain from pixel to pixel short.
static void NoiseStepTable(u16 *table, u32 k)
{
    for (u32 low = 0; low < (1u << k); low++) {
        u32 x = 0;
        for (u32 j = 0; j < k; j++)
            if (low >> j & 1)
                x ^= (u32)NOISE_TAPS >> (k - 1 - j);
        table[low] = (u16)x;
    }
}

// The fast loop: C colour bytes a pixel when C is not 0 (unrolled, the
// channel records in registers), else `colours`.
template <int C>
static void NoiseRows(const u8 *src, u8 *dst, i32 count, int colours, const NoiseChannel *ch, u16 *const *table,
                      u32 reg)
{
    const int cn = C ? C : colours, n = cn + 1;
    for (i32 p = 0; p < count; p++, src += n, dst += n) {
        const u32 r0 = reg;
        for (int i = 0; i < cn; i++) {
            const NoiseChannel &c = ch[i];
            if (c.nc_amp == 0) {
                dst[i] = src[i];
                continue;
            }
            const u32 k = c.nc_step;
            const u32 r = (r0 >> k) ^ table[k][r0 & ((1u << k) - 1)];
            i64 v = (i64)src[i] + (i64)NoiseMod(r, c) - c.nc_amp;
            dst[i] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
            reg = r;
        }
        dst[n - 1] = src[n - 1];
    }
}

void RowAddNoise(const u8 *src, u8 *dst, i32 count, const i32 *amplitudes,
                 u16 seed, int bpp)
{
    int n = RowBpp(bpp);
    NoiseChannel ch[NOISE_MAX_STEPS];
    u32 steps = 0;
    bool fast = n - 1 <= NOISE_MAX_STEPS;
    for (int i = 0; fast && i < n - 1; i++) {
        i64 amp = amplitudes[n - 2 - i];
        u64 d = (u64)(amp < 0 ? -2 * amp : 2 * amp);
        if (amp)
            steps++;
        ch[i] = NoiseChannel{ amp, d, d && d <= 0xFFFF ? ((u64)1 << 32) / d + 1 : 0, steps };
    }
    u32 reg = seed;
    if (fast) {
        // Tables for 1 .. steps steps, 2^k entries each.
        u16 tables[(1 << (NOISE_MAX_STEPS + 1))];
        u16 *table[NOISE_MAX_STEPS + 1];
        u32 used = 0;
        for (u32 k = 1; k <= steps; k++) {
            table[k] = tables + used;
            NoiseStepTable(table[k], k);
            used += 1u << k;
        }
        if (n == 4)
            NoiseRows<3>(src, dst, count, 3, ch, table, reg);
        else
            NoiseRows<0>(src, dst, count, n - 1, ch, table, reg);
        return;
    }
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
                reg ^= NOISE_TAPS;
            // 64-bit so that twice a 32-bit amplitude cannot overflow.
            i64 v = (i64)src[i] + (i64)reg % (2 * amp) - amp;
            dst[i] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        dst[n - 1] = src[n - 1];
    }
}
