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

void CmykRowToRgb(const u8 *in, u8 *out, u32 count)
{
    // Plain conversion until the calibrated model is in place.
    for (u32 i = 0; i < count; ++i, in += 5, out += 4) {
        int k = in[3];
        out[0] = (u8)(255 - (in[2] + k > 255 ? 255 : in[2] + k));
        out[1] = (u8)(255 - (in[1] + k > 255 ? 255 : in[1] + k));
        out[2] = (u8)(255 - (in[0] + k > 255 ? 255 : in[0] + k));
        out[3] = in[4];
    }
}
