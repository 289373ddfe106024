// dib.cpp - packed DIBs: checks, row reading and our own writer.
#include "imagestore/dib.h"
#include <cstdint>
#include <cstring>

// Decodes and checks packed DIBs, turns their rows into 32-bit pixels and writes headers and rows
// for new ones. Header numbers are put together byte by byte, low byte first, so the block needs
// no alignment. DibReadFields only decodes; DibParse builds on it and proves that the table and
// rows lie inside the block. DibRowTo32 repeats none of those checks, so it needs a DibInfo that
// DibParse filled with DIB_OK for the same block.
static u32 Le32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
static u16 Le16(const u8 *p) { return (u16)(p[0] | p[1] << 8); }
static void Put32(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); p[2] = (u8)(v >> 16); p[3] = (u8)(v >> 24); }
static void Put16(u8 *p, u16 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }

bool DibReadFields(const u8 *h, size_t size, DibFields *f)
{
    *f = DibFields{};
    if (!h || size < 4)
        return false;
    u32 hs = Le32(h);
    if (hs == DIB_CORE_HEADER && size >= DIB_CORE_HEADER) {
        f->df_headerSize = hs;
        f->df_core = true;
        // Core sizes are unsigned 16-bit words, so such a height is never negative and the rows
        // are always bottom first.
        f->df_width = Le16(h + 4);
        f->df_height = Le16(h + 6);
        f->df_planes = Le16(h + 8);
        f->df_bitCount = Le16(h + 10);
        f->df_compression = DIB_RGB;
    } else if (hs >= DIB_INFO_HEADER && hs <= size) {
        // Sizes 13 to 39 are refused. The reads below end at byte 35, inside even the shortest
        // header accepted here.
        f->df_headerSize = hs;
        f->df_width = (i32)Le32(h + 4);
        f->df_height = (i32)Le32(h + 8);
        f->df_planes = Le16(h + 12);
        f->df_bitCount = Le16(h + 14);
        f->df_compression = Le32(h + 16);
        f->df_colorsUsed = Le32(h + 32);
    } else {
        return false;
    }
    const u32 bits = f->df_bitCount;
    // A count in the header wins: 8 bits with 16 colours used gives 16 entries, with 0 used 256.
    // The bit count is not yet checked here.
    f->df_colors = f->df_colorsUsed ? f->df_colorsUsed : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    return true;
}

bool DibDepthValid(u32 bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

u32 DibColorCount(const u8 *header, size_t size)
{
    DibFields f;
    return DibReadFields(header, size, &f) ? f.df_colors : 0;
}

u32 DibColorTableBytes(const u8 *header, size_t size)
{
    DibFields f;
    if (!DibReadFields(header, size, &f))
        return 0;
    // In 32 bits, 0x40000000 entries of 4 bytes would wrap to 0; the 64-bit product is capped
    // instead.
    u64 bytes = (u64)f.df_colors * (f.df_core ? 3 : 4);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)bytes;
}

int DibParse(const u8 *block, size_t size, DibInfo *out)
{
    // Filled locally and copied out only at the end, so a failed check leaves the caller's record
    // untouched.
    DibInfo d{};
    DibFields f;
    if (!block || !DibReadFields(block, size, &f))
        return DIB_DAMAGED;
    const bool core = f.df_core;
    const u32 bits = f.df_bitCount, used = f.df_colorsUsed;
    d.di_core = core;
    d.di_headerSize = f.df_headerSize;
    d.di_bitCount = bits;
    d.di_width = f.df_width;
    const i64 height = f.df_height;
    d.di_compression = f.df_compression;
    // Tested before the bit count, so an RLE picture is reported as unsupported rather than
    // damaged.
    if (d.di_compression != DIB_RGB && d.di_compression != DIB_BITFIELDS)
        return DIB_UNSUPPORTED;
    if (!DibDepthValid(bits))
        return DIB_DAMAGED;
    if (d.di_compression == DIB_BITFIELDS && bits != 16 && bits != 32)
        return DIB_DAMAGED;
    // INT32_MIN has no positive counterpart in an i32, so it cannot be turned round below.
    if (d.di_width <= 0 || height == 0 || height == INT32_MIN)
        return DIB_DAMAGED;
    d.di_topDown = height < 0;
    d.di_height = (i32)(height < 0 ? -height : height);
    // A 4-bit picture may announce at most 16 colours. From 16 bits up only the block's size
    // limits the table.
    if (bits < 16 && used > (1u << bits))
        return DIB_DAMAGED;
    d.di_colors = f.df_colors;
    // Three masks follow a 40-byte header; longer headers hold them.
    u64 at = d.di_headerSize + (d.di_compression == DIB_BITFIELDS && d.di_headerSize < 52 ? 12 : 0);
    d.di_tableOffset = (size_t)at;
    at += (u64)d.di_colors * (core ? 3 : 4);
    // Must come before the row check, where size - at would otherwise wrap to a huge number.
    if (at > size)
        return DIB_DAMAGED;
    d.di_pixelOffset = (size_t)at;
    // Rounds up to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes. Even the largest width and height keep the product below within 64 bits.
    u64 stride = ((u64)bits * (u64)d.di_width + 31) / 32 * 4;
    if (stride * (u64)d.di_height > size - at)
        return DIB_DAMAGED;
    d.di_stride = (size_t)stride;
    if (bits == 32) {
        // Assumed until a non-zero fourth byte turns up, which ends the scan; a picture without
        // one is read to its last pixel.
        d.di_noAlpha = true;
        for (i32 y = 0; y < d.di_height && d.di_noAlpha; ++y) {
            const u8 *row = block + d.di_pixelOffset + (size_t)y * d.di_stride;
            for (i32 x = 0; x < d.di_width; ++x)
                if (row[4 * (size_t)x + 3]) {
                    d.di_noAlpha = false;
                    break;
                }
        }
    }
    *out = d;
    return DIB_OK;
}

