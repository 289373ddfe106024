// rtstartup.h - start-up and shut-down of the raster tools: default
// palette, calibration, densitometer and brush tool.
#pragma once
#include "rastertools/colorrec.h"

struct PaletteTable;

// Expands the 768-byte B,G,R table at the start of the palette in place.
void PaletteFromRgbTable(PaletteTable *palette);
void PaletteCopyRampStrip(void);
extern PaletteTable DefaultPalette;
// Reads a palette file into the palette; 0 or an error code.
int  ReadPaletteFile(const char *path, PaletteTable *palette);
void CalibStartupShutdown(int on);
void CmykCalibLoadDefault(int on);
int  DensitometerShow(void);
void DensitometerDestroy(void);
int  BrushToolOp(void *viewWindow, int operation);
// Converts a CMYK row (C, M, Y, K, A) to screen pixels (B, G, R, A).
void CmykRowToRgb(const u8 *in, u8 *out, u32 count);
