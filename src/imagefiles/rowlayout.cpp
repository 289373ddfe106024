// rowlayout.cpp - depth conversion, colour-map expansion and mirroring of
// pixel rows, all in place.
//
// Conversions that widen the pixels run from the last pixel to the first,
// so that no source byte is overwritten before it is read; those that
// narrow them run from the first. Depth conversion goes in blocks of
// pixels copied aside, so that each pair's loop reads one buffer and
// writes another and the compiler can vectorise it.
#include "imagefiles/rowlayout.h"
#include <cstring>

size_t RowLayoutBytes(i32 count, int layout)
{
    if (count <= 0)
        return 0;
    if (layout == ROW_LAYOUT_BITS)
        return ((size_t)count + 7) / 8;
    return (size_t)count * (size_t)layout;
}

static inline u32 Rd16(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8); }
static inline void Wr16(u8 *p, u32 w) { p[0] = (u8)w; p[1] = (u8)(w >> 8); }
static inline void Wr32(u8 *p, u32 v) { memcpy(p, &v, 4); }
static inline u32 Rd32(const u8 *p) { u32 v; memcpy(&v, p, 4); return v; }
static inline u32 Widen5(u32 c) { return c * 8 + c / 4; }

// {==== row converters
// Each converts n pixels from s to a separate d; plain loops over one pair
// of layouts that the compiler vectorises, with no call or switch per pixel.
typedef void (*RowConvertFn)(const u8 *__restrict s, u8 *__restrict d, size_t n);

static void Grey15(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 g5 = s[i] >> 3;
        Wr16(d + 2 * i, g5 + g5 * 32 + g5 * 1024);
    }
}
static void Grey24(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = s[i];
}
static void Grey32(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        Wr32(d + 4 * i, s[i] * 0x010101u | 0xFF000000u);
}
static void W15Grey(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 w = Rd16(s + 2 * i);
        u32 a = ((w & 31) + ((w >> 5) & 31) + ((w >> 10) & 31) + 2) / 3;
        d[i] = (u8)Widen5(a);
    }
}
static void W15To24(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 w = Rd16(s + 2 * i);
        d[3 * i] = (u8)Widen5(w & 31);
        d[3 * i + 1] = (u8)Widen5((w >> 5) & 31);
        d[3 * i + 2] = (u8)Widen5((w >> 10) & 31);
    }
}
static void W15To32(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 w = Rd16(s + 2 * i);
        Wr32(d + 4 * i, Widen5(w & 31) | Widen5((w >> 5) & 31) << 8 | Widen5((w >> 10) & 31) << 16
                            | ((w & ROW_15BIT_OPAQUE) ? 0xFF000000u : 0u));
    }
}
// 3-byte pixels are loaded 4 bytes at a time (the caller leaves a byte of
// room after the last pixel); the fourth byte is masked away.
static void Rgb24Grey(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 v = Rd32(s + 3 * i);
        d[i] = (u8)(((v & 255) + ((v >> 8) & 255) + ((v >> 16) & 255) + 2) / 3);
    }
}
static void Rgb32Grey(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        d[i] = (u8)(((u32)s[4 * i] + s[4 * i + 1] + s[4 * i + 2] + 2) / 3);
}
static inline u32 Pack15Word(u32 v) { return ((v >> 3) & 31) | ((v >> 6) & (31 << 5)) | ((v >> 9) & (31 << 10)); }
static void Rgb24To15(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        Wr16(d + 2 * i, Pack15Word(Rd32(s + 3 * i)));
}
static void Rgb24To32(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        Wr32(d + 4 * i, Rd32(s + 3 * i) | 0xFF000000u);
}
static void Rgb32To15(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 v = Rd32(s + 4 * i);
        Wr16(d + 2 * i, Pack15Word(v) | ((v >> 24) ? ROW_15BIT_OPAQUE : 0));
    }
}
static void Rgb32To24(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        d[3 * i] = s[4 * i];
        d[3 * i + 1] = s[4 * i + 1];
        d[3 * i + 2] = s[4 * i + 2];
    }
}
static void W32To40(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        Wr32(d + 5 * i, Rd32(s + 4 * i));
        d[5 * i + 4] = 0;
    }
}
static void W40To32(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        Wr32(d + 4 * i, Rd32(s + 5 * i));
}

