// dibfile.h - the byte-level reader of Windows bitmap files (.BMP), behind
// the bitmap loader of the toolbar's macro pictures (bmpload_win.cpp).
//
// A file is a 14-byte file header ("BM", size, two reserved words, the
// offset of the pixel bits) - which may be missing - then a 40-byte
// information header or the 12-byte core header of the older variant,
// the colour table (4-byte entries, 3-byte after a core header) and the
// rows of pixel bits, each padded to 4 bytes, bottom row first (top row
// first when the height is negative).
//
// Use:
//   1. DibReadHeader(io, p0, &info) reads the headers and the colour table
//      that start at offset p0. A core header comes out as a 40-byte one
//      and its colour entries widened to 4 bytes, so later steps see one
//      form. Everything the bits need is checked here: the row bytes are
//      reckoned in 64 bits from width, |height| and bit count, and the
//      image size in the header is replaced by them.
//   2. DibPackedSize(&info) gives the bytes of the packed form (header,
//      colour table, rows); DibReadPacked fills a block of that size from
//      the file, a short file leaving zeros.
#pragma once
#include "imagefiles/imgio.h"
#include "platform/pvbase.h"

enum {
    DIB_FILE_HEADER_BYTES = 14,
    DIB_INFO_HEADER_BYTES = 40,
    DIB_CORE_HEADER_BYTES = 12,
    DIB_MAX_COLORS        = 256,
    DIB_COLOR_ENTRY_BYTES = 4,
};

// Largest pixel area the reader accepts: the pictures are toolbar-sized,
// and a header alone must not be able to ask for gigabytes.
#define DIB_MAX_ROW_BYTES_TOTAL ((u64)16 * 1024 * 1024)

// Results of DibReadHeader.
enum DibStatus {
    DIB_FILE_OK = 0,
    DIB_ERR_SHORT = -1,         // the file ends inside the headers or colour table
    DIB_ERR_HEADER = -2,        // header size other than 12 or 40
    DIB_ERR_COLORS = -3,        // more than 256 colours
    DIB_ERR_SIZE = -4,          // zero or negative width, zero height, unknown depth, too large
    DIB_ERR_COMPRESSED = -5,    // run-length or bit-field rows
};

// The 40-byte information header, field by field.
struct DibHeader {
    u32 dh_size;                // 40 (a core header is widened to this)
    i32 dh_width;
    i32 dh_height;              // negative: top row first
    u16 dh_planes;
    u16 dh_bitCount;
    u32 dh_compression;
    u32 dh_sizeImage;
    i32 dh_xPelsPerMeter;
    i32 dh_yPelsPerMeter;
    u32 dh_clrUsed;
    u32 dh_clrImportant;
};

struct DibFileInfo {
    DibHeader di_header;        // with sizeImage = the row bytes, clrUsed = the colour count
    u32 di_colors;              // colour-table entries held
    u8 di_table[DIB_MAX_COLORS * DIB_COLOR_ENTRY_BYTES];   // blue, green, red, 0
    u64 di_bitsOffset;          // where the rows start in the source
    u64 di_rowBytes;            // bytes of all rows: stride x |height|
};

// Entries of the colour table a header asks for: a non-zero colours-used
// field of a 40-byte header, else 2, 16 or 256 by the bit count, 0 for
// deeper pixels.
u32 DibNumColors(const DibHeader *header);
// Bytes of the colour table: 3 per entry after a core header, else 4.
u32 DibPaletteSize(const DibHeader *header);
// Bytes of one row, padded to 4: ((bits x width + 31) / 32) x 4, in 64 bits.
u64 DibRowStride(i64 width, u32 bitCount);
// Stores a header in its 40-byte file form and reads it back.
void DibHeaderPut(const DibHeader *header, u8 out[DIB_INFO_HEADER_BYTES]);
void DibHeaderGet(const u8 in[DIB_INFO_HEADER_BYTES], DibHeader *header);

// Step 1 above; DIB_FILE_OK or a DibStatus error (info then undefined).
int DibReadHeader(ImgIo *io, u64 p0, DibFileInfo *info);
// Header + colour table + rows.
u64 DibPackedSize(const DibFileInfo *info);
// Fills block (DibPackedSize bytes) with the packed form; DIB_FILE_OK, or
// DIB_ERR_SIZE for a block too small. A file that ends early leaves the
// rest of the rows zero.
int DibReadPacked(ImgIo *io, const DibFileInfo *info, u8 *block, u64 blockSize);
