// bmpload.h - the bitmap loader: a Windows bitmap file (.BMP) to a screen
// bitmap with a palette of its own. The toolbar's macro buttons take their
// pictures from it. The bytes are read by the portable reader in dibfile.h.
//
// The packed form is one movable, zero-filled global block: the 40-byte
// information header, the colour table (4-byte entries), the pixel bits.
#pragma once
#include <windows.h>
#include "platform/fileio.h"

// The screen bitmap of a file, or 0; the bit count of its pixels goes to
// *bitCount when given. Nothing is reported on failure.
HBITMAP LoadBmpBitmap(const char *path, int *bitCount);
// Reads the headers and the colour table at the file's position into a new
// block and leaves the file at the pixel bits; 0 on failure.
HGLOBAL ReadDibFile(PvFile file);
// Copies the block's header; image size and colour count filled in. 1.
int DibGetInfo(HGLOBAL block, BITMAPINFOHEADER *header);
// A logical palette from the block's colour table (a 3-3-2 cube for 24-bit
// pixels without one), or 0.
HPALETTE DibHandleCreatePalette(HGLOBAL block);
HPALETTE DibCreatePalette(const BITMAPINFO *info);
// A screen bitmap from a block that holds its bits; palette optional.
HBITMAP DibCreateBitmap(HGLOBAL block, HPALETTE palette);
