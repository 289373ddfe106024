// colorpick.h - picking a colour and painting a colour swatch.
#pragma once
#include <windows.h>
#include "rastertools/colorrec.h"

// The program setting that picks the chooser: 0 the program's Color
// Palette dialog, 1 the Windows colour dialog.
extern int ColorChooser;

// 1 when a colour was taken into the record, 2 when cancelled. chooser
// -1 uses ColorChooser.
int  PickColor(HWND owner, ColorRec *color, int chooser);
// Fills the client area of a picture box with the colour; flag 2 shows
// the alpha as grey, flag 1 adds a selection frame.
void FillColorBox(HWND control, const ColorRec *color, int flags);
