// objects/model/objxform.h - the object transform and the mappings between object space,
// image pixels, window pixels and the render device.
//
// Object space: signed 32-bit coordinates anchored at image pixel (0, 0), in
// which the larger image side spans 32768 units; the scale is
// 2^27 / max(width, height) object units per pixel with a 12-bit fraction.
// Object y grows with image row numbers; window y runs the other way and is
// turned round against the bottom edge of the view rectangle.
//
// Angles are tenths of a degree; sines and cosines are taken of whole
// degrees from a committed table of correctly rounded values, so both
// builds compute the same bits. Floating-point results are truncated toward
// zero; only the mappings between coordinate systems add 0.5 first. Results
// that do not fit 32 bits are held at the 32-bit limits.
//
// Usage:
//   1. Fill an ObjView from the image window (ObjViewInit, then the fields),
//      pointing ov_map at the world's ObjMapping.
//   2. ObjSetViewMapping for the window's view, or for a render into the
//      image: render-into-image flag on, ObjMapSupersample,
//      ObjSetImageMapping; afterwards the flag off, ObjMapReset,
//      ObjSetViewMapping.
//   3. Map points with ObjToWindow, ObjToDevice, WindowToObj ...; place an
//      object's points with AngleSinCos of its angle and XformApply.
#pragma once
#include "platform/pvbase.h"

// ---- the transform -------------------------------------------------------------
// Ten signed words, stored in this order in object files.
struct ObjTransform {
    i32 ot_centreX;     // centre of the object's own box, object units
    i32 ot_centreY;
    i32 ot_skew;        // x shift at one creation height above the centre
    i32 ot_width0;      // width at creation (>= 1 from a rectangle)
    i32 ot_height0;     // height at creation
    i32 ot_width;       // current width; negative folds in a half turn
    i32 ot_height;      // current height
    i32 ot_angle;       // tenths of a degree; positive turns clockwise on screen
    i32 ot_transX;      // added after rotation
    i32 ot_transY;
};
static_assert(sizeof(ObjTransform) == 40, "ObjTransform is ten words");

// A rectangle: left, top, right, bottom (object units or pixels).
typedef PvRect ObjRect;

// Sine and cosine of the angle's whole degrees ((angle / 10) % 360, sign
// kept). Writes nothing when the angle is 0.
void AngleSinCos(i32 angle, double *sinOut, double *cosOut);
// (x, y) = (trunc(x cos + y sin), trunc(-x sin + y cos)) when angle != 0.
void RotatePoint(i32 angle, i32 *x, i32 *y, double sinA, double cosA);
// (x, y) = (0, length) rotated by the angle: (length sin, length cos).
void AngleOffset(i32 angle, i32 length, i32 *x, i32 *y);

// From a rectangle: centre, sizes (at least 1), no skew, angle or translation.
void XformInit(ObjTransform *t, const ObjRect *rect);
// Object's own coordinates to object space; sinA, cosA from AngleSinCos of
// t->ot_angle.
void XformApply(const ObjTransform *t, i32 *x, i32 *y, double sinA, double cosA);
// Object space back to the object's own coordinates (same sine, cosine).
void XformInverse(const ObjTransform *t, i32 *x, i32 *y, double sinA, double cosA);
// One transform that does `inner` and then `outer`. Unless the outer
// transform neither scales nor skews, the inner angle is first reduced
// modulo 3600 in place. result may be the same record as outer or inner.
void XformCompose(ObjTransform *result, const ObjTransform *outer, ObjTransform *inner);

// ---- mappings ------------------------------------------------------------------
enum {
    OBJ_SPACE_SHIFT  = 27,              // 2^27 / larger side = scale
    OBJ_SCALE_SHIFT  = 12,              // scale = units per pixel x 4096
    OBJ_SCALE_ONE    = 1 << OBJ_SCALE_SHIFT,
    OBJ_SS_SHIFT     = 2,               // supersampling grid: 4 x 4
    OBJ_SS_SIZE      = 1 << OBJ_SS_SHIFT,
    OBJ_SS_MASK      = OBJ_SS_SIZE - 1,
    OBJ_WINDOW_DRAW  = 0x1,             // window flag: a Draw window
};