void DibRowTo32(const u8 *block, const DibInfo *d, i32 y, i32 x0, i32 x1, u8 *out)
{
    // For a top-down picture of 10 rows, y = 0 is memory row 9.
    const i32 memRow = d->di_topDown ? d->di_height - 1 - y : y;
    const u8 *row = block + d->di_pixelOffset + (size_t)memRow * d->di_stride;
    const u8 *table = block + d->di_tableOffset;
    const u32 entry = d->di_core ? 3 : 4;
    for (i32 x = x0; x <= x1; ++x, out += 4) {
        u32 index;
        switch (d->di_bitCount) {
        // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        // Even columns take the high half of the byte, odd ones the low half.
        case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
        case 8: index = row[x]; break;
        case 16: {
            u32 v = Le16(row + 2 * (size_t)x);
            u32 b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
            // Repeating the top bits at the bottom spreads 0..31 over the full range: 31 becomes
            // 255, 16 becomes 132.
            out[0] = (u8)(b << 3 | b >> 2);
            out[1] = (u8)(g << 3 | g >> 2);
            out[2] = (u8)(r << 3 | r >> 2);
            out[3] = 255;
            continue;
        }
        case 24:
            std::memcpy(out, row + 3 * (size_t)x, 3);
            out[3] = 255;
            continue;
        default:
            std::memcpy(out, row + 4 * (size_t)x, 4);
            if (d->di_noAlpha)
                out[3] = 255;
            continue;
        }
        // A table may be shorter than the bit count allows, so a pixel can point past its end.
        if (index < d->di_colors) {
            std::memcpy(out, table + (size_t)index * entry, 3);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        out[3] = 255;
    }
}

size_t DibStride(i32 width, i32 bitCount)
{
    return (size_t)(((u64)bitCount * (u64)width + 31) / 32 * 4);
}

void DibWriteHeader(u8 *out, i32 width, i32 height, i32 bytesPerPixel, i32 dpiX, i32 dpiY)
{
    // Leaves the fields not set below at zero, among them the colours used, so no table is
    // announced.
    std::memset(out, 0, DIB_INFO_HEADER);
    Put32(out, DIB_INFO_HEADER);
    Put32(out + 4, (u32)width);
    Put32(out + 8, (u32)height);
    Put16(out + 12, 1);
    Put16(out + 14, (u16)(8 * bytesPerPixel));
    Put32(out + 16, DIB_RGB);
    // Dots per inch become pixels per metre, rounded: 96 gives 3780.
    Put32(out + 24, (u32)(i32)(dpiX * 39.37007874015748 + 0.5));
    Put32(out + 28, (u32)(i32)(dpiY * 39.37007874015748 + 0.5));
}

void DibPackRow(const u8 *pixels, u8 *out, i32 count, i32 bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        std::memcpy(out, pixels, (size_t)count * 4);
        return;
    }
    // Drops the alpha. The padding at the end of the row is not written, so the caller must step
    // rows by the stride.
    for (i32 i = 0; i < count; ++i, pixels += 4, out += 3) {
        out[0] = pixels[0];
        out[1] = pixels[1];
        out[2] = pixels[2];
    }
}

void RowCompositeOverColor(u8 *row, i32 count, const u8 color[4])
{
    for (i32 i = 0; i < count; ++i, row += 4) {
        const u32 a = row[3];
        if (a == 255)
            continue;
        // The added 255 makes up for dividing by 256 instead of 255: white over white stays 255,
        // and black at alpha 128 over white gives 32640 >> 8 = 127.
        for (int c = 0; c < 3; ++c)
            row[c] = a == 0 ? color[c] : (u8)((color[c] * (255 - a) + row[c] * a + 255) >> 8);
    }
}
