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

// The generic file dialog ("RWFILE"): path (PV_MAX_PATH, in/out), dir
// (in/out, or null), default extension, mode (1 save, else open), title,
// filter string, filterIndex (in/out, or null). 1 OK, 2 otherwise.
int FileDialog(HWND owner, char *path, char *dir, const char *defExt, int mode, const char *title,
               const char *filter, int *filterIndex);
// The "File Information" box of a file (busy: the library could not be asked).
void FormatFileInfoText(const char *path, int busy);

// Seams for tests: called at the end of each file dialog's set-up (a test
// types a name and posts IDOK); the print dialog's call (PrintDlgA).
struct tagOFNA;
extern void (*FileDialogTestSeam)(HWND dialog, struct tagOFNA *ofn);
struct tagPDA;
extern BOOL (WINAPI *PrintDlgSeam)(struct tagPDA *pd);
