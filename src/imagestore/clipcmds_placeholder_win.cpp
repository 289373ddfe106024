// clipcmds_placeholder_win.cpp - PLACEHOLDER bodies of the internal
// clipboard's commands until the clipboard work lands: it is never busy,
// holds nothing, and its commands do nothing.
#include "imagestore/clipcmds.h"

int ClipIsBusy(void) { return 0; }
int ClipHoldsImage(void) { return 0; }
int ClipRowsFromSystem(void) { return 0; }
int ClipToNewImageCmd(HWND, int) { return 0; }
int ClipLoadFileCmd(HWND) { return 0; }
int ClipSaveFileCmd(HWND) { return 0; }
void ClipEmpty(void) {}
int ClipToSystemCmd(HWND) { return 1; }
int ClipFromSystemCmd(HWND) { return 1; }
