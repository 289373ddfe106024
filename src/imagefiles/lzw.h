// lzw.h - TIFF LZW: codes of 9 to 12 bits, most significant bit first,
// Clear 256, End of Information 257, widths growing one code early.
//
// The decoder is bounded by its output: it never writes past dstCap and
// stops when the output is full. It keeps each table entry as (prefix
// code, last byte, length) and writes strings back to front, so it needs
// no string store and no limit on the bytes between Clear codes. A code
// beyond the next free one is damage (-1). A table that fills without a
// Clear keeps its 4096 entries; a stream that does not start with Clear
// starts with a fresh table.
#pragma once
#include "platform/pvbase.h"

enum { LZW_CLEAR = 256, LZW_EOI = 257, LZW_FIRST = 258, LZW_MAX_BITS = 12,
       LZW_TABLE = 1 << LZW_MAX_BITS };

struct LzwDecoder {
    u16 ld_prefix[LZW_TABLE];
    u16 ld_length[LZW_TABLE];
    u8  ld_last[LZW_TABLE];
    u8  ld_first[LZW_TABLE];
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
