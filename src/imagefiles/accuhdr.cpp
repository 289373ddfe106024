// accuhdr.cpp - the portable pieces of the image-format library bridge:
// the format map, the error texts, the facts of a header, the DIB layout,
// the palette expansion and the preview fit.
#include "imagefiles/imgfilelib.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/libcodecs.h"
#include "imagestore/dib.h"
#include <cstring>

// {==== format map and error texts

struct AccuFormatEntry { const char *af_ext; i32 af_type; i32 af_libId; };

static const AccuFormatEntry AccuFormatMap[] = {
    { "TIF", 1, 0 }, { "BMP", 3, 1 }, { "PCX", 2, 2 }, { "TGA", 0, 3 }, { "GIF", 5, 4 },
    { "WPG", 6, 5 }, { "WMF", 7, 6 }, { "DCX", 8, 11 }, { "JPG", 4, 13 }, { "PCT", 9, 15 },
    { "EPS", 10, 14 }, { "CAL", 11, 18 }, { "LV", 12, 19 }, { "XBM", 13, 20 }, { "MAC", 14, 21 },
    { "GX2", 15, 22 }, { "KFX", 16, 23 }, { "ICA", 17, 24 }, { "ICO", 18, 25 }, { "IFF", 19, 26 },
    { "CLP", 20, 27 }, { "IMG", 21, 28 }, { "MSP", 22, 30 }, { "CUT", 23, 31 }, { "XPM", 24, 35 },
    { "XWD", 25, 36 }, { "RAS", 26, 37 }, { "TXT", 27, 38 }, { "PCD", 28, 39 }, { "PSD", 29, 41 },
    { nullptr, -1, -1 },
};

int AccuFormatId(int type)
{
    for (const AccuFormatEntry *e = AccuFormatMap; e->af_ext; e++)
        if (e->af_type == type)
            return e->af_libId;
    return -1;
}

const char *AccuFormatExt(int type)
{
    for (const AccuFormatEntry *e = AccuFormatMap; e->af_ext; e++)
        if (e->af_type == type)
            return e->af_ext;
    return nullptr;
}

// Entry 0 names the library; entry n explains the result -n. 19 and 20
// have no text of their own and show the last entry.
static const char *const AccuErrorTexts[24] = {
    "AccuSoft Image Format Library", "Out of Memory", "File Not Found", "Corrupted File",
    "Bad String", "Bad Return", "Unable to Create File", "Format Not Supported",
    "No Bitmap Found", "Disk Is Full", "Bad Display Area", "Page Not Found", "Disk Read Error",
    "Bad Handle", "No Clipboard Image", "No Scanner Found", "Error Opening Scanner",
    "Cant Find Twain DLL", "User Cancel", "Unknown Error", "Unknown Error",
    "Pixel Depth Unsupported", "Palette Images Not Allowed", "Unknown Error",
};

const char *AccuErrorText(int result)
{
    i64 n = -(i64)result;
    if (n < 1 || n > 23)
        n = 23;
    return AccuErrorTexts[n];
}

// }==== format map and error texts
// {==== headers and DIBs

void AccuInfoFromHeader(ImageFileInfo *info, i32 width, i32 height, u32 bits, u32 compression,
                        i32 xPelsPerMeter, i32 yPelsPerMeter, u32 defaultDpiX, u32 defaultDpiY)
{
    info->fi_width = width < 0 ? 0u : (u32)width;
    info->fi_height = height < 0 ? (u32)-(i64)height : (u32)height;
    info->fi_originX = info->fi_originY = 0;
    info->fi_bitsPerPixel = bits;
    u32 rx = xPelsPerMeter > 0 ? LibDpmToDpi((u32)xPelsPerMeter) : 0;
    u32 ry = yPelsPerMeter > 0 ? LibDpmToDpi((u32)yPelsPerMeter) : 0;
    info->fi_resolutionX = rx < 1 ? defaultDpiX : rx;
    info->fi_resolutionY = ry < 1 ? defaultDpiY : ry;
    u32 flags = IMGF_LIBRARY | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    if (bits == 1)
        flags |= IMGF_MONOCHROME;
    else if (bits >= 2 && bits <= 8)
        flags |= IMGF_COLORMAPPED;
    if (compression)
        flags |= IMGF_COMPRESSED;
    info->fi_typeFlags = flags;
}

