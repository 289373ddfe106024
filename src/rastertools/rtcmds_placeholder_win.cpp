// rtcmds_placeholder_win.cpp - PLACEHOLDER bodies of the raster-tool
// services until the fill, brush and alpha-mask work lands: no fill is
// pending, nothing runs.
#include "rastertools/rtcmds.h"

int FillIsPending(const VirtualImage *) { return 0; }
LRESULT BrushToolProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
u32 AlphaMaskEditState(void) { return 0; }
int AlphaMaskSaveCmd(HWND) { return 0; }
int AlphaMaskLoadCmd(HWND, int) { return 0; }
