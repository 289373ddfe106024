// objects/edit/objtextoptions.h - the Text Options dialog: the Windows font chooser on
// template 28100 with the program's own hook, editing a TextStyleBlock.
#pragma once
#include <windows.h>
#include "objects/model/textstyle.h"

enum {
    TEXT_OPTIONS_DIALOG = 28100,
    TO_SIZE_SPIN = 28102, TO_WIDTH_SPIN = 28103,
    TO_ALIGN_LEFT = 28104, TO_ALIGN_RIGHT = 28106,
    TO_TRACK_SLIDER = 28107, TO_TRACK_EDIT = 28108,
    TO_SPACE_SLIDER = 28109, TO_SPACE_EDIT = 28110,
    TO_FACE_EDIT = 28111, TO_SAMPLE = 28113, TO_SAMPLE_EDIT = 28115,
    TO_HELP = 6820, TO_FACE_LIST = 1136, TO_STYLE_LIST = 1137,
};

// Runs the dialog on the block: 1 when the style is to be taken (OK, a
// queue playing without dialogs, or the first run), else 2.
int TextOptionsDialog(HWND window, TextStyleBlock *block);
UINT_PTR CALLBACK TextOptionsHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the sample and takes the chosen face, weight and italic into the
// dialog's working style.
void TextOptionsDrawSample(HWND dialog, const RECT *rect, TextStyleBlock *block, HDC dc);

// Test seam: called at the end of the hook's WM_INITDIALOG (null: none).
extern void (*TextOptionsInitSeam)(HWND dialog);
// Set at start; cleared after the dialog's first run.
extern int TextOptionsFirstUse;
