// lzw.cpp - TIFF LZW decoder and encoder.
#include "imagefiles/lzw.h"
#include <cstring>

// {==== decoder

// Copies a string of len bytes (len >= 1) from `from` to `to`, where the
// string lies wholly before `to`, in 16-byte pieces: each piece is loaded
// before it is stored, and when the string is 16 bytes or longer no piece
// reads bytes that earlier pieces of this copy wrote, so only the bytes
// past len come out wrong. The caller leaves room for them (at most 15
// bytes past the string).
static inline void CopyWide(u8 *to, const u8 *from, u32 len)
{
    u32 i = 0;
    do {
        u8 piece[16];
        std::memcpy(piece, from + i, 16);
        std::memcpy(to + i, piece, 16);
        i += 16;
    } while (i < len);
}

// The same near the end of the output: only what fits (room bytes).
__attribute__((noinline)) static void CopyTail(u8 *to, const u8 *from, u32 len, u32 room)
{
    std::memcpy(to, from, len < room ? len : room);
}

static inline u64 LoadBE64(const u8 *p)
{
    u64 v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

i64 LzwDecode(const u8 *src, size_t srcLen, u8 *dst, size_t dstCap, LzwDecoder *t)
{
    LzwString *table = t->ld_string;
    const u32 cap = dstCap < 0xFFFFFFFFu ? (u32)dstCap : 0xFFFFFFFFu;
    // After Clear the next free code is End of Information: the entry the
    // first code makes lands on that never-looked-up slot and moves the
    // next free code to LZW_FIRST, so no code needs to ask whether there
    // was a previous one. The first code can only be a single byte: a
    // table code would be at least the next free one, which is damage.
    u32 next = LZW_EOI, width = 9, widthLimit = (1u << 9) - 1;   // widthLimit: the last code of this width
    u32 prevStart = 0, prevLen = 0;    // the previous code's string in dst
    u32 out = 0;
    size_t in = 0;
    u64 acc = 0;                       // the low accBits bits are unread, the oldest highest
    u32 accBits = 0;
    while (out < cap) {
        if (accBits < width) {
            if (in + 8 <= srcLen) {
                // As many whole bytes as fit beside the unread bits (6 or 7).
                u32 take = (63 - accBits) >> 3;
                acc = (acc << (take * 8)) | (LoadBE64(src + in) >> (64 - take * 8));
                in += take;
                accBits += take * 8;
            } else {
                while (accBits < width && in < srcLen) {
                    acc = (acc << 8) | src[in++];
                    accBits += 8;
                }
                if (accBits < width)
                    break;             // the data ends without End of Information
            }
        }
        accBits -= width;
        const u32 code = (u32)(acc >> accBits) & widthLimit;
        u32 len;
        if (code < LZW_CLEAR) {
            dst[out] = (u8)code;
            len = 1;
        } else if (code >= LZW_FIRST && code < next) {
            const LzwString e = table[code];
            len = e.ls_length;
            if (cap - out > len + 15)      // room for the bytes a wide copy writes past it
                CopyWide(dst + out, dst + e.ls_offset, len);
            else
                CopyTail(dst + out, dst + e.ls_offset, len, cap - out);
        } else if (code == LZW_CLEAR) {
            next = LZW_EOI;
            width = 9;
            widthLimit = (1u << 9) - 1;
            continue;
        } else if (code == next && next > LZW_EOI) {
            // Not yet in the table: the previous string and its own first
            // byte (that string ends where this one starts).
            len = prevLen + 1;
            if (cap - out > len + 15)
                CopyWide(dst + out, dst + prevStart, prevLen);
            else
                CopyTail(dst + out, dst + prevStart, prevLen, cap - out);
            if (out + prevLen < cap)
                dst[out + prevLen] = dst[prevStart];
        } else if (code == LZW_EOI) {
            break;
        } else {
            return -1;                 // beyond the next free code
        }
        if (next < LZW_TABLE) {
            // The previous string and this one's first byte, which follows it.
            table[next] = LzwString{ prevStart, prevLen + 1 };
            next++;
            if (next >= widthLimit && width < LZW_MAX_BITS) {
                width++;
                widthLimit = (1u << width) - 1;
            }
        }
        prevStart = out;
        prevLen = len;
        out = len < cap - out ? out + len : cap;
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
