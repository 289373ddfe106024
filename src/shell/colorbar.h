// colorbar.h - the colour bar (palette bar) at the bottom of the frame.
#pragma once

// Shows, creates or destroys the colour bar by PaletteWindowVisible.
void ShowPaletteBar(void);
// Redraws the bar from the thread's palette.
void RedrawPaletteBar(void);
