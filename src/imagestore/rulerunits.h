// rulerunits.h - the rulers' units: conversions between pixels and the
// sub-units of a guides block, keeping its origin pairs consistent, the
// start-up check of the grid and ruler settings, and the tick layout the
// ruler windows draw.
#pragma once
#include "imagestore/gridtypes.h"
#include "imagestore/vimage.h"

// Sub-units of the block's unit to pixels at resolution r.
i32 RulerUnitsToPixels(const GuidesBlock *b, i32 value, i32 r);
// Pixels to sub-units of the window's ruler unit (flags 1: y counted from
// the top when the rulers say so, and the origin subtracted). The number of
// decimals of the unit (0 pixels, 2 inches, 1 mm and points), or 0 with
// nothing done when the window shows no rulers.
enum { RULERPIX_FROMORIGIN = 1 };
int RulerPixelsToUnits(const VirtualImage *vi, PvPoint *p, u32 flags);
// flags without 1: gd_rulerOrigin takes the current unit's pair; with 1:
// the pairs of the axes selected by 4 (x) and 8 (y) are recomputed from
// gd_rulerOrigin.
enum RulerConvertFlags : u32 { RULERCONV_FROMCURRENT = 1, RULERCONV_X = 4, RULERCONV_Y = 8 };
void RulerConvertUnits(GuidesBlock *b, u32 flags);
// Start-up: bad units or spacings from the configuration file take the
// defaults, then the grid's and GlobalGuides' unit pairs are filled.
void GridRulerInitUnits(void);

// Index 0..3 of a ruler unit code, or -1.
int RulerUnitIndex(i32 units);
// Label divisor and suffix of a unit.
i32 RulerLabelDivisor(i32 units);
const char *RulerLabelSuffix(i32 units);

// The visible span of pixels in the unit's sub-units at resolution r.
i32 RulerSpanUnits(i32 units, i32 pixels, i32 r);
// Tick step for a span of S sub-units over A pixels: 5, 10, 50, 100, then
// doubling; *largest gets the largest candidate tried (100 or more).
i32 RulerChooseStep(i32 span, i32 avail, i32 *largest);
// Length of the tick of value (relative to the origin) with the chosen
// step and largest candidate; full is the major tick's length.
i32 RulerTickLength(i32 relative, i32 step, i32 largest, i32 full);
// The label of a major tick: (relative / divisor) and the unit's suffix.
void RulerLabel(i32 units, i32 relative, char *out, size_t outSize);
