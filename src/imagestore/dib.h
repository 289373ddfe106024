// dib.h - packed device-independent bitmaps as the Windows clipboard
// carries them: checking one that another program made against the size
// of its block, reading its rows as 32-bit pixels, and writing our own.
//
// A packed DIB is a header (BITMAPCOREHEADER of 12 bytes, or
// BITMAPINFOHEADER of 40 bytes or one of its longer versions), three bit
// masks after a 40-byte header with BI_BITFIELDS, a colour table, then
// rows padded to 4 bytes, bottom row first unless the height is negative.
// Nothing here trusts the header: every offset is checked against the
// block's size before it is read.
#pragma once
#include <cstddef>
#include "platform/pvbase.h"

enum DibCompression : u32 { DIB_RGB = 0, DIB_RLE8 = 1, DIB_RLE4 = 2, DIB_BITFIELDS = 3 };
enum DibCheck { DIB_OK = 0, DIB_DAMAGED = -1, DIB_UNSUPPORTED = -2 };
enum { DIB_INFO_HEADER = 40, DIB_CORE_HEADER = 12 };

struct DibInfo {
    u32 di_headerSize;
    i32 di_width, di_height;       // the height made positive
    bool di_topDown;               // the header's height was negative
    bool di_core;                  // a BITMAPCOREHEADER: 3-byte table entries
    u32 di_bitCount;
    u32 di_compression;
    u32 di_colors;                 // colour table entries
    size_t di_tableOffset;         // from the start of the block
    size_t di_pixelOffset;
    size_t di_stride;              // bytes per row
    bool di_noAlpha;               // 32 bits whose fourth bytes are all zero
};

// The fields of a header - a 12-byte core header, or one of 40 bytes or
// longer - read only within `size` bytes; false when it does not fit.
// The core header's 16-bit words are widened; colour-table entries follow
// DibColorCount's rule.
struct DibFields {
    u32 df_headerSize;
    bool df_core;
    i32 df_width, df_height;       // as stored: a negative height is top row first
    u16 df_planes;
    u32 df_bitCount;
    u32 df_compression;            // BI_RGB after a core header
    u32 df_colorsUsed;             // the header's field (0 after a core header)
    u32 df_colors;                 // colour-table entries announced
};
bool DibReadFields(const u8 *header, size_t size, DibFields *out);
// A bit count a DIB may have: 1, 4, 8, 16, 24 or 32.
bool DibDepthValid(u32 bitCount);

// Entries and bytes of the colour table a header announces (colours used
// when given, else 2, 16, 256 for 1, 4, 8 bits, else 0); the header is
// read only within `size` bytes (0 when it does not fit).
u32 DibColorCount(const u8 *header, size_t size);
u32 DibColorTableBytes(const u8 *header, size_t size);

// Checks a packed DIB of `size` bytes. DIB_UNSUPPORTED for a compression
// other than BI_RGB and BI_BITFIELDS; DIB_DAMAGED for a header, table or
// rows that do not fit the block, a bit count other than 1, 4, 8, 16, 24,
// 32, or a table larger than the bit count allows.
int DibParse(const u8 *block, size_t size, DibInfo *out);

// Columns x0..x1 of row y (0 = the picture's bottom row) as 4-byte pixels
// B, G, R, A: indexed pixels through the table (alpha 255, indices past
// the table black), 16-bit pixels as 5-5-5, 24-bit with alpha 255, 32-bit
// with their fourth byte, or 255 when that byte is zero in every pixel (a
// device bitmap's rows, which carry no alpha: read as it stands the
// picture would be wholly transparent). The caller keeps y and the columns
// inside.
void DibRowTo32(const u8 *block, const DibInfo *d, i32 y, i32 x0, i32 x1, u8 *out);

// Our own DIB: row bytes, the 40-byte header for width x height at 3 or 4
// bytes per pixel with the resolution in dots per inch, and one row of
// 4-byte pixels packed into it.
size_t DibStride(i32 width, i32 bitCount);
void DibWriteHeader(u8 *out, i32 width, i32 height, i32 bytesPerPixel, i32 dpiX, i32 dpiY);
void DibPackRow(const u8 *pixels, u8 *out, i32 count, i32 bytesPerPixel);

// Lays each pixel over a colour by its alpha: 0 takes the colour, 255
// keeps the pixel, else (c x (255 - a) + p x a + 255) >> 8; alpha stays.
void RowCompositeOverColor(u8 *row, i32 count, const u8 color[4]);
