// clipboard_win.cpp - the internal clipboard.
#include "imagestore/clipboard.h"

int  ClipSpillOpen(void) { return 0; }
void ClipSpillClose(void) {}
void ClipExchangeClose(void) {}
void ClipPhantomDrop(void) {}