// The mapping fields of an object world. Numerators and denominators are
// 64-bit: a zoom denominator times the scale of a small image passes 2^31.
struct ObjMapping {
    ObjRect om_clip;            // view rectangle, or the image while rendering into it
    i32 om_renderIntoImage;     // set only while objects are rendered into the pixels
    i32 om_supersample;         // 1 while the device mapping is the 4x mapping
    i32 om_viewOriginX;         // window position of object (0, 0)
    i32 om_viewOriginY;
    i64 om_viewXDen;            // zoom denominator x scale
    i64 om_viewXNum;            // zoom numerator x 4096
    i64 om_viewYDen;
    i64 om_viewYNum;
    i32 om_unitsPerPixel;       // scale / 4096
    i32 om_scale;               // units per pixel x 4096
    i32 om_devOriginX;          // view origin, x 4 while supersampling
    i32 om_devOriginY;
    i64 om_devXDen;             // view denominators, / 4 while supersampling
    i64 om_devYDen;
};

struct ObjView;
// A point map of the image store: image pixel to window point (y counted
// upwards) or back. Returns 1 when both axes fell inside the view's column
// and row maps, else 0; the point is mapped either way.
typedef int (*ObjViewPointFn)(const ObjView *view, const i32 in[2], i32 out[2]);

// What the mappings read of an image window.
struct ObjView {
    u32 ov_width, ov_height;            // image size, pixels
    u16 ov_zoomXNum, ov_zoomXDen;       // window pixels = image pixels x num / den
    u16 ov_zoomYNum, ov_zoomYDen;
    i32 ov_scrollX, ov_scrollY;         // window position of image pixel (0, 0)
    ObjRect ov_viewRect;                // window pixels; its bottom turns y round
    u32 ov_windowFlags;                 // OBJ_WINDOW_DRAW for a Draw window
    ObjMapping *ov_map;                 // the world's mapping fields; null: no world
    ObjViewPointFn ov_imageToWindow;    // the image store's point maps; never null
    ObjViewPointFn ov_windowToImage;    // (ObjViewInit sets the zoom-ratio ones)
    const void *ov_image;               // the window's image record, for those maps
};

// A view of zoom 1:1 with the zoom-ratio point maps below.
void ObjViewInit(ObjView *view);
// Point maps by the zoom ratio and scroll origin alone (what the image
// store does outside its column and row maps); they return 0.
int  ObjViewImageToWindowByZoom(const ObjView *view, const i32 in[2], i32 out[2]);
int  ObjViewWindowToImageByZoom(const ObjView *view, const i32 in[2], i32 out[2]);

void ImageToObj(i32 *x, i32 *y, const ObjView *view);
void ObjToImage(i32 *x, i32 *y, const ObjView *view);
void ObjImageCentre(i32 *x, i32 *y, const ObjView *view);
void ObjToWindow(i32 *x, i32 *y, const ObjView *view);
void WindowToObj(i32 *x, i32 *y, const ObjView *view);
void ObjLengthToView(i32 *x, i32 *y, const ObjView *view);
void ViewLengthToObj(i32 *x, i32 *y, const ObjView *view);
void ObjToDevice(i32 *x, i32 *y, const ObjView *view);
void ObjLengthToDevice(i32 *x, i32 *y, const ObjView *view);
// Image pixel to window point (y counted downwards) for image windows.
void ImageToViewPoint(i32 *x, i32 *y, const ObjView *view);

// Mapping set-up: for the window's view (nothing without a world or while
// rendering into the image), for rendering into the image at 1:1, and the
// switch of the device mapping to 4x and back.
void ObjSetViewMapping(const ObjView *view);
void ObjSetImageMapping(const ObjView *view);
void ObjMapSupersample(const ObjView *view);
void ObjMapReset(const ObjView *view);
