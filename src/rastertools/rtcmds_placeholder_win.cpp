// rtcmds_placeholder_win.cpp - PLACEHOLDER bodies of the raster-tool
// services until the fill, brush, alpha-mask and calibration work lands:
// no fill is pending, dialogs answer Cancel, nothing runs.
#include "rastertools/rtcmds.h"

u32 CalibChangeFlags;
u32 CmykCalibChangeFlags;

int FillIsPending(const VirtualImage *) { return 0; }
LRESULT BrushToolProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
u32 AlphaMaskEditState(void) { return 0; }
int AlphaMaskSaveCmd(HWND) { return 0; }
int AlphaMaskLoadCmd(HWND, int) { return 0; }
int CalibDialog(HWND) { return 2; }
int CmykCalibDialog(HWND) { return 2; }
void CalibRedrawWindows(HWND, int) {}
void CmykCalibRedrawWindows(HWND, int) {}
