// filedlg_placeholder_win.cpp - PLACEHOLDER for the image file dialog until
// the file dialogs land: the dialog is always cancelled.
#include "imagefiles/filedlg.h"

int ImageFileDialog(HWND, char *, VirtualImage *, char *, int, const char *, int *, int *, u32)
{
    return 2;
}
