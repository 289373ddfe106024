// pagesetup.h - page set-up, printing and the alpha-mask edit notice: the
// hooks the File commands call.
#pragma once
#include <windows.h>

struct VirtualImage;

// The page set-up dialog on a working copy (110 words); 1 on OK.
int  PageSetupDialog(HWND view, unsigned *record);
// Gives the image a page-setup record (from the settings with fill 1).
void PageSetupInit(VirtualImage *vi, int fill);
void PrintImage(VirtualImage *vi);
void AlphaMaskEditNotify(void *editRecord, HWND view, int code);
