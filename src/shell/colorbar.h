// colorbar.h - the colour bar (palette bar) at the bottom of the frame: a
// strip of the thread's palette patches between two scroll arrows.
#pragma once
#include "platform/pvbase.h"

enum {
    PALETTE_BAR_HEIGHT = 18,              // the controls' height and one patch's side
    PALETTE_BAR_LEFT_ARROW = 7100,
    PALETTE_BAR_RIGHT_ARROW = 7101,
    PALETTE_BAR_BOX = 7102,
};

#ifdef _WIN32
#include <windows.h>
extern HWND PaletteBarWindow;             // the bar, 0 when none
#endif
extern i32 PaletteFirstVisible;           // palette index of the leftmost patch
extern i32 PaletteVisibleCount;           // patches shown, the last possibly cut

// Shows, creates or destroys the colour bar by PaletteWindowVisible.
void ShowPaletteBar(void);
// Redraws the bar from the thread's palette.
void RedrawPaletteBar(void);
// Places the bar above a status bar of the given height; 19, or 0 without
// a bar.
int  LayoutPaletteBar(int statusHeight, int clientHeight, int clientWidth);

// The bar's arithmetic (no window needed):
// the patches shown in a box of boxWidth with patches of side h, pulling
// *first back so that a strip scrolled to the end fills the box;
i32  PaletteBarFit(i32 *first, i32 boxWidth, i32 h);
// the first patch after an arrow click (direction below 1: back);
i32  PaletteBarScroll(i32 first, i32 visible, i32 direction, i32 step);
// the palette index under box pixel x, at most 255.
i32  PaletteBarIndexAt(i32 first, i32 x, i32 h);
