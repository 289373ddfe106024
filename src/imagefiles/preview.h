// preview.h - the thumbnail preview of the image open dialog.
#pragma once
#include <windows.h>

// Builds and shows a thumbnail of the file in the picture box, synchronously
// (path null or empty: nothing).
void PreviewStart(HWND pictureBox, const char *path);
// Previews never run on a thread of their own: stopping does nothing and no
// preview is ever running.
void PreviewStop(void);
int  PreviewRunning(void);
