// rtstartup.h - start-up and shut-down of the raster tools: default
// palette, calibration, densitometer and brush tool.
#pragma once
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/colorrec.h"

struct PaletteTable;

// Expands the 768-byte B,G,R table at the start of the palette in place.
void PaletteFromRgbTable(PaletteTable *palette);
void PaletteCopyRampStrip(void);
extern PaletteTable DefaultPalette;
// Reads a palette file into the palette; 0 or an error code.
int  ReadPaletteFile(const char *path, PaletteTable *palette);
// The densitometer (densitometer.h).
int  DensitometerShow(void);
void DensitometerDestroy(void);
int  BrushToolOp(void *viewWindow, int operation);
