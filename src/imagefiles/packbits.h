// packbits.h - PackBits: byte runs and literals, each row packed alone.
//
// Header n 0..127: the next n + 1 bytes are literal; -127..-1: the next
// byte repeats 1 - n times; -128 is passed over.
#pragma once
#include "platform/pvbase.h"

// Decodes exactly `expected` bytes: expected, or -1 when the source runs
// out first or a packet would pass the end of the output or the source.
i64 PackBitsDecode(const u8 *src, size_t srcLen, u8 *dst, size_t expected);
// Encodes rows of rowBytes each; returns the bytes written, never more
// than PackBitsBound.
size_t PackBitsEncode(const u8 *src, u8 *dst, u32 rowBytes, u32 rows);
inline size_t PackBitsBound(u32 rowBytes, u32 rows) { return (size_t)rowBytes * rows * 2; }
