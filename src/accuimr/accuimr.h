// accuimr.h - the calls of accuimr5.dll, the image-format library, as the
// program imports them (by ordinal, at load time).
//
// Every call uses the stdcall convention; header and row callbacks use the
// C convention, the progress callback stdcall. Image handles and file
// handles are pointer-sized. Results: 0 or a handle of 0 or more for
// success, a negative library result for a failure (-1 out of memory,
// -2 file not found, -3 corrupted file, -6 unable to create file, -7 format
// not supported, -9 disk full, -11 page not found, -12 disk read error,
// -13 bad handle, -18 user cancel, -21 pixel depth unsupported).
//
// Reading a file's header:  AccuLibReadFile(file, 0, page, rows, user, header)
//   calls header(BITMAPINFO with colour table, user) first (its
//   compression is the file's: BI_RLE8 or BI_RLE4 for a run-length BMP,
//   else BI_RGB; its resolution 0 when the file stores none); its -18 ends
//   the read there (and is the result); otherwise rows(row, user, index,
//   bytes) per row, index 0 the top row.
// Loading a page as a DIB:  AccuLibSetLoadSize(w, h) (0, 0: own size);
//   AccuLibSetProgress(user, cb, 1); h = AccuLibLoadPage(file, 0, page)
//   or AccuLibLoadFile(path); AccuLibSetProgress(user, cb, 0);
//   AccuLibGetDIB(h, &w, &h, &bits) -> global memory of a packed DIB that
//   stays the library's; AccuLibFreeImage(h).
// Writing:  AccuLibWriteFile(file, BITMAPINFO, format id, rows, user) pulls
//   every row (index 0 the bottom row) and writes the whole file.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

#ifdef ACCUIMR_BUILD
#define ACCUAPI extern "C" __declspec(dllexport)
#else
#define ACCUAPI extern "C" __declspec(dllimport)
#endif

// Library format ids written by AccuLibWriteFile.
enum AccuLibFormat {
    ACCU_TIF = 0, ACCU_BMP = 1, ACCU_PCX = 2, ACCU_TGA = 3, ACCU_GIF = 4,
    ACCU_TIF_LZW = 9, ACCU_BMP_RLE = 12, ACCU_JPG = 13,
};

enum AccuLibResult {
    ACCU_OK = 0, ACCU_ERR_MEMORY = -1, ACCU_ERR_NOFILE = -2, ACCU_ERR_CORRUPT = -3,
    ACCU_ERR_CREATE = -6, ACCU_ERR_FORMAT = -7, ACCU_ERR_DISKFULL = -9,
    ACCU_ERR_PAGE = -11, ACCU_ERR_READ = -12, ACCU_ERR_HANDLE = -13,
    ACCU_ERR_CANCEL = -18, ACCU_ERR_DEPTH = -21,
};

// The information block of AccuLibFileInfo: words 1 and 2 width and height,
// 3 bits per pixel, 4 pages, 5 library format id of the file, 6 and 7 the
// resolution numbers (pixels per metre; their ratio gives the pixel aspect).
enum { ACCU_INFO_WORDS = 16 };

typedef int (__cdecl *AccuLibHeaderFn)(const BITMAPINFO *header, void *user);
typedef int (__cdecl *AccuLibRowFn)(u8 *row, void *user, int rowIndex, int byteCount);
typedef int (__stdcall *AccuLibProgressFn)(void *user, int n);

ACCUAPI INT_PTR __stdcall AccuLibFreeImage(INT_PTR image);                                   // 4
ACCUAPI INT_PTR __stdcall AccuLibLoadFile(const char *path);                                 // 5
ACCUAPI HGLOBAL __stdcall AccuLibGetDIB(INT_PTR image, int *width, int *height, int *bits);  // 6
ACCUAPI INT_PTR __stdcall AccuLibLoadPage(HANDLE file, INT_PTR zero, int page);              // 12
ACCUAPI int __stdcall AccuLibReadFile(HANDLE file, INT_PTR zero, int page, AccuLibRowFn rows,
                                      void *user, AccuLibHeaderFn header);                // 14
ACCUAPI int __stdcall AccuLibWriteFile(HANDLE file, const BITMAPINFO *info, int formatId,
                                       AccuLibRowFn rows, void *user);                    // 15
ACCUAPI int __stdcall AccuLibSetJpegQuality(int quality);                                    // 40
ACCUAPI int __stdcall AccuLibSetProgress(void *user, AccuLibProgressFn callback, int install); // 51
ACCUAPI int __stdcall AccuLibPageCount(const char *path);                                    // 52
ACCUAPI int __stdcall AccuLibFileInfo(const char *path, i32 *info);                          // 78
ACCUAPI int __stdcall AccuLibSetLoadSize(int width, int height);                             // 79
