// calib_placeholder.cpp - monitor calibration until the calibration tables
// are built: every row is shown as it is.
#include "rastertools/calib.h"

u8 *CalibrateBuffer(u8 *pixels, i32, i32, u32)
{
    return pixels;
}
