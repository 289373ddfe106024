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
#include "platform/pvbase.h"

struct PvPoint { i32 x, y; };
struct PvRect  { i32 left, top, right, bottom; };
struct ZoomRatio { u16 num, den; };   // num view pixels show den image pixels

// Largest view the maps serve, per axis.
enum { VIEW_MAP_MAX = 8192 };

struct ViewGeometry {
    u32 vg_width, vg_height;        // image size in pixels
    i32 vg_viewLeft, vg_viewBottom; // ViewRect: always 0, 0
    i32 vg_viewRight, vg_viewTop;   // last visible view column and row
    ZoomRatio vg_zoomX, vg_zoomY;
    ZoomRatio vg_pageZoom;
    i32 vg_pageWidth, vg_pageHeight;
    ZoomRatio vg_pixelAspect;
    PvPoint vg_origin;              // ImageOrigin: view position of pixel 0,0 (<= 0)
    PvPoint vg_extent;              // ImageExtent: last pixel of the last column and row
    u16 *vg_columnMap;              // VIEW_MAP_MAX entries each
    u16 *vg_rowMap;
    i32 vg_columnMapCount, vg_rowMapCount;
};

// Program-wide screen aspect (numerator 0 until start-up sets it).
extern ZoomRatio ScreenAspect;

// Allocates / frees the two maps of a geometry.
int  ViewMapsAlloc(ViewGeometry *vg);
void ViewMapsFree(ViewGeometry *vg);

void BuildDisplayMaps(ViewGeometry *vg);
i32  MapSearchU16(i32 value, const u16 *map, i32 count, i32 *difference);

PvPoint *WindowToImagePointInView(const ViewGeometry *vg, const PvPoint *view, PvPoint *image);
PvPoint *ImageToWindowPointInViewYUp(const ViewGeometry *vg, const PvPoint *image, PvPoint *client);
int ImageToWindowPointYUp(const ViewGeometry *vg, const PvPoint *image, PvPoint *client);
int WindowToImagePointYUp(const ViewGeometry *vg, const PvPoint *client, PvPoint *image);
int ImageToWindowRectYUp(const ViewGeometry *vg, const PvRect *image, PvRect *client);
int WindowToImageRectYUp(const ViewGeometry *vg, const PvRect *client, PvRect *image);
int ImageToWindowPoint(const ViewGeometry *vg, const PvPoint *image, PvPoint *view);
int WindowToImagePoint(const ViewGeometry *vg, const PvPoint *view, PvPoint *image);

// Reduces the box to the largest size of the image's shape (never larger
// than the image); sx, sy: image pixels per box pixel (optional).
void FitSizeToBox(i32 width, i32 height, i32 *boxWidth, i32 *boxHeight,
                  double screenAspect, double pixelAspect, double *sx, double *sy);

// Inclusive rectangles: 1 and the intersection, 0 when disjoint; a null b
// copies a.
int RectIntersect(const PvRect *a, const PvRect *b, PvRect *out);
