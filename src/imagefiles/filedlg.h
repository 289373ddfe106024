// filedlg.h - the image file open and save dialog.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;

// The image open or save dialog with its preview. path (PV_MAX_PATH: in the
// initial name, out the chosen path), the image record or null, dir (in/out
// the folder), mode (0 open, 1 save, 2 open with the mask choice), title,
// filterIndex (in/out), formatIndex (out, the chosen ImageFormatTable entry,
// -1 none; may be null), requireMask of the listed formats.
// 1 OK, 2 cancelled or failed.
int ImageFileDialog(HWND owner, char *path, VirtualImage *vi, char *dir, int mode,
                    const char *title, int *filterIndex, int *formatIndex, u32 requireMask);
