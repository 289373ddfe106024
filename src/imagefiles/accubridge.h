// accubridge.h - reading and writing image files through accuimr5.dll.
//
// Every call into the library but the page count of AskImagePage runs
// while the image-library mutex is held: the preview and the information
// read give up when another thread holds it, the size and import reads
// wait, the save asks first and then waits.
//
// An import read:
//   AccuImportDIB dib = {}; dib.id_page = page;
//   if (AccuReadImportDIB(path, wantedSize or null, &dib)) {
//       for (y = 0; y < dib.id_height; y++) ImportDIBNextRow(&dib, &row);  // bottom row first
//       FreeImportDIB(&dib);
//   }
#pragma once
#include <windows.h>
#include "imagefiles/imgfilelib.h"
#include "platform/pvbase.h"

struct TaskDesc;
struct ImageFileInfo;

// The image-library mutex: 0 until first use.
extern HANDLE ImageLibMutex;
// Bit 0: compressed TIFF files stay on the program's own reader.
extern u32 ImageLibOptions;

// The mutex handle: the current one when set, else a new unnamed one.
HANDLE ImageFileMutexOpen(HANDLE current);

// One file page loaded by the library as a DIB.
struct AccuImportDIB {
    BITMAPINFOHEADER *id_header;     // the locked DIB, or null
    INT_PTR id_image;                // the library image, -1 none
    HGLOBAL id_dib;
    const u8 *id_bits;               // pixel rows, the bottom row first
    u32 id_width, id_height, id_bitsPerPixel;
    u32 id_stride, id_packed;
    const u8 *id_colorTable;         // id_table, or null for 16 bits and more
    u8 *id_rowBuffer;                // max(width, packed) x 4 bytes
    u32 id_nextRow;
    i32 id_page;                     // set by the caller, from 0
    u32 id_flags;                    // bit 1: loaded
    u8 id_table[256 * 4];            // 2^bits entries, black past the file's colours
};

enum { ACCU_DIB_LOADED = 0x2 };

// Header callback of the information reads: fills the ImageFileInfo given
// as user data; always -18, so that the read ends after the header.
int __cdecl AccuHeaderOnlyCallback(const BITMAPINFO *header, void *info);
// Row callback of the library's reads: the program starts no whole-file
// read into a window, so any row ends the read.
int __cdecl AccuReadRowCallback(u8 *row, void *state, int rowIndex, int byteCount);

// Width, height and bits of a page from its header: 1 read, 0 failed.
int  AccuGetImageSize(const char *path, i32 size[2], u32 *bits, int page);
// Loads the page at the wanted size (null: its own) for row reading.
int  AccuReadImportDIB(const char *path, const i32 *wantedSize, AccuImportDIB *dib);
// The next row (bottom first) as 4 bytes per pixel in *row; null skips it.
void ImportDIBNextRow(AccuImportDIB *dib, u8 **row);
void FreeImportDIB(AccuImportDIB *dib);

// 0 single-page file (page 0), 1 page chosen (or not asked), -1 cancelled.
int  AskImagePage(const char *path, int *page, int ask);
// "Multiple Page Image" (in: the page count; out: the value typed) and
// "PhotoCD Options" (in/out: resolution index 0..5): the dialog result,
// -1 when the dialog cannot be made.
INT_PTR ImagePageDialog(HWND owner, int *value);
INT_PTR PhotoCDOptionsDialog(HWND owner, int *index);

// The open dialog's preview read: the picture box's client size becomes
// *width x *height, *buffer (MemAlloc'ed, 4 bytes a pixel, B, G, R, 0, the
// bottom row first) is filled with the window colour and the file's first
// image fitted and centred by the pixel aspects. 1 finished (*buffer null
// after a failure), 0 when stopped by `abort`, the library was busy or the
// control is gone. abort (may be null) is polled at every step and by the
// library's load.
int  AccuPreviewFile(HWND control, const char *path, int (*abort)(void), u8 **buffer, u32 *width, u32 *height);
// The pixel aspects of the preview (percent): files without one, the screen.
extern u16 DefaultPreviewAspect, ScreenPreviewAspect;

// How a file of a type is read: 0 natively, 1 through the library, 1025
// through the library with a page to choose (askPage).
int  ImageFileUsesLibrary(const char *path, int type, int askPage);

// Writes the export's image through the library: 0 written, 1 failed (shown).
int  AccuSaveImage(TaskDesc *task);
// 256 grey entries (B, G, R, 0 = i, i, i, 0).
void GreyPalette(RGBQUAD *table);