int AccuDibFind(const u8 *dib, size_t size, AccuDibLayout *l)
{
    std::memset(l, 0, sizeof *l);
    // The library's DIBs have a 40-byte header or a longer one, bottom row
    // first; the packed-DIB checks do the rest.
    if (!dib || size < DIB_INFO_HEADER || GetLE32(dib) < DIB_INFO_HEADER)
        return 0;
    DibInfo d;
    if (DibParse(dib, size, &d) != DIB_OK || d.di_topDown)
        return 0;
    l->dl_width = (u32)d.di_width;
    l->dl_height = (u32)d.di_height;
    l->dl_bits = d.di_bitCount;
    l->dl_colors = d.di_colors;
    l->dl_tableOffset = d.di_tableOffset;
    l->dl_pixelOffset = d.di_pixelOffset;
    l->dl_packed = (u32)(((u64)d.di_bitCount * (u32)d.di_width + 7) / 8);
    l->dl_stride = (u32)d.di_stride;
    if (d.di_bitCount <= 8) {
        l->dl_hasTable = true;
        u32 n = d.di_colors < (1u << d.di_bitCount) ? d.di_colors : (1u << d.di_bitCount);
        std::memcpy(l->dl_table, dib + d.di_tableOffset, (size_t)n * 4);   // the rest stays black
    }
    return 1;
}

void ExpandPaletteRow(u8 *row, const u8 *table, i32 width, int bits)
{
    if (!row || !table || width <= 0 || (bits != 1 && bits != 4 && bits != 8))
        return;
    // From the last pixel back, so that no 4-byte result overwrites an
    // index not yet read (pixel k reads at or before byte k, writes 4k..4k+3).
    for (i32 k = width; k-- > 0;) {
        u32 index;
        if (bits == 1)
            index = (row[k >> 3] >> (7 - (k & 7))) & 1;
        else if (bits == 4)
            index = (row[k >> 1] >> ((k & 1) ? 0 : 4)) & 15;
        else
            index = row[k];
        // The entry's fourth byte is a DIB's reserved byte, 0 as a rule,
        // not an alpha: a palette picture is opaque.
        u8 *px = row + (size_t)k * 4;
        const u8 *c = table + (size_t)index * 4;
        px[0] = c[0]; px[1] = c[1]; px[2] = c[2]; px[3] = 255;
    }
}

// }==== headers and DIBs

int AccuPreviewFit(u32 clientW, u32 clientH, u32 imageW, u32 imageH, u32 aspect, u32 screenAspect,
                   u32 *previewW, u32 *previewH)
{
    *previewW = *previewH = 0;
    if (!clientW || !clientH || !imageW || !imageH || !aspect || !screenAspect)
        return 0;
    const u64 a = aspect, s = screenAspect, cw = clientW, ch = clientH, iw = imageW, ih = imageH;
    u64 pw = cw;
    u64 ph = (a * cw * ih + (s * iw) / 2) / (s * iw);
    const bool widthBound = ph <= ch;
    if (!widthBound) {
        ph = ch;
        pw = (s * ch * iw + (a * ih) / 2) / (a * ih);
    }
    // A very wide or tall image still gets one row or column.
    if (ph < 1) ph = 1;
    if (pw < 1) pw = 1;
    if (pw > cw) pw = cw;
    *previewW = (u32)pw;
    *previewH = (u32)ph;
    return widthBound ? 1 : 2;
}

int AccuPageFromValue(int value, int pages)
{
    if (value < 1 || value > pages)
        value = 1;
    return value - 1;
}
