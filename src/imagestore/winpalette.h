// winpalette.h - screen palettes of image windows on displays of 256
// colours or fewer: the shared 6 x 6 x 6 cube palette and each window's
// palette record, selected into a device context around each draw.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;

struct WindowPalette {
    HPALETTE wp_palette;       // the palette selected for drawing
    u32 wp_flags;              // WPAL_SHARED: the cube, never deleted here
    u32 wp_mode;               // the mode bits the record was set up with
    i32 wp_entries;            // palette entries (256 for the cube)
    LOGPALETTE *wp_logPalette; // the entries behind the palette
};
enum { WPAL_SHARED = 0x1 };

// The cube, from DisplayInit to DisplayShutdown.
extern HPALETTE CubePalette;
extern LOGPALETTE *CubeLogPalette;
// Colour table of 8-bit cube rows: the cube's colours as RGBQUADs.
extern RGBQUAD CubeColorTable[256];

HPALETTE InitCubePalette(void);
void FreeCubePalette(void);
int  WindowPaletteAlloc(VirtualImage *vi, const WindowPalette *initial);
void WindowPaletteFree(VirtualImage *vi);
HPALETTE GetWindowPaletteHandle(const VirtualImage *vi);
LOGPALETTE *GetWindowLogPalette(const VirtualImage *vi);
// restore 0: selects the window's palette into dc, realizes it and
// returns the entries realized (-1 without a palette). restore 1: puts
// back the palette the last selection replaced when dc is that context
// (0), else forgets it (-1).
int  SelectWindowPalette(const VirtualImage *vi, HDC dc, int restore);
