// rtstartup.cpp - raster tools start-up and shut-down.
#include "rastertools/rtstartup.h"
#include "shell/errors.h"

PaletteTable DefaultPalette;

void PaletteFromRgbTable(PaletteTable *) {}
void PaletteCopyRampStrip(void) {}
int  ReadPaletteFile(const char *, PaletteTable *) { return PV_ERR_BADTYPE; }
int  BrushToolOp(void *, int) { return 0; }
