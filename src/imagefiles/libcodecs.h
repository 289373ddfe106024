// libcodecs.h - the image-format library's own codecs: PCX read and write,
// BMP read (every variant) and write (plain, and run-length RLE8),
// colour-mapped TGA write and TIFF write (uncompressed or LZW), and the
// resolution a JPEG, TIFF or PNG file stores.
//
// accuimr5.dll decodes the other formats through the Windows Imaging
// Component; these are the formats it has no decoder, no safe decoder or
// no usable encoder for. They work on whole pictures in memory, in
// device-independent-bitmap order:
//   1. a reader checks every size against the bytes it was given and fills
//      a LibPicture (PcxDecode, BmpDecode);
//   2. a writer takes a complete LibPicture and appends the file's bytes to
//      a vector (PcxEncode, BmpEncode, TgaMappedEncode, TiffLibEncode).
// Both return LIB_OK or a negative library result (the numbers the
// program's error texts explain). Nothing here touches a file or Windows,
// so the codecs build natively and are judged there.
#pragma once
#include <vector>
#include "platform/pvbase.h"

enum LibStatus {
    LIB_OK = 0,
    LIB_ERR_MEMORY = -1,         // "Out of Memory"
    LIB_ERR_CORRUPT = -3,        // "Corrupted File"
    LIB_ERR_FORMAT = -7,         // "Format Not Supported"
    LIB_ERR_DEPTH = -21,         // "Pixel Depth Unsupported"
};

enum { LIB_PALETTE_MAX = 256, LIB_MAX_PIXELS = 64 * 1024 * 1024 };

// A picture as a device-independent bitmap holds it.
struct LibPicture {
    u32 lp_width = 0, lp_height = 0;
    u32 lp_bits = 0;                      // 1, 4, 8 (indices), 24 (B, G, R), 32 (B, G, R, A)
    u32 lp_colors = 0;                    // palette entries in use (bits 8 or fewer)
    u8  lp_palette[LIB_PALETTE_MAX * 4] = {};   // B, G, R, 0 each
    u32 lp_xDpm = 0, lp_yDpm = 0;         // pixels per metre, 0: the file stores none
    u32 lp_compression = 0;               // the file's rows: 0 stored as they are, 1 RLE8, 2 RLE4
    u32 lp_stride = 0;                    // bytes per row, a multiple of 4
    std::vector<u8> lp_pixels;            // rows, the bottom row first
};

// Row stride of a DIB: (bits x width + 31) / 32 x 4.
u32  LibStride(u32 width, u32 bits);
// Sets size and depth, sizes the pixel block (zeroed); LIB_OK, or
// LIB_ERR_MEMORY for an empty or too large picture.
int  LibPictureAlloc(LibPicture *pic, u32 width, u32 height, u32 bits);
// Pointer to row y counted from the bottom.
inline u8 *LibRow(LibPicture *pic, u32 y) { return pic->lp_pixels.data() + (size_t)y * pic->lp_stride; }
inline const u8 *LibRow(const LibPicture *pic, u32 y) { return pic->lp_pixels.data() + (size_t)y * pic->lp_stride; }
// Index (bits 8 or fewer) of pixel x of a packed row, first pixel in the
// most significant bits.
u32  LibIndexAt(const u8 *row, u32 x, u32 bits);
// Resolution conversions, rounded to the nearest whole number: dots per
// inch <-> pixels per metre (300 dpi <-> 11811; 11811 -> 300, not the 299
// that truncating 11811 x 0.0254 gives). 0 stays 0 (no resolution). The
// library and the bridge read and write every resolution field (the
// BITMAPINFO of a save or a load, PCX, TIFF, the JFIF density) through
// these two.
u32  LibDpiToDpm(u32 dpi);
u32  LibDpmToDpi(u32 dpm);
// The resolution a file stores, as pixels per metre, rounded: JPEG (JFIF
// density in dots per inch or per centimetre, else the EXIF resolution),
// TIFF (the resolution tags of the page, from 0) and PNG (pHYs in metres).
// 1 with *xDpm and *yDpm set; 0 when the file stores none (a unit of 0 or
// "none", a missing or zero value) or is of another format; both are then
// 0. Only the bytes given are read.
int  LibStoredResolution(const u8 *data, size_t size, int page, u32 *xDpm, u32 *yDpm);

// 1 when the bytes start like a PCX file.
int  PcxProbe(const u8 *data, size_t size);
// 1 bit in 1 plane (black and white), 1 bit in 4 planes and 4 bits
// (16 colours of the header), 8 bits (the 256-colour table at the end of
// the file, grey without one), 8 bits in 3 or 4 planes (24 or 32 bits).
int  PcxDecode(const u8 *data, size_t size, LibPicture *pic);
// 1 bit -> 1 plane; 4 and 8 bits -> 8 bits with the 256-colour table;
// 24 and 32 bits -> 3 planes.
int  PcxEncode(const LibPicture &pic, std::vector<u8> *out);
// 1 when the bytes start like a BMP file ("BM", or "BA", an OS/2 bitmap
// array, which BmpDecode refuses): such a file is read by BmpDecode only.
int  BmpProbe(const u8 *data, size_t size);
// Any BMP: core (12-byte), 40-byte, OS/2 2.x and version 2 to 5 headers;
// 1, 2 (widened to 4), 4 and 8 bits with the colour table (black past the
// colours it holds), RLE4 and RLE8 (unpacked to 4 and 8-bit indices, index
// 0 where the codes skip); 16, 24 and 32 bits plain or with BI_BITFIELDS
// and BI_ALPHABITFIELDS masks as 24 bits, or 32 when an alpha mask gives
// some pixel alpha; bottom-up and top-down. LIB_ERR_FORMAT for embedded
// JPEG or PNG rows and bitmap arrays, LIB_ERR_CORRUPT for damage.
int  BmpDecode(const u8 *data, size_t size, LibPicture *pic);
// The same checks and facts (size, depth, colour table, resolution,
// compression) without the pixel block (lp_pixels stays empty).
int  BmpReadFacts(const u8 *data, size_t size, LibPicture *pic);
// BMP with BITMAPFILEHEADER; rle8 packs 8-bit pictures with RLE8 (other
// depths are written plain); 32 bits are written as 24.
int  BmpEncode(const LibPicture &pic, bool rle8, std::vector<u8> *out);
// TGA: 8 bits colour-mapped (type 1, 24-bit map), 24 and 32 bits true
// colour; bottom row first.
int  TgaMappedEncode(const LibPicture &pic, std::vector<u8> *out);
// Little-endian TIFF, one directory: 8 bits as grey (a palette that is the
// grey ramp) or palette colour, 24 and 32 bits as RGB; strips of about
// 8 KB, LZW-compressed when lzw is set.
int  TiffLibEncode(const LibPicture &pic, bool lzw, std::vector<u8> *out);
