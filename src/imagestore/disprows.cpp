// disprows.cpp - row conversions, cube dither and overlays of the display.
#include "imagestore/disprows.h"
#include "imagefiles/dither216.h"
#include "rastertools/calib.h"
#include <cstring>

// {==== device depths ========================================================

static inline u8 Widen5(u32 v) { return (u8)((v << 3) | (v >> 2)); }

// Keeps the top five bits of each channel: blue in bits 0-4, green in 5-9, red in 10-14, and `top`
// in bit 15. The word is stored low byte first whatever the host's byte order. Blue 255, green 0,
// red 255 gives 0x7C1F, so bytes 1F 7C.
static inline void Put555(u8 *d, u32 b, u32 g, u32 r, bool top)
{
    u32 v = (b >> 3) | ((g & 0xF8) << 2) | ((r & 0xF8) << 7) | (top ? 0x8000u : 0u);
    d[0] = (u8)v;
    d[1] = (u8)(v >> 8);
}

i32 ConvertRowToDevice(const u8 *s, u8 *d, i32 width, i32 sb, i32 db)
{
    if (width <= 0)
        return 0;
    for (i32 i = 0; i < width; ++i) {
        u8 *o = d + (size_t)i * db;
        switch (sb) {
        case 0: {
            // Bits run from the most significant down: pixel 10 is bit 5 of s[1].
            bool on = (s[i >> 3] >> (7 - (i & 7))) & 1;
            u8 v = on ? 255 : 0;
            if (db == 1) o[0] = v;
            else if (db == 2) Put555(o, v, v, v, false);
            else if (db == 3) o[0] = o[1] = o[2] = v;
            else if (db == 4) o[0] = o[1] = o[2] = v, o[3] = 0;
            break;
        }
        case 1: {
            u8 v = s[i];
            if (db == 1) o[0] = v;
            else if (db == 2) { u32 f = v >> 3; u32 w = f | f << 5 | f << 10; o[0] = (u8)w; o[1] = (u8)(w >> 8); }
            else if (db == 3) o[0] = o[1] = o[2] = v;
            else if (db == 4) o[0] = o[1] = o[2] = v, o[3] = 0;
            break;
        }
        case 2: {
            u32 w = (u32)s[2 * i] | (u32)s[2 * i + 1] << 8;
            u32 b = w & 31, g = (w >> 5) & 31, r = (w >> 10) & 31;
            // The sum is averaged while still in 5 bits, rounding up, and then widened. The
            // largest case, (93 + 2) / 3, is 31, so Widen5 stays within a byte.
            if (db == 1) o[0] = Widen5((r + g + b + 2) / 3);
            else if (db == 3) o[0] = Widen5(b), o[1] = Widen5(g), o[2] = Widen5(r);
            else if (db == 4) o[0] = Widen5(b), o[1] = Widen5(g), o[2] = Widen5(r), o[3] = (w & 0x8000) ? 255 : 0;
            break;
        }
        case 3: case 4: {
            const u8 *p = s + (size_t)i * sb;
            if (db == 1) o[0] = (u8)((p[0] + p[1] + p[2] + 2) / 3);
            else if (db == 2) Put555(o, p[0], p[1], p[2], sb == 4 && p[3] != 0);
            else if (db == 3) o[0] = p[0], o[1] = p[1], o[2] = p[2];
            else if (db == 4) o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = sb == 4 ? p[3] : 0;
            else if (db == 5 && sb == 4) o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3], o[4] = 0;
            break;
        }
        case 5:
            if (db == 4)
                std::memcpy(o, s + (size_t)i * 5, 4);
            break;
        }
    }
    // The count comes from the arguments alone, so a pair that wrote nothing returns the same
    // value as one that was converted.
    return width * db;
}

i32 DisplayBandHeight(i32 rows, i32 rowBatch, i32 width, i32 deviceBytes, bool deviceBands)
{
    i32 band = rows < rowBatch ? rows : rowBatch;
    if (band < 1)
        band = 1;
    // A 1024-pixel row at 4 bytes costs 4100 bytes, so a batch of 32 shrinks to 15 rows (61,500
    // bytes). The loop stops at one row even if that row alone is over the limit. The 64-bit
    // product keeps wide rows from overflowing.
    if (!deviceBands)
        while (band > 1 && (u64)band * ((u64)width * (u64)deviceBytes + 4) > 65520)
            --band;
    return band;
}

// }====

// {==== the colour cube ======================================================

void CubePaletteEntries(u8 e[256][4])
{
    for (int i = 0; i < 256; ++i) {
        int c = i < CUBE_COLORS ? i : i - CUBE_COLORS;
        // Red changes fastest, then green, then blue. Entry 47 has digits 5, 1, 1 and becomes red
        // 255, green 51, blue 51.
        e[i][0] = (u8)((c % 6) * CUBE_STEP);
        e[i][1] = (u8)(((c / 6) % 6) * CUBE_STEP);
        e[i][2] = (u8)(((c / 36) % 6) * CUBE_STEP);
        e[i][3] = 0;
    }
}

