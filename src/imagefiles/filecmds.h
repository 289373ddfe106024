// filecmds.h - the image-file commands the File menu runs: opening an
// image, export to a file or the Windows clipboard, the object-file dialog
// and printing.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

// Mode of the image file dialog (28203: export).
extern i32 ImageDialogMode;

// Open (6001) or open a dropped file (6080): 1 when an open started.
int OpenImageCommand(HWND view, int commandId);
// Export the image to a file (6006).
int ExportImageCommand(HWND view, int commandId);
// Export the image to the Windows clipboard (6009).
int ExportToClipboard(HWND view);
// The objects file dialog for a command; fills path (PV_MAX_PATH); 1 on OK.
int ObjectFileDialog(char *path, int commandId);
// The print dialog (setup 0: print, 1: print set-up); 1 on OK.
int PrintDialog(HWND view, int setup);
