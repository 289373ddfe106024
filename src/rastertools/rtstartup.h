// rtstartup.h - start-up and shut-down of the raster tools: default
// palette, calibration, densitometer and brush tool.
#pragma once
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/colorrec.h"

#include "rastertools/palette.h"

struct SettingsBlock;

// A settings block starts with the default palette and the master ramp.
void PaletteSettingsInit(SettingsBlock *block);

// The densitometer (densitometer.h).
int  DensitometerShow(void);
void DensitometerDestroy(void);
int  BrushToolOp(void *viewWindow, int operation);
