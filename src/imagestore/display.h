// display.h - the display: capabilities read at start-up, the screen
// DIB section, display caches and painting of image views.
#pragma once
#include <windows.h>

struct VirtualImage;

struct DisplayInfo {
    int di_bitsPerPixel;
    int di_width;
    int di_height;
};
extern DisplayInfo Display;

// Reads the display capabilities; on a display the program cannot use,
// shows the reason and returns 0.
int  DisplayInit(void);
void DisplayDibInit(void);
void DisplayShutdown(void);

// Display cache of a view: 1 when a full cache was made.
int  DisplayCacheCreate(VirtualImage *vi);
void DisplayCacheFree(VirtualImage *vi);
void DisplayCacheRecreate(VirtualImage *vi);
// Palette mode of a window on palette displays; 0 or an error code.
int  SetWindowPaletteMode(VirtualImage *vi, int mode, int flags);
// Paints the update region of an image view.
void ImageViewPaint(HWND view, PAINTSTRUCT *ps);
// Fills a 32-bit buffer with the pixels the view shows for a row span
// (row counted up from the view's bottom).
void DisplayReadBackRow(HWND view, BYTE *buffer, int x0, int x1, int row, int flags);
