// densreadout.h - the densitometer's readout texts: up to two blocks of
// colour values (RGB, HLS or CMYK) and the point's coordinates in a unit.
#pragma once
#include "rastertools/densample.h"

enum { DENS_BLOCKS = 2, DENS_FIELDS = 5, DENS_TEXT = 24 };

struct DensitometerReadout {
    // Per block: the model shown (0 none, 1 RGB, 2 HLS, 3 CMYK), its
    // labels and values; the fifth field only for CMYK.
    i32  dr_model[DENS_BLOCKS];
    char dr_label[DENS_BLOCKS][DENS_FIELDS][8];
    char dr_value[DENS_BLOCKS][DENS_FIELDS][DENS_TEXT];
    char dr_x[DENS_TEXT], dr_y[DENS_TEXT];   // empty when the coordinates are off
    char dr_unit[8];
};

// Fills the readout from a sampled colour and its image point (rows from
// the bottom; yShown already turned for a ruler origin at the top).
// Resolutions of 0 count as 72 dots per inch.
void DensitometerFormatTexts(const DensitometerSettings *settings, const ColorRec *color,
                             i32 x, i32 yShown, u32 xResolution, u32 yResolution,
                             DensitometerReadout *out);
