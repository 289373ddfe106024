// readout.h - the status readouts of a rubber-band rectangle and of the
// pick frame's transform, in the rulers' unit.
//
// Usage: StatusFormatRect or StatusFormatTransform build the text in the
// unit of the window's rulers (pixels while it shows none); on Windows
// StatusShowRect and StatusShowTransform print it in the status message
// pane. A unit class says how values are held: 0 whole units ("%d"), 1
// tenths ("%.1f" of x 0.1), 2 hundredths ("%.2f" of x 0.01).
#pragma once
#include <stddef.h>
#include "platform/pvbase.h"

struct VirtualImage;

// Appends n number formats of the class, joined by ",".
void AppendUnitFormats(char *text, size_t size, int unitClass, int n);
// "Llc=x,y Urc=x,y Siz=w,h" of an image-pixel rectangle in any corner order.
void StatusFormatRect(VirtualImage *vi, const i32 rect[4], char *out, size_t size);
// "Sca=sx,sy Ang=a Skw=s Siz=w,h Loc=x,y"; angle and skew in tenths.
void StatusFormatTransform(VirtualImage *vi, double scaleX, double scaleY, i32 angle, i32 skew,
                           const i32 sizePair[2], const i32 locPair[2], char *out, size_t size);

#ifdef _WIN32
struct FrameTransformRecord;
// Flag bit 0 of the two below: the values are window values (y upward),
// mapped to image pixels first; a rectangle that does not map shows
// nothing.
enum { READOUT_WINDOW_VALUES = 1 };
// The rectangle readout of an image-pixel rectangle {left, top, right, bottom}.
void StatusShowRect(VirtualImage *vi, const i32 rect[4], u32 flags);
// The transform readout of the pick frame's record: scale, angle, skew,
// new size and location (the smallest corner).
void StatusShowTransform(VirtualImage *vi, const FrameTransformRecord *r, u32 flags);
#endif
