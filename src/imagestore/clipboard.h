// clipboard.h - the internal clipboard and its exchange with the Windows
// clipboard.
#pragma once
#include <windows.h>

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
