// lzw.cpp - TIFF LZW decoder and encoder.
#include "imagefiles/lzw.h"
#include <cstring>

// {==== decoder

static void DecoderReset(LzwDecoder *t)
{
    for (u32 i = 0; i < 256; i++) {
        t->ld_prefix[i] = 0;
        t->ld_length[i] = 1;
        t->ld_last[i] = (u8)i;
        t->ld_first[i] = (u8)i;
    }
}

i64 LzwDecode(const u8 *src, size_t srcLen, u8 *dst, size_t dstCap, LzwDecoder *t)
{
    DecoderReset(t);
    u32 next = LZW_FIRST, width = 9;
    int prev = -1;
    size_t out = 0, in = 0;
    u32 acc = 0, accBits = 0;          // unread bits, the oldest highest
    while (out < dstCap) {
        while (accBits < width && in < srcLen) {
            acc = (acc << 8) | src[in++];
            accBits += 8;
        }
        if (accBits < width)
            break;                     // the data ends without End of Information
        accBits -= width;
        u32 code = (acc >> accBits) & ((1u << width) - 1);
        if (code == LZW_EOI)
            break;
        if (code == LZW_CLEAR) {
            next = LZW_FIRST;
            width = 9;
            prev = -1;
            continue;
        }
        if (code > next || (code == next && prev < 0))
            return -1;
        u32 len;
        u8 first;
        if (code < next) {
            if (code >= 256 && code < LZW_FIRST)
                return -1;
            len = t->ld_length[code];
            first = t->ld_first[code];
        } else {                                   // string + its own first byte
            len = t->ld_length[prev] + 1u;
            first = t->ld_first[prev];
        }
        // Write the string back to front, only what fits.
        size_t end = out + len;
        u32 c = code < next ? code : (u32)prev;
        size_t p = end;
        if (code == next) {
            p--;
            if (p < dstCap)
                dst[p] = first;
        }
        while (p > out) {
            p--;
            if (p < dstCap)
                dst[p] = t->ld_last[c];
            c = t->ld_prefix[c];
        }
        if (prev >= 0 && next < LZW_TABLE) {
            t->ld_prefix[next] = (u16)prev;
            t->ld_last[next] = first;
            t->ld_first[next] = t->ld_first[prev];
            t->ld_length[next] = (u16)(t->ld_length[prev] + 1);
            next++;
            if (next + 1 >= (1u << width) && width < LZW_MAX_BITS)
                width++;
        }
        prev = (int)code;
        out = end < dstCap ? end : dstCap;
    }
    return (i64)out;
}

// }==== decoder
// {==== encoder

struct BitWriter {
    u8 *bw_dst;
    size_t bw_cap, bw_pos;
    u32 bw_acc, bw_bits;
    bool bw_full;
};

static void PutCode(BitWriter &w, u32 code, u32 width)
{
    w.bw_acc = (w.bw_acc << width) | code;
    w.bw_bits += width;
    while (w.bw_bits >= 16) {
        w.bw_bits -= 16;
        if (w.bw_pos + 2 > w.bw_cap) {
            w.bw_full = true;
            continue;
        }
        u32 word = (w.bw_acc >> w.bw_bits) & 0xFFFF;
        w.bw_dst[w.bw_pos++] = (u8)(word >> 8);
        w.bw_dst[w.bw_pos++] = (u8)word;
    }
    w.bw_acc &= (1u << w.bw_bits) - 1;
}

static void FlushBits(BitWriter &w)
{
    if (w.bw_bits)
        PutCode(w, 0, 16 - w.bw_bits);
}

static void EncoderReset(LzwEncoder *t) { std::memset(t->le_key, 0, sizeof t->le_key); }

// Slot of key: its own, or the empty one where it would go.
static u32 Probe(const LzwEncoder *t, u32 key)
{
    u32 h = (key * 2654435761u) >> (32 - 13);
    while (t->le_key[h] && t->le_key[h] != key)
        h = (h + 1) & (LZW_HASH_SIZE - 1);
    return h;
}

i64 LzwEncode(const u8 *src, size_t srcLen, u8 *dst, size_t dstCap, LzwEncoder *t)
{
    BitWriter w = { dst, dstCap, 0, 0, 0, false };
    EncoderReset(t);
    u32 next = LZW_FIRST, width = 9;
    PutCode(w, LZW_CLEAR, width);
    if (srcLen) {
        u32 cur = src[0];
        for (size_t i = 1; i < srcLen; i++) {
            u32 c = src[i];
            u32 key = ((cur << 8) | c) + 1;
            u32 slot = Probe(t, key);
            if (t->le_key[slot]) {
                cur = t->le_code[slot];
                continue;
            }
            PutCode(w, cur, width);
            t->le_key[slot] = key;
            t->le_code[slot] = (u16)next;
            next++;
            if (next == LZW_TABLE - 2) {           // table full: start afresh
                PutCode(w, LZW_CLEAR, width);
                EncoderReset(t);
                next = LZW_FIRST;
                width = 9;
            } else if (next > (1u << width) - 1 && width < LZW_MAX_BITS) {
                width++;
            }
            cur = c;
        }
        PutCode(w, cur, width);
        next++;
        if (next > (1u << width) - 1 && width < LZW_MAX_BITS)
            width++;
    }
    PutCode(w, LZW_EOI, width);
    FlushBits(w);
    return w.bw_full ? -1 : (i64)w.bw_pos;
}

// }==== encoder
