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
// Calibration dialogs (their layouts are absent: they never confirm);
// the change flags are merged into the records in use
// (CalibMaster.cal_flags, CmykCalibMaster.cc_flags).
int CalibDialog(HWND view);
int CmykCalibDialog(HWND view);
// Redraws every image window but this one, then the toolbox and colour
// bar (others 1), or only this one (0).
void CalibRedrawWindows(HWND view, int others);
void CmykCalibRedrawWindows(HWND view, int others);
// Mask edit commands 30906..30908 (an empty task) and 30911 (refresh).
int AlphaMaskEditCmd(HWND view, int command);
// Seams of the mask commands' dialogs: the image file dialog (imagefiles/
// filedlg.h) and the mask save options (1 confirmed, 2 cancelled).
struct SaveOptions;
typedef int (*AlphaMaskFileDialogFn)(HWND owner, char *path, VirtualImage *vi, char *dir, int mode,
                                     const char *title, int *filterIndex, int *formatIndex, u32 requireMask);
extern AlphaMaskFileDialogFn AlphaMaskFileDialogSeam;
extern int (*AlphaMaskOptionsSeam)(HWND owner, SaveOptions *options);
// The save-options dialog of a mask save on its options: 1 confirmed
// (options edited in place), 2 cancelled.
int MaskSaveOptionsDialog(HWND owner, SaveOptions *options);
// The Draw-mode router that the mask tasks' completions send 6180 (tool
// refresh); ObjChildProc by default.
extern LRESULT (*AlphaMaskRouterSeam)(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
struct TaskDesc;
void AlphaMaskTaskDone(TaskDesc *task);
