// viewgeom.h - view geometry of an image edit window and the conversions
// between image, view and client coordinates.
//
// Three spaces: image coordinates (row 0 at the bottom of the picture),
// view coordinates (x right, y up from the view's bottom-left corner) and
// client coordinates of the view window (y down). view y = top - client y.
// Two per-axis maps give the image column and row shown in every view
// column and row; they are rebuilt by BuildDisplayMaps after every change
// of zoom, scroll position or view size.
#pragma once
#include "imagestore/vimage.h"

// Largest view the maps serve, per axis.
enum { VIEW_MAP_MAX = 8192 };

// The screen aspect: the vertical display aspect setting (PREFERENCES:
// DISPLAY ASPECT=, second value, 50..200) over 100; 100:100 while unset.
ZoomRatio ScreenAspectRatio(void);

// Allocates / frees the two maps of a record (VIEW_MAP_MAX entries each).
int  ViewMapsAlloc(VirtualImage *vi);
void ViewMapsFree(VirtualImage *vi);

void BuildDisplayMaps(VirtualImage *vi);
i32  MapSearchU16(i32 value, const u16 *map, i32 count, i32 *difference);

PvPoint *WindowToImagePointInView(const VirtualImage *vi, const PvPoint *view, PvPoint *image);
PvPoint *ImageToWindowPointInViewYUp(const VirtualImage *vi, const PvPoint *image, PvPoint *client);
int ImageToWindowPointYUp(const VirtualImage *vi, const PvPoint *image, PvPoint *client);
int WindowToImagePointYUp(const VirtualImage *vi, const PvPoint *client, PvPoint *image);
int ImageToWindowRectYUp(const VirtualImage *vi, const PvRect *image, PvRect *client);
int WindowToImageRectYUp(const VirtualImage *vi, const PvRect *client, PvRect *image);
int ImageToWindowPoint(const VirtualImage *vi, const PvPoint *image, PvPoint *view);
int WindowToImagePoint(const VirtualImage *vi, const PvPoint *view, PvPoint *image);

// Reduces the box to the largest size of the image's shape (never larger
// than the image); sx, sy: image pixels per box pixel (optional).
void FitSizeToBox(i32 width, i32 height, i32 *boxWidth, i32 *boxHeight,
                  double screenAspect, double pixelAspect, double *sx, double *sy);

// Inclusive rectangles: 1 and the intersection, 0 when disjoint; a null b
// copies a.
int RectIntersect(const PvRect *a, const PvRect *b, PvRect *out);
