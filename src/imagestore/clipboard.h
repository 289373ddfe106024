// clipboard.h - the internal clipboard and its exchange with the Windows
// clipboard.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct ClipboardRec;

// Opens / closes the clipboard spill file; 0 on success (reported).
int  ClipSpillOpen(void);
void ClipSpillClose(void);
// Ends the Windows clipboard exchange and drops the clipboard's phantom
// window.
void ClipExchangeClose(void);
void ClipPhantomDrop(void);

// Size of the own clipboard's image (0, 0 when it holds none) and whether
// that image is CMYK.
void ClipboardImageSize(int *width, int *height);
int  ClipboardImageIsCmyk(void);
// 1 with the size of the image on the Windows clipboard; 0 when another
// window holds the clipboard open, there is no image or it cannot be read.
int  SysClipImageSize(SIZE *size);

// Copies the inclusive rectangle (x0, y0)-(x1, y1) of the view's image to
// the Windows clipboard as a device-independent bitmap (command 6140,
// mask flag 0): 0, or -4 after the failure was reported.
int  ClipCopyRows(HWND view, ClipboardRec *clip, i32 x0, i32 y0, i32 x1, i32 y1,
                  i32 commandId, i32 maskFlag);
