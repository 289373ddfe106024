// rtstartup.cpp - raster tools start-up and shut-down.
#include "rastertools/rtstartup.h"
#include "shell/errors.h"

PaletteTable DefaultPalette;

void PaletteFromRgbTable(PaletteTable *) {}
void PaletteCopyRampStrip(void) {}
int  ReadPaletteFile(const char *, PaletteTable *) { return PV_ERR_BADTYPE; }
void CalibStartupShutdown(int) {}
void CmykCalibLoadDefault(int) {}
int  DensitometerShow(void) { return 1; }
void DensitometerDestroy(void) {}
int  BrushToolOp(void *, int) { return 0; }
