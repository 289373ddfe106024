// clipboard_win.cpp - the internal clipboard.
#include "imagestore/clipboard.h"

int  ClipSpillOpen(void) { return 0; }
void ClipSpillClose(void) {}
void ClipExchangeClose(void) {}
void ClipPhantomDrop(void) {}

void ClipboardImageSize(int *width, int *height) { *width = *height = 0; }
int  ClipboardImageIsCmyk(void) { return 0; }
int  SysClipImageSize(SIZE *) { return 0; }
