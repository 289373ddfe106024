// preview_placeholder_win.cpp - PLACEHOLDER for the open dialog's thumbnail
// until the preview lands: the picture box keeps what it shows.
#include "imagefiles/preview.h"

void PreviewStart(HWND, const char *) {}
void PreviewStop(void) {}
int  PreviewRunning(void) { return 0; }
