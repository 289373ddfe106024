// rtcmds.h - raster-tool services the commands call: the pending fill, the
// brush tool's stroke finish, the alpha-mask file commands and the
// calibration dialogs.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;

// 1 while a fill waits to be applied in the image.
int FillIsPending(const VirtualImage *vi);
// The brush tool's message handler (UM_TOOLFINISH ends a stroke).
LRESULT BrushToolProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// The alpha-mask edit record's state word (bit 0: something to apply).
u32 AlphaMaskEditState(void);
// Alpha-mask file commands; 1 when the command ran.
int AlphaMaskSaveCmd(HWND view);
int AlphaMaskLoadCmd(HWND view, int commandId);
// Calibration dialogs; 1 on OK. Their change flags stay in the modules.
int CalibDialog(HWND view);
int CmykCalibDialog(HWND view);
extern u32 CalibChangeFlags;
extern u32 CmykCalibChangeFlags;
// Redraws the other image windows (1) or this one (0).
void CalibRedrawWindows(HWND view, int others);
void CmykCalibRedrawWindows(HWND view, int others);
