// readout.h - the status readouts of a rubber-band rectangle and of the
// pick frame's transform, in the rulers' unit.
//
// Usage: StatusFormatRect or StatusFormatTransform build the text; the
// Windows build prints it in the status message pane. A unit class says how
// values are held: 0 whole units ("%d"), 1 tenths ("%.1f" of x 0.1), 2
// hundredths ("%.2f" of x 0.01).
#pragma once
#include <stddef.h>
#include "platform/pvbase.h"

struct VirtualImage;

// Converts an image-pixel pair into the rulers' unit (origin 1: relative
// to the ruler origin) and gives the unit class. Default: pixels, class 0.
extern int (*RulerPixelsToUnitsHook)(VirtualImage *vi, i32 pair[2], int origin);

// Appends n number formats of the class, joined by ",".
void AppendUnitFormats(char *text, size_t size, int unitClass, int n);
// "Llc=x,y Urc=x,y Siz=w,h" of an image-pixel rectangle in any corner order.
void StatusFormatRect(VirtualImage *vi, const i32 rect[4], char *out, size_t size);
// "Sca=sx,sy Ang=a Skw=s Siz=w,h Loc=x,y"; angle and skew in tenths.
void StatusFormatTransform(VirtualImage *vi, double scaleX, double scaleY, i32 angle, i32 skew,
                           const i32 sizePair[2], const i32 locPair[2], char *out, size_t size);