// From 1-bit pixels: bit 7 - (i mod 8) of byte i / 8, set bits white.
// Whole bytes give 8 pixels each (an unrolled inner loop); the pixels of a
// last, partial byte follow one by one.
static inline u32 BitAt(const u8 *s, size_t i) { return (s[i / 8] >> (7 - i % 8)) & 1; }
#define PV_BIT_ROWS(name, bpp, put)                                        \
    static void name(const u8 *__restrict s, u8 *__restrict d, size_t n)  \
    {                                                                      \
        size_t i = 0;                                                      \
        for (; i + 8 <= n; i += 8) {                                       \
            const u32 byte = s[i / 8];                                     \
            for (u32 k = 0; k < 8; k++) {                                  \
                const u32 set = (byte >> (7 - k)) & 1;                     \
                u8 *o = d + (i + k) * (bpp);                               \
                put;                                                       \
            }                                                              \
        }                                                                  \
        for (; i < n; i++) {                                               \
            const u32 set = BitAt(s, i);                                   \
            u8 *o = d + i * (bpp);                                         \
            put;                                                           \
        }                                                                  \
    }
PV_BIT_ROWS(BitGrey, 1, o[0] = (u8)(0u - set))
PV_BIT_ROWS(Bit24, 3, o[0] = o[1] = o[2] = (u8)(0u - set))
PV_BIT_ROWS(Bit32, 4, Wr32(o, set * 0x00FFFFFFu | 0xFF000000u))
#undef PV_BIT_ROWS

// 1-bit to 15-bit: four pixels (8 bytes) from each half of a source byte.
struct BitWords {
    u8 bw_bytes[16][8];    // the words of the four pixels of each nibble
    BitWords()
    {
        for (u32 nib = 0; nib < 16; nib++)
            for (u32 k = 0; k < 4; k++)
                Wr16(bw_bytes[nib] + 2 * k, ((nib >> (3 - k)) & 1) * 0x7FFFu);
    }
};

static void Bit15(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    static const BitWords words;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const u32 byte = s[i / 8];
        memcpy(d + 2 * i, words.bw_bytes[byte >> 4], 8);
        memcpy(d + 2 * i + 8, words.bw_bytes[byte & 15], 8);
    }
    for (; i < n; i++)
        Wr16(d + 2 * i, BitAt(s, i) * 0x7FFFu);
}

// {==== the same with AVX2
// Loops over 3-byte pixels vectorise only with byte shuffles, which SSE2
// lacks: where the processor has AVX2 these twins (the same arithmetic,
// byte by byte) take their place, chosen once per call.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PV_HAVE_AVX2_TWINS 1
#define PV_AVX2 __attribute__((target("avx2")))
PV_AVX2 static void Rgb24GreyAvx2(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        d[i] = (u8)(((u32)s[3 * i] + s[3 * i + 1] + s[3 * i + 2] + 2) / 3);
}
PV_AVX2 static void Rgb24To15Avx2(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 w = (u32)(s[3 * i] / 8) + (u32)(s[3 * i + 1] / 8) * 32 + (u32)(s[3 * i + 2] / 8) * 1024;
        d[2 * i] = (u8)w;
        d[2 * i + 1] = (u8)(w >> 8);
    }
}
PV_AVX2 static void Rgb32To24Avx2(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        d[3 * i] = s[4 * i];
        d[3 * i + 1] = s[4 * i + 1];
        d[3 * i + 2] = s[4 * i + 2];
    }
}
PV_AVX2 static void Grey24Avx2(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++)
        d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = s[i];
}
PV_AVX2 static void W15To24Avx2(const u8 *__restrict s, u8 *__restrict d, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        u32 w = (u32)s[2 * i] | ((u32)s[2 * i + 1] << 8);
        d[3 * i] = (u8)Widen5(w & 31);
        d[3 * i + 1] = (u8)Widen5((w >> 5) & 31);
        d[3 * i + 2] = (u8)Widen5((w >> 10) & 31);
    }
}
#undef PV_AVX2
#endif

