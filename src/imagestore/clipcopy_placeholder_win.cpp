// clipcopy_placeholder_win.cpp - PLACEHOLDER for the copy of image rows to
// the Windows clipboard until the clipboard exchange lands: nothing is
// copied and the caller hears a reported failure.
#include "imagestore/clipboard.h"

int ClipCopyRows(HWND, ClipboardRec *, i32, i32, i32, i32, i32, i32) { return -4; }
