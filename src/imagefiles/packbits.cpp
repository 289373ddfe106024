// packbits.cpp - PackBits decoder and encoder.
#include "imagefiles/packbits.h"
#include <cstring>

// Unpacks and packs byte runs and literals. Decoding walks packets until the expected output is
// full, checking each length against both the remaining source and the remaining output before it
// copies; source bytes after that point are ignored. Encoding treats each row by itself: EncodeRow
// splits it into runs and literals, which PutRun and PutLiteral write out. No packet spans two
// rows.
i64 PackBitsDecode(const u8 *src, size_t srcLen, u8 *dst, size_t expected)
{
    size_t in = 0, out = 0;
    while (out < expected) {
        if (in >= srcLen)
            return -1;
        int n = (i8)src[in++];
        if (n == -128)
            continue;
        if (n >= 0) {
            size_t len = (size_t)n + 1;
            if (len > srcLen - in || len > expected - out)
                return -1;
            std::memcpy(dst + out, src + in, len);
            in += len;
            out += len;
        } else {
            // Header -2 gives 1 + 2 = 3 copies of the byte that follows.
            size_t len = (size_t)(1 - n);
            if (in >= srcLen || len > expected - out)
                return -1;
            std::memset(dst + out, src[in++], len);
            out += len;
        }
    }
    return (i64)out;
}

enum { PACKBITS_MAX_RUN = 127, PACKBITS_MAX_LITERAL = 128 };

static size_t PutLiteral(const u8 *from, size_t len, u8 *dst)
{
    size_t out = 0;
    while (len) {
        // One header covers at most 128 bytes, so 300 literal bytes become packets of 128, 128 and
        // 44.
        size_t n = len < (size_t)PACKBITS_MAX_LITERAL ? len : (size_t)PACKBITS_MAX_LITERAL;
        dst[out++] = (u8)(n - 1);
        std::memcpy(dst + out, from, n);
        out += n;
        from += n;
        len -= n;
    }
    return out;
}

static size_t PutRun(u8 value, size_t len, u8 *dst)
{
    // A run of 3 is stored as -2, byte 0xFE. The cap of 127 keeps the header at -126 or above,
    // clear of -128, which the decoder passes over.
    dst[0] = (u8)(i8)(1 - (int)len);
    dst[1] = value;
    return 2;
}

// At most one of the held pair and the pending literal exists at a time, so flushing them one
// after the other keeps the byte order.
static size_t EncodeRow(const u8 *s, u32 n, u8 *dst)
{
    size_t out = 0;
    size_t litStart = 0, litLen = 0;   // pending literal: s[litStart .. +litLen)
    bool held = false;                 // a pair of equal bytes with nothing pending
    size_t heldAt = 0;
    u32 i = 0;
    while (i < n) {
        u32 run = 1;
        while (i + run < n && run < PACKBITS_MAX_RUN && s[i + run] == s[i])
            run++;
        if (run >= 3) {
            if (held)
                out += PutRun(s[heldAt], 2, dst + out);
            held = false;
            out += PutLiteral(s + litStart, litLen, dst + out);
            litLen = 0;
            out += PutRun(s[i], run, dst + out);
        } else if (run == 2) {
            if (held) {
                out += PutRun(s[heldAt], 2, dst + out);
                heldAt = i;
            } else if (litLen) {
                // Inside a literal a pair costs two bytes either way, and breaking off would need
                // a further header for the bytes after it.
                litLen += 2;
            } else {
                held = true;
                heldAt = i;
            }
        } else if (held) {                      // pair + single: a 3-byte literal
            // A A B becomes header 2 and three bytes, the same size as a run plus a literal, but
            // later single bytes can still join it.
            held = false;
            litStart = heldAt;
            litLen = 3;
        } else {
            if (!litLen)
                litStart = i;
            litLen++;
        }
        i += run;
    }
    if (held)
        out += PutRun(s[heldAt], 2, dst + out);
    out += PutLiteral(s + litStart, litLen, dst + out);
    return out;
}

size_t PackBitsEncode(const u8 *src, u8 *dst, u32 rowBytes, u32 rows)
{
    size_t out = 0;
    for (u32 r = 0; r < rows; r++)
        out += EncodeRow(src + (size_t)r * rowBytes, rowBytes, dst + out);
    return out;
}
