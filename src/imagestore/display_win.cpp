// display_win.cpp - display capabilities.
#include "imagestore/display.h"
#include "shell/msgtable.h"
#include "shell/report.h"

DisplayInfo Display;

int DisplayInit(void)
{
    HDC dc = GetDC(nullptr);
    if (!dc) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_NO_DC));
        return 0;
    }
    int version = GetDeviceCaps(dc, DRIVERVERSION);
    int raster = GetDeviceCaps(dc, RASTERCAPS);
    Display.di_bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    Display.di_width = GetDeviceCaps(dc, HORZRES);
    Display.di_height = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(nullptr, dc);
    if (version < 0x300) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_DISPLAY_V3));
        return 0;
    }
    if (!(raster & RC_BITBLT)) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_DISPLAY_BITBLT));
        return 0;
    }
    return 1;
}

void DisplayDibInit(void) {}
void DisplayShutdown(void) {}

int  DisplayCacheCreate(VirtualImage *) { return 0; }
void DisplayCacheFree(VirtualImage *) {}
void DisplayCacheRecreate(VirtualImage *) {}
int  SetWindowPaletteMode(VirtualImage *, int, int) { return 0; }
void ImageViewPaint(HWND, PAINTSTRUCT *) {}

void DisplayReadBackRow(HWND, BYTE *buffer, int x0, int x1, int, int)
{
    if (x1 >= x0)
        ZeroMemory(buffer, (size_t)(x1 - x0 + 1) * 4);
}
