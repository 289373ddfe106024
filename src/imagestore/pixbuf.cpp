// pixbuf.cpp - pixel-buffer drawing primitives.
#include "imagestore/pixbuf.h"
#include <cstdlib>
#include <cstring>

// Every routine here reaches memory through At, either directly or by way of PixPut and PixLine.
// At assumes packed rows and does not look at pb_rowBytes. It multiplies in size_t, so that on a
// 64-bit build the offset in a large buffer does not overflow a 32-bit integer.
static inline u8 *At(const PixBuf *b, i32 x, i32 y)
{
    return b->pb_base + ((size_t)y * (size_t)b->pb_width + (size_t)x) * (size_t)b->pb_bytesPerPixel;
}

void PixAddr(const PixBuf *b, i32 x, i32 y, u8 **out)
{
    *out = At(b, x, y);
}

void PixFillRect(const PixBuf *b, const void *value, i32 x0, i32 y0, i32 x1, i32 y1)
{
    // The corners may come in either order and both are included: columns 3 to 5 at 4 bytes per
    // pixel make a span of 12 bytes.
    if (x1 < x0) { i32 t = x0; x0 = x1; x1 = t; }
    if (y1 < y0) { i32 t = y0; y0 = y1; y1 = t; }
    size_t bpp = (size_t)b->pb_bytesPerPixel, span = (size_t)(x1 - x0 + 1) * bpp;
    u8 *first = At(b, x0, y0);
    for (i32 x = 0; x <= x1 - x0; ++x)
        std::memcpy(first + (size_t)x * bpp, value, bpp);
    // The first row was built pixel by pixel; the others are copies of it.
    for (i32 y = y0 + 1; y <= y1; ++y)
        std::memcpy(At(b, x0, y), first, span);
}

void PixPut(const PixBuf *b, const void *value, i32 x, i32 y, int op)
{
    u8 *p = At(b, x, y);
    const u8 *v = (const u8 *)value;
    for (i32 i = 0; i < b->pb_bytesPerPixel; ++i) {
        switch (op) {
        case PIX_AND: p[i] &= v[i]; break;
        case PIX_OR:  p[i] |= v[i]; break;
        case PIX_XOR: p[i] ^= v[i]; break;
        default:      p[i] = v[i]; break;
        }
    }
}

void PixGet(const PixBuf *b, void *out, i32 x, i32 y)
{
    std::memcpy(out, At(b, x, y), (size_t)b->pb_bytesPerPixel);
}

void PixLine(const PixBuf *b, const void *value, i32 x0, i32 y0, i32 x1, i32 y1, int op)
{
    if (x0 == x1) {
        if (y1 < y0) { i32 t = y0; y0 = y1; y1 = t; }
        for (i32 y = y0; y <= y1; ++y)
            PixPut(b, value, x0, y, op);
        return;
    }
    if (y0 == y1) {
        if (x1 < x0) { i32 t = x0; x0 = x1; x1 = t; }
        for (i32 x = x0; x <= x1; ++x)
            PixPut(b, value, x, y0, op);
        return;
    }
    // Going down from the upper end leaves just the x direction to vary.
    if (y1 < y0) {
        i32 t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    i32 dy = y1 - y0, adx = std::abs(x1 - x0), step = x1 > x0 ? 1 : -1;
    i32 x = x0, y = y0;
    if (dy > adx) {
        // From (0,0) to (1,2), e starts at 0 and the line runs (0,0), (0,1), (1,2).
        i32 e = 2 * adx - dy;
        for (i32 i = 0; i <= dy; ++i) {
            PixPut(b, value, x, y, op);
            if (e > 0) {
                x += step;
                e -= 2 * dy;
            }
            ++y;
            e += 2 * adx;
        }
    } else {
        // The extra 1 makes a tie step down at once: (0,0) to (2,1) gives (0,0), (1,1), (2,1).
        i32 e = 2 * dy - adx + 1;
        for (i32 i = 0; i <= adx; ++i) {
            PixPut(b, value, x, y, op);
            if (e > 0) {
                ++y;
                e -= 2 * adx;
            }
            x += step;
            e += 2 * dy;
        }
    }
}

void PixPutSpan(const PixBuf *b, const void *src, i32 x0, i32 x1, i32 y)
{
    // An empty span is x1 = x0 - 1; a smaller x1 would wrap to a huge size.
    std::memcpy(At(b, x0, y), src, (size_t)(x1 - x0 + 1) * (size_t)b->pb_bytesPerPixel);
}

void PixDrawGrid(u8 *base, i32 w, i32 h, i32 bpp)
{
    PixBuf b = { w, h, 0, 0, w - 1, h - 1, { 0, 0 }, bpp, w * bpp, base };
    const u32 light = 0xBFBFBF, dark = 0x9F9F9F;
    u8 lv[4] = { (u8)light, (u8)(light >> 8), (u8)(light >> 16), 0 };
    u8 dv[4] = { (u8)dark, (u8)(dark >> 8), (u8)(dark >> 16), 0 };
    // acc spreads the remainder over the lines: height 104 gives 10, 20, 31, 41, 52.
    i32 stepY = h / 10, remY = h % 10, acc = 5;
    // A height below 10 gives step 0 and no lines, which avoids an endless loop. Stopping before h
    // - 1 leaves room for the second line at y + 1.
    for (i32 y = stepY; stepY > 0 && y < h - 1;) {
        PixLine(&b, dv, 0, y, w - 1, y, PIX_COPY);
        PixLine(&b, lv, 0, y + 1, w - 1, y + 1, PIX_COPY);
        y += stepY;
        acc += remY;
        if (acc >= 10) {
            ++y;
            acc -= 10;
        }
    }
    i32 stepX = w / 10, remX = w % 10;
    acc = 5;
    for (i32 x = stepX; stepX > 0 && x < w - 1;) {
        PixLine(&b, lv, x, 0, x, h - 1, PIX_COPY);
        PixLine(&b, dv, x + 1, 0, x + 1, h - 1, PIX_COPY);
        x += stepX;
        acc += remX;
        if (acc >= 10) {
            ++x;
            acc -= 10;
        }
    }
}
