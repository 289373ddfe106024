// rowlayout.cpp - depth conversion, colour-map expansion and mirroring of
// pixel rows, all in place.
//
// Conversions that widen the pixels run from the last pixel to the first,
// so that no source byte is overwritten before it is read; those that
// narrow them run from the first. Each pixel is read whole before its
// result is written, since the two overlap at the start of the row.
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

static inline u16 Rd16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
static inline void Wr16(u8 *p, u32 w) { p[0] = (u8)w; p[1] = (u8)(w >> 8); }
static inline u8 Widen5(u32 c) { return (u8)(c * 8 + c / 4); }

typedef void (*PixelConvertFn)(const u8 *src, u8 *dst);

static void Grey15(const u8 *s, u8 *d)
{
    u32 g5 = s[0] >> 3;
    Wr16(d, g5 + g5 * 32 + g5 * 1024);
}
static void Grey24(const u8 *s, u8 *d) { u8 g = s[0]; d[0] = d[1] = d[2] = g; }
static void Grey32(const u8 *s, u8 *d) { u8 g = s[0]; d[0] = d[1] = d[2] = g; d[3] = 255; }
static void W15Grey(const u8 *s, u8 *d)
{
    u32 w = Rd16(s);
    u32 a = ((w & 31) + ((w >> 5) & 31) + ((w >> 10) & 31) + 2) / 3;
    d[0] = Widen5(a);
}
static void W15To24(const u8 *s, u8 *d)
{
    u32 w = Rd16(s);
    d[0] = Widen5(w & 31);
    d[1] = Widen5((w >> 5) & 31);
    d[2] = Widen5((w >> 10) & 31);
}
static void W15To32(const u8 *s, u8 *d)
{
    u32 w = Rd16(s);
    W15To24(s, d);
    d[3] = (w & ROW_15BIT_OPAQUE) ? 255 : 0;
}
static void RgbGrey(const u8 *s, u8 *d) { d[0] = (u8)((s[0] + s[1] + s[2] + 2) / 3); }
static u32 Pack15(const u8 *s) { return (u32)(s[0] / 8) + (u32)(s[1] / 8) * 32 + (u32)(s[2] / 8) * 1024; }
static void Rgb24To15(const u8 *s, u8 *d) { Wr16(d, Pack15(s)); }
static void Rgb24To32(const u8 *s, u8 *d) { u8 b = s[0], g = s[1], r = s[2]; d[0] = b; d[1] = g; d[2] = r; d[3] = 255; }
static void Rgb32To15(const u8 *s, u8 *d) { Wr16(d, Pack15(s) | (s[3] ? ROW_15BIT_OPAQUE : 0)); }
static void Rgb32To24(const u8 *s, u8 *d) { u8 b = s[0], g = s[1], r = s[2]; d[0] = b; d[1] = g; d[2] = r; }
static void W32To40(const u8 *s, u8 *d) { u8 t[4]; memcpy(t, s, 4); memcpy(d, t, 4); d[4] = 0; }
static void W40To32(const u8 *s, u8 *d) { u8 t[4]; memcpy(t, s, 4); memcpy(d, t, 4); }

// From a 1-bit pixel: the value of a set bit in each target layout.
static void BitTo(int toLayout, int set, u8 *d)
{
    u8 v = set ? 255 : 0;
    switch (toLayout) {
    case ROW_LAYOUT_GREY:  d[0] = v; break;
    case ROW_LAYOUT_15BIT: Wr16(d, set ? 0x7FFF : 0); break;
    case ROW_LAYOUT_24BIT: d[0] = d[1] = d[2] = v; break;
    case ROW_LAYOUT_32BIT: d[0] = d[1] = d[2] = v; d[3] = 255; break;
    default: break;
    }
}

// The per-pixel converter of a supported pair of byte layouts, or null.
static PixelConvertFn PickConverter(int from, int to)
{
    static const struct { int from, to; PixelConvertFn fn; } pairs[] = {
        { 1, 2, Grey15 },    { 1, 3, Grey24 },    { 1, 4, Grey32 },
        { 2, 1, W15Grey },   { 2, 3, W15To24 },   { 2, 4, W15To32 },
        { 3, 1, RgbGrey },   { 3, 2, Rgb24To15 }, { 3, 4, Rgb24To32 },
        { 4, 1, RgbGrey },   { 4, 2, Rgb32To15 }, { 4, 3, Rgb32To24 },
        { 4, 5, W32To40 },   { 5, 4, W40To32 },
    };
    for (const auto &p : pairs)
        if (p.from == from && p.to == to)
            return p.fn;
    return nullptr;
}

size_t ConvertRowDepth(u8 *row, i32 count, int fromLayout, int toLayout)
{
    size_t result = RowLayoutBytes(count, toLayout);
    if (count <= 0 || fromLayout == toLayout)
        return result;
    size_t n = (size_t)count;
    size_t t = (size_t)toLayout;
    if (fromLayout == ROW_LAYOUT_BITS) {
        if (toLayout < ROW_LAYOUT_GREY || toLayout > ROW_LAYOUT_32BIT)
            return result;
        // Widening: last pixel first. Byte i/8 is read before pixel i's
        // result (at i*t >= i/8) is written.
        for (size_t i = n; i-- > 0;) {
            int set = (row[i / 8] >> (7 - (i % 8))) & 1;
            BitTo(toLayout, set, row + i * t);
        }
        return result;
    }
    PixelConvertFn fn = PickConverter(fromLayout, toLayout);
    if (!fn)
        return result;
    size_t s = (size_t)fromLayout;
    if (t > s) {
        for (size_t i = n; i-- > 0;)
            fn(row + i * s, row + i * t);
    } else {
        for (size_t i = 0; i < n; i++)
            fn(row + i * s, row + i * t);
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
