// rtcmds_placeholder_win.cpp - PLACEHOLDER bodies of the raster-tool
// services until the brush and alpha-mask edit work lands: nothing runs.
#include "rastertools/rtcmds.h"

LRESULT BrushToolProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
u32 AlphaMaskEditState(void) { return 0; }
