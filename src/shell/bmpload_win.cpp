// bmpload_win.cpp - Windows bitmap files to screen bitmaps.
#include "shell/bmpload.h"
#include "shell/dibfile.h"
#include <cstring>

// Loads a bitmap file in two steps: headers and colour table go into a movable global block first,
// and the pixel bits are appended once a palette could be made. LoadBmpBitmap drives this:
// ReadDibFile leaves the file at the bits, DibGetInfo supplies the sizes to grow the block by, and
// DibCreateBitmap converts the result through the palette. The file position must not change
// between reading the headers and reading the bits.
static DibHeader ToDibHeader(const BITMAPINFOHEADER *h)
{
    u8 raw[DIB_INFO_HEADER_BYTES];
    std::memcpy(raw, h, sizeof raw);
    DibHeader d;
    DibHeaderGet(raw, &d);
    return d;
}

HGLOBAL ReadDibFile(PvFile file)
{
    i64 p0 = FileTell(file);
    if (p0 < 0)
        return nullptr;
    ImgIo io;
    ImgIoFromFile(&io, file);
    DibFileInfo info;
    if (DibReadHeader(&io, (u64)p0, &info) != DIB_FILE_OK)
        return nullptr;
    size_t table = (size_t)info.di_colors * DIB_COLOR_ENTRY_BYTES;
    // Room for the header and table only; the block must be grown and filled before
    // DibCreateBitmap may read bits from it.
    HGLOBAL block = GlobalAlloc(GHND, DIB_INFO_HEADER_BYTES + table);
    if (!block)
        return nullptr;
    u8 *p = (u8 *)GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    DibHeaderPut(&info.di_header, p);
    std::memcpy(p + DIB_INFO_HEADER_BYTES, info.di_table, table);
    GlobalUnlock(block);
    if (FileSeek(file, (i64)info.di_bitsOffset, FSEEK_SET) < 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

int DibGetInfo(HGLOBAL block, BITMAPINFOHEADER *header)
{
    const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)GlobalLock(block);
    if (!h)
        return 0;
    *header = *h;
    GlobalUnlock(block);
    DibHeader d = ToDibHeader(header);
    if (header->biSize == DIB_INFO_HEADER_BYTES) {
        if (header->biSizeImage == 0) {
            // A top-down bitmap has a negative height: -480 means 480 rows. Widening before the
            // negation keeps the lowest 32-bit value from overflowing.
            u64 rows = header->biHeight < 0 ? (u64)(-(i64)header->biHeight) : (u64)header->biHeight;
            header->biSizeImage = (DWORD)(DibRowStride(header->biWidth, header->biBitCount) * rows);
        }
        if (header->biClrUsed == 0)
            header->biClrUsed = DibNumColors(&d);
    }
    return 1;
}

HPALETTE DibCreatePalette(const BITMAPINFO *info)
{
    if (!info || info->bmiHeader.biSize != DIB_INFO_HEADER_BYTES)
        return nullptr;
    DibHeader d = ToDibHeader(&info->bmiHeader);
    u32 n = DibNumColors(&d);
    if (n > DIB_MAX_COLORS)
        return nullptr;
    // Without a table just 24-bit pixels get the cube; other depths yield no palette, and
    // LoadBmpBitmap then returns no bitmap.
    if (n == 0 && info->bmiHeader.biBitCount != 24)
        return nullptr;
    u32 entries = n ? n : 256;
    struct {
        WORD version, count;
        PALETTEENTRY e[DIB_MAX_COLORS];
    } pal = {};
    pal.version = 0x300;
    pal.count = (WORD)entries;
    for (u32 i = 0; i < entries; ++i) {
        PALETTEENTRY &e = pal.e[i];
        if (n) {
            const RGBQUAD &q = info->bmiColors[i];
            e.peRed = q.rgbRed;
            e.peGreen = q.rgbGreen;
            e.peBlue = q.rgbBlue;
        } else {
            // A 3-3-2 colour cube for true-colour pixels.
            e.peRed = (BYTE)((i % 8) * 32);
            // Red varies fastest, then green, then blue in four steps: entry 77 gives red 5 * 32 =
            // 160, green 1 * 32 = 32 and blue 1 * 64 = 64.
            e.peGreen = (BYTE)(((i / 8) % 8) * 32);
            e.peBlue = (BYTE)((i / 64) * 64);
        }
        e.peFlags = 0;
    }
    return CreatePalette((const LOGPALETTE *)&pal);
}

HPALETTE DibHandleCreatePalette(HGLOBAL block)
{
    const BITMAPINFO *info = (const BITMAPINFO *)GlobalLock(block);
    if (!info)
        return nullptr;
    HPALETTE p = DibCreatePalette(info);
    GlobalUnlock(block);
    return p;
}

HBITMAP DibCreateBitmap(HGLOBAL block, HPALETTE palette)
{
    const BITMAPINFO *info = (const BITMAPINFO *)GlobalLock(block);
    if (!info)
        return nullptr;
    DibHeader d = ToDibHeader(&info->bmiHeader);
    const u8 *bits = (const u8 *)info + info->bmiHeader.biSize + DibPaletteSize(&d);
    HDC dc = GetDC(nullptr);
    HPALETTE old = nullptr;
    if (palette) {
        // CreateDIBitmap maps the colours through the palette realised in this context, so this
        // has to come first.
        old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    // Puts the old palette back so that the caller can delete its own, as LoadBmpBitmap does.
    if (old)
        SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
    GlobalUnlock(block);
    return bitmap;
}

HBITMAP LoadBmpBitmap(const char *path, int *bitCount)
{
    PvFile file = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (file == PV_INVALID_FILE)
        return nullptr;
    HBITMAP bitmap = nullptr;
    HGLOBAL block = ReadDibFile(file);
    if (!block) {
        FileClose(file);
        return nullptr;
    }
    BITMAPINFOHEADER header;
    DibGetInfo(block, &header);
    HPALETTE palette = DibHandleCreatePalette(block);
    if (palette) {
        // The block holds at least the rows that the width, height and bit
        // count need: the reader put their size into the header.
        DibHeader d = ToDibHeader(&header);
        SIZE_T table = DibPaletteSize(&d);
        SIZE_T total = header.biSize + table + header.biSizeImage;
        // A failed GlobalReAlloc leaves the old block valid, so its result is kept apart and the
        // GlobalFree at the end releases whichever block is current. Growing may move the block,
        // hence the fresh lock.
        if (HGLOBAL grown = GlobalReAlloc(block, total, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
            block = grown;
            if (u8 *p = (u8 *)GlobalLock(block)) {
                FileRead(file, p + header.biSize + table, header.biSizeImage);
                GlobalUnlock(block);
                bitmap = DibCreateBitmap(block, palette);
                if (bitmap && bitCount)
                    *bitCount = header.biBitCount;
            }
        }
        DeleteObject(palette);
    }
    GlobalFree(block);
    FileClose(file);
    return bitmap;
}
