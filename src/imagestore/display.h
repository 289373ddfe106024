// display.h - the screen display: capabilities read at start-up, the
// shared screen DIB section through which deep rows reach the screen,
// ZStretchDIBits, the display cache of each view, and the painting of
// image views.
//
// Every operation that draws, or touches a display cache or the shared
// DIB section, runs under VILock: task threads draw rows too.
#pragma once
#include <windows.h>
#include "imagestore/disprows.h"
#include "platform/pvbase.h"
#include "imagestore/vimage.h"

struct DisplayInfo {
    int di_bytesPerPixel;   // bits per pixel / 8
    int di_bitsPerPixel;    // BITSPIXEL x PLANES of the screen
    int di_width;           // HORZRES
    int di_height;          // VERTRES
    int di_width2;          // the same again; readers use either pair
    int di_height2;
    int di_aspect;          // 100
};
extern DisplayInfo Display;

// True on displays of 8 bits per pixel or less: images are shown through
// the colour cube.
inline bool DisplayIsPalette(void) { return Display.di_bitsPerPixel <= 8; }

// {==== start-up and the shared DIB section =====
// Reads the display capabilities; on a display the program cannot use,
// shows the reason and returns 0.
int  DisplayInit(void);
// First-use set-up of the DIB header template and the CreateDIBSection
// entry; installs the image store's row push. Idempotent.
void DisplayDibInit(void);
void DisplayShutdown(void);
// Makes the shared section at least `rows` high (screen width); 1 when it
// was (re)made.
int  DisplayDibGrow(VirtualImage *vi, int rows);
// Test and fall-back switch: 1 draws without the DIB section (converted
// rows in bands).
extern int DisplayDibDisabled;

// Exported: StretchDIBits with a fourteenth argument of flags. The source
// rectangle must lie inside the bitmap the header describes; anything else
// draws nothing and returns 0. Returns the number of source rows drawn.
enum { ZSTRETCH_NOCALIB = 0x200 };
extern "C" __declspec(dllexport) int WINAPI ZStretchDIBits(
    HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
    const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop, DWORD flags);

// {==== display caches =====
// Cache policy (CACHE=): 4 every window, 2 only the active one, 1 none.
extern i32 DisplayCachePolicy;
// THOLD=: percent, 0 = no limit.
extern i32 DisplayCacheLimit;

// Batch modes of DisplayBatch.
enum { BATCH_OPEN = 1, BATCH_FLUSH = 2, BATCH_THRESHOLD = 4 };
// Modes of DisplayCacheMode and its answers.
enum { CACHE_MODE_PARTLY = 0x200, CACHE_MODE_BROKEN = 0x400, CACHE_MODE_INVALID = 0x800,
       CACHE_MODE_VALID = 0x1000 };
enum { CACHE_IS_INVALID = 2048, CACHE_IS_PARTLY = 512, CACHE_IS_VALID = 0, CACHE_NONE = -1 };

int  DisplayCacheCreate(VirtualImage *vi);
int  DisplayCacheCreateBand(VirtualImage *vi, int rows);
void DisplayCacheRecreate(VirtualImage *vi);
void DisplayCacheFree(VirtualImage *vi);
int  DisplayBatch(VirtualImage *vi, u32 mode, HDC dc, int rows);
// Shows (or gathers) the 32-bit pixels of client columns x0..x1 of a
// client row; row[0] is column x0.
int  DisplayRow(VirtualImage *vi, const u32 *row, int x0, int x1, int clientRow);
int  DisplayCacheStoreRow(VirtualImage *vi, const u32 *row, int x0, int x1, int cacheRow, int dither);
// Draws a client rectangle (right, bottom exclusive) from the cache, or
// from the image without one.
void DisplayFlushRect(HWND view, VirtualImage *vi, HDC dc, const RECT *r);
void RepaintImageView(VirtualImage *vi, const RECT *r);
// The displayed pixels of client columns x0..x1 of a client row; 1, or 0.
int  DisplayReadBackRow(VirtualImage *vi, u32 *out, int x0, int x1, int clientRow);
// The view row showing image row `imageRow` whose columns ix0..ix1 are in
// `pixels` (the image's bytes per pixel): allocated (MemFree it) into
// *out, with its first view column and count; *out stays null when no
// view row shows that span.
void DisplayZoomImageRow(HWND view, const u8 *pixels, u32 **out, int ix0, int ix1, int imageRow,
                         int *firstColumn, int *count);
// Moves the cache contents by dx, dy client pixels; 1 when moved.
int  DisplayScrollCache(VirtualImage *vi, int dx, int dy);
int  DisplayCacheMode(VirtualImage *vi, u32 mode);
int  DisplayCacheInvalidate(VirtualImage *vi);
int  DisplayCacheHasPoint(VirtualImage *vi, int x, int y);

// {==== palettes =====
// Palette mode of a window on palette displays; 0, or -3 out of memory.
int  SetWindowPaletteMode(VirtualImage *vi, int mode, int flags);

// {==== painting =====
// Paints the update region of an image view (between BeginPaint and
// EndPaint); put off, the region remembered, while a task holds the image.
void ImageViewPaint(HWND view, PAINTSTRUCT *ps);
// Shows a written span of image row y on every view row showing it.
void DisplayPushRow(HWND view, const u8 *pixels, u32 x0, u32 x1, u32 y);
