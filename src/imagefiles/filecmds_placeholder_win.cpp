// filecmds_placeholder_win.cpp - PLACEHOLDER bodies of the image-file
// commands until the file dialogs and export land: every dialog answers
// Cancel and nothing is opened, exported or printed.
#include "imagefiles/filecmds.h"

i32 ImageDialogMode;

int OpenImageCommand(HWND, int) { return 0; }
int ExportImageCommand(HWND, int) { return 0; }
int ExportToClipboard(HWND) { return 0; }
int ObjectFileDialog(char *, int) { return 2; }
int PrintDialog(HWND, int) { return 2; }
