// calib.h - monitor calibration of screen rows.
//
// Every deep pixel row shown on the screen passes through CalibrateBuffer,
// which maps the blue, green and red bytes of each pixel through the
// monitor's three lookup tables. Outside callers may call it too.
#pragma once
#include "platform/pvbase.h"

enum CalibFlags : u32 {
    CALIB_COPY = 0x1,   // map a copy (at most one screen row of 4-byte pixels)
};

// Maps `count` pixels lying `bytesPerPixel` apart; returns the pixels that
// were mapped: the given buffer, or with CALIB_COPY a copy of it. Rows of
// fewer than 3 bytes per pixel come back unchanged.
u8 *CalibrateBuffer(u8 *pixels, i32 count, i32 bytesPerPixel, u32 flags);
