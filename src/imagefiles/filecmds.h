// filecmds.h - the image-file commands the File menu runs: opening an
// image, export to a file or the Windows clipboard, the object-file dialog
// and printing, and the small operations they share.
//
// Export (6006) in a Draw window: the dialog chooses the format and its
// options, the objects are rendered into the pixels, SaveImageWorker
// writes them (natively, or through the image-format library), and the
// canvas is refilled and the objects redrawn. The output is written beside
// the target and replaces it only when complete.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;
struct TaskDesc;
struct SaveOptions;

// Mode of the image file dialog (28203: export).
extern i32 ImageDialogMode;
// Shared by the image dialogs: the last folder; the open and export
// dialogs' filter indexes.
extern char ImageDialogDir[PV_MAX_PATH];
extern int OpenFilterIndex, ExportFilterIndex;

// Open (6001) or open a dropped file (6080): 1 when an open started.
int OpenImageCommand(HWND view, int commandId);
// Export the image to a file (6006): 1 ran, 2 refused, cancelled or short
// of memory.
int ExportImageCommand(HWND view, int commandId);
// Export the image to the Windows clipboard (6009): 0 or the copy's code,
// 2 without an image.
int ExportToClipboard(HWND view);
// The objects file dialog for a command; fills path (PV_MAX_PATH); 1 on OK.
int ObjectFileDialog(char *path, int commandId);
// The print dialog (setup 0: print, 1: print set-up); 1 on OK.
int PrintDialog(HWND view, int setup);

// The export dialog: the chosen type code, or -1 when cancelled.
int ExportImageDialog(VirtualImage *vi, SaveOptions *options, char *path);
// Writes the export described by the descriptor (an ExportJob in
// tk_owned): 0 written, 1 failed (shown).
int SaveImageWorker(TaskDesc *task);
// 0, 172 or 173: why the image must be written under a new name.
int SaveNeedsSaveAs(const VirtualImage *vi);
// Exchanges the contents of two files by name: 0, or -2 with the path
// whose rename failed copied into `second` (PV_MAX_PATH).
int FileSwap(const char *first, char *second);
// Size and "%d/%d/%d (%d:%d:%d)" last-write text of an open file.
void FileDateText(HANDLE file, char *text, u32 *size);
