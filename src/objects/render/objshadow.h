// objects/render/objshadow.h - one object rendered with all its attributes: the cast
// shadow, the fill and the edge, each plain or with a soft (box-blurred)
// border.
//
// ObjRenderShadowed (objdisp.h) is the entry the display pipeline calls.
// The shadow is the object's filled shape in the shadow colour, moved by
// the shadow offset; a soft border is the mask of the part averaged over a
// (2r + 1) x (2r + 1) square, streamed through a ring of 2r + 1 mask rows
// with column sums kept across rows, so the cost per pixel does not grow
// with the radius.
//
// Every temporary change of the attributes is undone before return, also
// on failure. The render state (shadow-pass flag, soft radius) is per
// thread; the attribute record must not be read by another thread while
// an object renders.
#pragma once
#include "platform/pvbase.h"
#include "objects/render/objdisp.h"

// Fill and edge without the shadow, in the order of the edge-over-fill
// flag. 0 on failure or cancel.
int ObjRenderFillEdge(ContourList contours, ObjAttributes *attr, int supersample, PolyRect *clip, int pass,
                      int unionFlag, VirtualImage *vi, ObjRecord *o, int fillPrepared, const ObjTransform *t);
// The fill (edge 0) or edge (edge 1) with a soft border of the fill's or
// edge's softness. 0 on failure, else the result of the last scan pass.
int PolySoftEdge(ContourList contours, ObjAttributes *attr, int supersample, PolyRect *clip, int pass,
                 int unionFlag, VirtualImage *vi, int edge);
// One output row of the box blur: ring holds n mask rows, `oldest` the
// index of the oldest; ordered receives them oldest first; sums (output
// width + n - 1 columns) are primed on the first call and slide one row
// per call after. out[x] = mean of the n x n square whose left column is x.
void BoxBlurRows(u8 *out, u8 *const *ring, const u8 **ordered, u32 *sums, i32 outWidth, i32 oldest,
                 int first, i32 n);

// The calling thread's shadow-pass flag (set while a shadow renders) and
// the radius of the soft border being drawn, pixels.
int ObjShadowPassActive(void);
i32 ObjSoftRadius(void);

// Shows a rectangle (pixels, inclusive) of the display rows in the view;
// the Windows build installs it, elsewhere nothing is shown.
extern void (*ObjRenderShowRect)(VirtualImage *vi, const PolyRect *rect);
void ObjRenderShowInstall(void);
// The transform of the object ObjRenderShadowed is rendering on this
// thread (null outside a render): the bitmap fill's placement.
extern thread_local const ObjTransform *ObjRenderTransform;

// Test seam: the calling thread's nth allocation of the soft border from
// now fails (0: none fails).
void ObjShadowSetAllocFailure(int nth);
