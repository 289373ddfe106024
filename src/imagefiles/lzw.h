// lzw.h - TIFF LZW: codes of 9 to 12 bits, most significant bit first,
// Clear 256, End of Information 257, widths growing one code early.
//
// The decoder is bounded by its output: it never writes past dstCap and
// stops when the output is full. Every string of the table is a run of
// bytes it has already written (the previous code's string and the first
// byte after it), so a table entry is an offset into the output and a
// length: strings are copied forwards, many bytes at a time, with no
// string store and no limit on the bytes between Clear codes. A code
// beyond the next free one is damage (-1). A table that fills without a
// Clear keeps its 4096 entries; a stream that does not start with Clear
// starts with a fresh table. Outputs are bounded at 4 GB - 1 bytes (the
// offsets are 32-bit; strips are far smaller).
#pragma once
#include "platform/pvbase.h"

enum { LZW_CLEAR = 256, LZW_EOI = 257, LZW_FIRST = 258, LZW_MAX_BITS = 12,
       LZW_TABLE = 1 << LZW_MAX_BITS };

// One entry per code from LZW_FIRST on: where its string starts in the
// output and how long it is. Offset and length sit together, so a code
// costs one cache line.
struct LzwString {
    u32 ls_offset;
    u32 ls_length;
};
struct LzwDecoder {
    LzwString ld_string[LZW_TABLE];
};

enum { LZW_HASH_SIZE = 8192 };
struct LzwEncoder {
    u32 le_key[LZW_HASH_SIZE];    // (prefix << 8 | byte) + 1, 0 empty
    u16 le_code[LZW_HASH_SIZE];
};

// Bytes decoded, or -1 for a damaged stream.
i64 LzwDecode(const u8 *src, size_t srcLen, u8 *dst, size_t dstCap, LzwDecoder *table);
// Bytes written (always even), or -1 when dstCap is too small.
i64 LzwEncode(const u8 *src, size_t srcLen, u8 *dst, size_t dstCap, LzwEncoder *table);
// An output size LzwEncode never exceeds for srcLen bytes.
inline size_t LzwEncodeBound(size_t srcLen) { return srcLen + srcLen / 2 + srcLen / 1024 + 16; }
