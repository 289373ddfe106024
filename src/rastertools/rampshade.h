// rampshade.h - the ramp preview's picture: a descriptor's gradient over a
// buffer of 4-byte pixels (blue, green, red, unused), rows top first.
#pragma once
#include "platform/pvbase.h"
#include "rastertools/rampdesc.h"

// 1 when the buffer was rendered, 0 when it stays as it was (the caller
// fills it with grey 128 first).
int RampPreviewRender(u8 *pixels, i32 width, i32 height, const RampDescriptor *d);