static RowConvertFn Avx2Twin(RowConvertFn fn)
{
#if PV_HAVE_AVX2_TWINS
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (!have)
        return fn;
    static const struct { RowConvertFn plain, twin; } twins[] = {
        { Rgb24Grey, Rgb24GreyAvx2 }, { Rgb24To15, Rgb24To15Avx2 }, { Rgb32To24, Rgb32To24Avx2 },
        { Grey24, Grey24Avx2 },       { W15To24, W15To24Avx2 },
    };
    for (const auto &t : twins)
        if (t.plain == fn)
            return t.twin;
#endif
    return fn;
}

// }==== the same with AVX2

// The converter of a supported pair of layouts, or null.
static RowConvertFn PickConverter(int from, int to)
{
    static const struct { int from, to; RowConvertFn fn; } pairs[] = {
        { 0, 1, BitGrey },   { 0, 2, Bit15 },     { 0, 3, Bit24 },     { 0, 4, Bit32 },
        { 1, 2, Grey15 },    { 1, 3, Grey24 },    { 1, 4, Grey32 },
        { 2, 1, W15Grey },   { 2, 3, W15To24 },   { 2, 4, W15To32 },
        { 3, 1, Rgb24Grey }, { 3, 2, Rgb24To15 }, { 3, 4, Rgb24To32 },
        { 4, 1, Rgb32Grey }, { 4, 2, Rgb32To15 }, { 4, 3, Rgb32To24 },
        { 4, 5, W32To40 },   { 5, 4, W40To32 },
    };
    for (const auto &p : pairs)
        if (p.from == from && p.to == to)
            return Avx2Twin(p.fn);
    return nullptr;
}

// }==== row converters

// Pixels per block: a multiple of 8, so that 1-bit blocks start on a byte.
enum { ROW_BLOCK = 512 };

size_t ConvertRowDepth(u8 *row, i32 count, int fromLayout, int toLayout)
{
    size_t result = RowLayoutBytes(count, toLayout);
    if (count <= 0 || fromLayout == toLayout)
        return result;
    RowConvertFn fn = PickConverter(fromLayout, toLayout);
    if (!fn)
        return result;
    // The row goes through in blocks: each block's source bytes are copied
    // aside first, then converted into place, so the converters never read
    // what they write. Widening runs from the last block to the first,
    // narrowing from the first to the last: either way a block's result
    // covers only source bytes already read (its own, or those of blocks
    // done before).
    u8 aside[ROW_BLOCK * 5 + 4];     // and room for a 4-byte load of the last 3-byte pixel
    const size_t n = (size_t)count;
    const size_t t = (size_t)toLayout;
    const size_t blocks = (n + ROW_BLOCK - 1) / ROW_BLOCK;
    const bool widen = fromLayout == ROW_LAYOUT_BITS || t > (size_t)fromLayout;
    for (size_t k = 0; k < blocks; k++) {
        const size_t b = widen ? blocks - 1 - k : k;
        const size_t first = b * ROW_BLOCK, m = n - first < (size_t)ROW_BLOCK ? n - first : (size_t)ROW_BLOCK;
        const size_t at = fromLayout == ROW_LAYOUT_BITS ? first / 8 : first * (size_t)fromLayout;
        const size_t bytes = RowLayoutBytes((i32)m, fromLayout);
        memcpy(aside, row + at, bytes);
        aside[bytes] = 0;
        fn(aside, row + first * t, m);
    }
    return result;
}

void ExpandIndexedRow(u8 *row, const u8 *map, i32 count, int bpp)
{
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    for (i32 k = count; k-- > 0;) {
        u8 index = row[k];
        memcpy(row + (size_t)k * bpp, map + (size_t)index * bpp, (size_t)bpp);
    }
}

void MirrorRow(const u8 *src, u8 *dst, i32 count, int itemSize)
{
    if (count <= 0 || itemSize <= 0)
        return;
    size_t n = (size_t)count, sz = (size_t)itemSize;
    if (src == dst) {
        // Items are exchanged byte by byte, so any item size is safe.
        for (size_t i = 0; i < n / 2; i++) {
            u8 *a = dst + i * sz, *b = dst + (n - 1 - i) * sz;
            for (size_t j = 0; j < sz; j++) {
                u8 tmp = a[j];
                a[j] = b[j];
                b[j] = tmp;
            }
        }
        return;
    }
    for (size_t i = 0; i < n; i++)
        memcpy(dst + (n - 1 - i) * sz, src + i * sz, sz);
}
