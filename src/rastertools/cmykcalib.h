// cmykcalib.h - conversion of pixel rows between CMYK inks and RGB
// through the CMYK calibration tables.
#pragma once
#include "platform/pvbase.h"

enum { CMYK_TO_RGB = 1 };   // any other mode converts RGB to CMYK

// Converts `count` pixels in place. Mode CMYK_TO_RGB: pixels of `bpp`
// bytes (yellow, magenta, cyan, black[, alpha]) become 4-byte B, G, R, A
// pixels written from the row's start (alpha = the fifth byte, else 0).
// Other modes: 4-byte B, G, R, A pixels become `bpp`-byte ink pixels.
// The record argument is not used: the calling thread's tables are.
void CmykConvertRow(void *record, u8 *pixels, i32 count, i32 bpp, int mode);
