// cmykcalib_placeholder.cpp - stand-in body of CmykConvertRow until the
// CMYK calibration module provides it: the conversion with empty
// contamination tables and straight black, grey and output curves.
#include "rastertools/cmykcalib.h"

void CmykConvertRow(void *, u8 *pixels, i32 count, i32 bpp, int mode)
{
    if (bpp < 4) return;
    if (mode == CMYK_TO_RGB) {
        for (i32 i = 0; i < count; i++) {
            const u8 *in = pixels + (size_t)i * bpp;
            u32 y = in[0], m = in[1], c = in[2], k = in[3], a = bpp >= 5 ? in[4] : 0;
            c += ((255 - c) * k + 255) >> 8;
            m += ((255 - m) * k + 255) >> 8;
            y += ((255 - y) * k + 255) >> 8;
            u8 *out = pixels + (size_t)i * 4;   // never ahead of the input
            out[0] = (u8)(255 - (y > 255 ? 255 : y));
            out[1] = (u8)(255 - (m > 255 ? 255 : m));
            out[2] = (u8)(255 - (c > 255 ? 255 : c));
            out[3] = (u8)a;
        }
    } else {
        for (i32 i = count - 1; i >= 0; i--) {
            const u8 *in = pixels + (size_t)i * 4;
            u8 b = in[0], g = in[1], r = in[2], a = in[3];
            u8 *out = pixels + (size_t)i * bpp;
            out[0] = (u8)(255 - b);
            out[1] = (u8)(255 - g);
            out[2] = (u8)(255 - r);
            out[3] = 0;
            if (bpp >= 5) out[4] = a;
        }
    }
}
