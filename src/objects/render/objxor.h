// objects/render/objxor.h - XOR feedback of the object tools: lines and polylines drawn
// with the grey feedback pen and the exclusive-or raster operation, so
// that drawing a figure twice restores the view; the Bezier and oval
// previews built on them; and the outline view of rectangles, ovals and
// curves.
//
// Lines go into the world's overlay device context while the router holds
// one, else into a device context of the view taken for the drawing. The
// native build has no view: its stand-ins draw nothing.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

// Test seam: sees every XOR line (window pixels) before it is drawn.
extern void (*XorLineTestHook)(i32 x0, i32 y0, i32 x1, i32 y1);

// A line in window pixels, the end point excluded; the style has no effect.
void XorLine(i32 x0, i32 y0, i32 x1, i32 y1, i32 style, VirtualImage *vi);
// A polyline through count window points (count >= 2).
void XorPolyline(const PolyPoint *points, i32 count, VirtualImage *vi);

// One cubic segment (object coordinates when convert is 1, else window
// pixels) as an XOR polyline; a segment whose controls lie on its end
// points is one line.
void ObjXorBezier(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 style,
                  int convert, VirtualImage *vi);
// An oval's outline in object coordinates. 1, or 0 when memory runs out.
int  ObjXorOval(const i32 box[4], VirtualImage *vi);

// The node paths of rectangles, ovals and curves (a new array owned by the
// caller, count out), or null after reporting.
ObjNode *RectToNodes(const i32 box[4], i32 *count);
ObjNode *OvalToNodes(const i32 box[4], i32 *count);
ObjNode *NodeCopyCurve(const ObjPath *path, i32 *count);
// While 1, copies of curves keep their nodes' selection bits.
extern i32 NodeKeepSelection;

// Outline view of a rectangle, oval or curve: its node path mapped through
// the transform, every segment drawn with ObjXorBezier (the closing one
// unless an open curve). 1, or 0 when memory runs out.
int  ObjDisplayOutline(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
