// accuhdr.cpp - the portable pieces of the image-format library bridge:
// the format map, the error texts, the facts of a header, the DIB layout,
// the palette expansion and the preview fit.
#include "imagefiles/imgfilelib.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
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
    i64 rx = (i64)(xPelsPerMeter * 0.0254 + 0.5), ry = (i64)(yPelsPerMeter * 0.0254 + 0.5);
    info->fi_resolutionX = rx < 1 ? defaultDpiX : (u32)rx;
    info->fi_resolutionY = ry < 1 ? defaultDpiY : (u32)ry;
    u32 flags = IMGF_LIBRARY | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    if (bits == 1)
        flags |= IMGF_MONOCHROME;
    else if (bits >= 2 && bits <= 8)
        flags |= IMGF_COLORMAPPED;
    if (compression)
        flags |= IMGF_COMPRESSED;
    info->fi_typeFlags = flags;
}

enum { DIB_HEADER_MIN = 40, DIB_BI_RGB = 0, DIB_BI_BITFIELDS = 3, DIB_MASKS = 12 };

int AccuDibFind(const u8 *dib, size_t size, AccuDibLayout *l)
{
    std::memset(l, 0, sizeof *l);
    if (!dib || size < DIB_HEADER_MIN)
        return 0;
    u32 hsize = GetLE32(dib);
    i32 w = (i32)GetLE32(dib + 4), h = (i32)GetLE32(dib + 8);
    u32 bits = GetLE16(dib + 14), comp = GetLE32(dib + 16), used = GetLE32(dib + 32);
    if (hsize < DIB_HEADER_MIN || hsize > size || w <= 0 || h <= 0)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    if (comp != DIB_BI_RGB && comp != DIB_BI_BITFIELDS)
        return 0;
    size_t off = hsize;
    if (comp == DIB_BI_BITFIELDS && hsize == DIB_HEADER_MIN)
        off += DIB_MASKS;
    u32 colors = used ? used : bits < 16 ? (1u << bits) : 0;
    if (colors > 256 && bits < 16)
        return 0;
    if (colors > (1u << 16))
        return 0;
    l->dl_tableOffset = off;
    off += (size_t)colors * 4;
    l->dl_width = (u32)w;
    l->dl_height = (u32)h;
    l->dl_bits = bits;
    l->dl_colors = colors;
    l->dl_packed = (u32)(((u64)bits * (u32)w + 7) / 8);
    l->dl_stride = (l->dl_packed + 3) & ~3u;
    l->dl_pixelOffset = off;
    if (off > size || (u64)l->dl_stride * (u32)h > size - off)
        return 0;
    if (bits <= 8) {
        l->dl_hasTable = true;
        u32 n = colors < (1u << bits) ? colors : (1u << bits);
        std::memcpy(l->dl_table, dib + l->dl_tableOffset, (size_t)n * 4);   // the rest stays black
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
        std::memcpy(row + (size_t)k * 4, table + (size_t)index * 4, 4);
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
