// pagesetup_placeholder_win.cpp - PLACEHOLDER bodies of page set-up and
// printing until they are built: the dialog answers Cancel, nothing prints.
#include "shell/pagesetup.h"

int  PageSetupDialog(HWND, unsigned *) { return 2; }
void PageSetupInit(VirtualImage *, int) {}
void PrintImage(VirtualImage *) {}
void AlphaMaskEditNotify(void *, HWND, int) {}
