// imgfilelib.h - the program's side of the image-format library bridge:
// the portable pieces (format ids, error texts, how a library header fills
// an ImageFileInfo, where a DIB keeps its colour table and pixels, the
// palette expansion and the preview fit) and the reads the file probe
// calls. The Windows calls into accuimr5.dll are in accubridge.h.
#pragma once
#include <cstddef>
#include "platform/pvbase.h"

struct ImageFileInfo;

// Closes the library's mutex (once, during the frame's teardown).
void ImageFileMutexClose(void);
// Reads a file's information through the library: 0, -1 on failure, -2
// when the library is busy (unless bit 0 of the options word is set).
int AccuReadFileInfo(const char *path, ImageFileInfo *info);
// The number of pages (images) in a file; below 2 means a single image.
int AccuPageCount(const char *path);

// The library's format id of a type code, or -1 (AccuFormatMap).
int AccuFormatId(int type);
// The extension text of the map's first entry with that type, or null.
const char *AccuFormatExt(int type);
// The text of a library result (negative); beyond the table: "Unknown
// Error". Index 0 is the library's name.
const char *AccuErrorText(int result);

// The facts a library header gives (AccuHeaderOnlyCallback): width,
// height, origin 0, bits, resolution from pixels per metre (the default
// resolution when below 1), the type flags of a library file.
void AccuInfoFromHeader(ImageFileInfo *info, i32 width, i32 height, u32 bits, u32 compression,
                        i32 xPelsPerMeter, i32 yPelsPerMeter, u32 defaultDpiX, u32 defaultDpiY);

// Where a packed DIB keeps its parts: 1 with the offsets, 0 when its
// header is shorter than 40 bytes, its rows run top row first, or the
// packed-DIB checks (DibParse) refuse it: a header, colour table or rows
// past the block, a compression other than BI_RGB and BI_BITFIELDS, a
// depth other than 1, 4, 8, 16, 24 or 32. colorTable receives 2^bits entries (B, G, R, 0), black
// past the colours the DIB holds (none for 16 bits and more).
struct AccuDibLayout {
    u32 dl_width, dl_height, dl_bits;
    u32 dl_colors;               // colour-table entries in the DIB
    size_t dl_tableOffset;       // from the header's start
    size_t dl_pixelOffset;
    u32 dl_packed;               // (bits x width + 7) / 8
    u32 dl_stride;               // packed rounded up to 4
    bool dl_hasTable;
    u8 dl_table[256 * 4];
};
int AccuDibFind(const u8 *dib, size_t size, AccuDibLayout *layout);

// Expands the first `width` pixels of a row of 1, 4 or 8-bit indices in
// place to 4 bytes each from `table` (2^bits entries of 4 bytes, B, G, R,
// reserved): B, G, R of the entry and alpha 255, since a colour table
// carries no alpha. The row must hold 4 x width bytes.
void ExpandPaletteRow(u8 *row, const u8 *table, i32 width, int bits);

// Fits an image into a preview control by the pixel aspects (percent):
// the preview size, never larger than the client, each side at least 1,
// reckoned in 64 bits. 1 when the client's width bounds the fit, 2 when
// its height does, 0 (size 0 x 0) when a side or an aspect is 0.
int AccuPreviewFit(u32 clientW, u32 clientH, u32 imageW, u32 imageH, u32 aspect, u32 screenAspect,
                   u32 *previewW, u32 *previewH);
// The page a typed value of the page dialog picks (from 0): values outside
// 1..pages become 1.
int AccuPageFromValue(int value, int pages);
