// rampshade.h - the ramp preview's picture: a descriptor's gradient over a
// buffer of 4-byte pixels (blue, green, red, unused), rows top first,
// rendered through the object fills' gradient mesh and row shading.
#pragma once
#include "platform/pvbase.h"
#include "rastertools/rampdesc.h"

// 1 when the buffer was rendered, 0 when it stays as it was (the caller
// fills it with grey 128 first). Rows are computed at the pixel size of
// the active image (bpp 5 for CMYK: its inks go through the CMYK
// calibration) and arrive as colour.
int RampPreviewRender(u8 *pixels, i32 width, i32 height, const RampDescriptor *d);
int RampPreviewRenderAt(u8 *pixels, i32 width, i32 height, const RampDescriptor *d, u32 bpp);
// Lays count computed pixels (B, G, R, alpha) over a row of the preview
// under their alpha; the preview's fourth byte is left as it was.
void RampPreviewMergeRow(u8 *dst, const u8 *src, i32 count);
