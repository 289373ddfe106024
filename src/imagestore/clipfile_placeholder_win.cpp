// clipfile_placeholder_win.cpp - PLACEHOLDER for the internal clipboard's
// file commands until they land: nothing is loaded or saved.
#include "imagestore/clipcmds.h"

int ClipLoadFileCmd(HWND) { return 2; }
int ClipSaveFileCmd(HWND) { return 2; }