static const DitherTables &CubeTables(void)
{
    struct Holder {
        DitherTables t;
        Holder() { BuildDitherTables(&t); }
    };
    // Built on the first call and shared by later ones; the language makes this initialisation
    // happen once even if threads race to it.
    static const Holder holder;
    return holder.t;
}

void DitherRowToCube(const u8 *src, u8 *dst, i32 sb, i32 firstColumn, i32 width, i32 rows, i32 firstRow)
{
    if (width <= 0 || rows <= 0 || sb <= 0)
        return;
    const DitherTables &t = CubeTables();
    // Pixels pass through a fixed stack buffer in chunks, so any width works without allocation:
    // 600 pixels go as 256, 256 and 88.
    enum { CHUNK = 256 };
    u8 work[CHUNK * 4];
    i32 pad = CubeRowPadding(width);
    for (i32 r = 0; r < rows; ++r) {
        const u8 *s = src + (size_t)r * width * sb;
        for (i32 done = 0; done < width; done += CHUNK) {
            i32 n = width - done < CHUNK ? width - done : CHUNK;
            for (i32 i = 0; i < n; ++i) {
                const u8 *p = s + (size_t)(done + i) * sb;
                u8 *w = work + i * 4;
                if (sb >= 3)
                    w[0] = p[0], w[1] = p[1], w[2] = p[2];
                else
                    w[0] = w[1] = w[2] = p[0];
                w[3] = 0;
            }
            const u8 *mapped = CalibrateBuffer(work, n, 4, 0);
            // Calibration may hand back a buffer other than `work`. The result is copied back
            // because the dithering runs in place on `work`.
            if (mapped != work)
                std::memcpy(work, mapped, (size_t)n * 4);
            // Adding `done` to the column keeps the matrix phase continuous across chunks; without
            // it the pattern would restart at each one. Afterwards the n indexes are at the front
            // of `work`.
            DitherRowOrdered(&t, work, n, firstColumn + done, firstRow + r);
            std::memcpy(dst, work, (size_t)n);
            dst += n;
        }
        dst += pad;   // the padding bytes are left as they are
    }
}

// }====

// {==== overlays =============================================================

ColorRec MaskColor = { 255, 0, 255 };
i32 MaskOpacity = 192;
ColorRec FillColor = { 255, 255, 255 };
i32 FillOpacity = 128;

void MaskOverlayRow(u8 *row, i32 count)
{
    // Ordered like the pixel bytes, so one index serves both.
    const u8 mc[3] = { MaskColor.cr_blue, MaskColor.cr_green, MaskColor.cr_red };
    for (i32 i = 0; i < count; ++i, row += 4) {
        // Adding 255 before the shift keeps full coverage exact (255 at opacity 192 gives 192) and
        // makes any nonzero product at least 1. Zero coverage gives 0 and the pixel is skipped.
        u32 a = ((u32)row[3] * MaskOpacity + 255) >> 8;
        if (!a)
            continue;
        for (int c = 0; c < 3; ++c)
            row[c] = (u8)((mc[c] * a + row[c] * (255 - a) + 255) >> 8);
    }
}

void SelectionOverlayRow(u8 *row, i32 count)
{
    const u8 fc[3] = { FillColor.cr_blue, FillColor.cr_green, FillColor.cr_red };
    // The weight is the same for every pixel; the fourth byte only decides whether to blend. It
    // must lie in 0..255, or the unsigned 255 - a below wraps.
    u32 a = FillOpacity;
    for (i32 i = 0; i < count; ++i, row += 4) {
        if (!row[3])
            continue;
        for (int c = 0; c < 3; ++c)
            row[c] = (u8)((fc[c] * a + row[c] * (255 - a) + 255) >> 8);
    }
}

// }====

// {==== rectangles ===========================================================

bool RectIsEmptyAll(const PvRect *r)
{
    // Only four zeros count as empty. A rectangle without area elsewhere, such as 5, 5, 5, 5, does
    // not.
    return !r || (r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0);
}

int RectUnionNonEmpty(PvRect *out, const PvRect *a, const PvRect *b)
{
    bool ea = RectIsEmptyAll(a), eb = RectIsEmptyAll(b);
    if (ea && eb) {
        *out = {};
        return 0;
    }
    if (ea) { *out = *b; return 1; }
    if (eb) { *out = *a; return 1; }
    // Built in a local so that `out` may be the same rectangle as `a` or `b`.
    PvRect u;
    u.left = a->left < b->left ? a->left : b->left;
    u.top = a->top < b->top ? a->top : b->top;
    u.right = a->right > b->right ? a->right : b->right;
    u.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    *out = u;
    return 1;
}

// }====

// Display cache policy and memory limit (queue display preferences).
i32 DisplayCachePolicy = CACHE_POLICY_ALL;
i32 DisplayCacheLimit;
