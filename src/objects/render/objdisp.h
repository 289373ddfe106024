// objects/render/objdisp.h - the object display pipeline: objects to polygons to the
// renderer, layer by layer in two passes, culled against the world's clip
// rectangle, stopped by Escape, or drawn as XOR outlines.
//
// Usage:
//   1. Give the record a world (ObjWorldNew) and layer tables; objects go
//      into the world's list (ow_active.os_objects), bottom first.
//   2. ObjDisplayAll(record, keep-cursor) shows the whole clip rectangle:
//      the first pass draws the shadows cast on the background, the second
//      the objects (each with the shadow it casts on the objects below),
//      each pass over the layers from the bottom entry of the table to the
//      top, visible layers only. In outline view only the second pass runs
//      and objects are XOR outlines. ObjRedrawRect (object space) and
//      ObjRedrawPixelRect (window pixels) narrow the clip for one redraw.
//   3. ObjComputeBounds measures one object without drawing (its display
//      and base boxes).
//   4. What the pipeline needs of the windows (display rows, Escape, the
//      wait cursor, invalidation, grid and guides, the renderer) goes
//      through ObjDisplayServices; the Windows build installs the real
//      ones, tests install recorders.
//
// The display state is per thread (ObjDisplayStateGet). The polygon lists
// the display builds live until the end of the object's display, under a
// joined object until the outermost joined object has rendered.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

// A growable queue of contours, kept ended by an entry whose pointer is
// null. The points belong to the objects' polygon lists, not the queue.
struct ObjContourQueue {
    ContourEntry *cq_entries;
    i32 cq_count;
    i32 cq_capacity;
};

// The calling thread's display state.
struct ObjDisplayState {
    i32 ds_joinedNesting;       // joined objects being collected around the current one
    ObjContourQueue ds_closed;  // closed polygons of the joined collection
    ObjContourQueue ds_open;    // open polylines of the joined collection
    i32 ds_glyphMode;           // 1 while the glyphs of a text are displayed
    i32 ds_measureMode;         // 1 while only boxes are computed
    i32 ds_cancelCode;          // set by the renderers when the user cancels (0 none)
    i32 ds_shadowPass;          // 1 during the first pass: shadows cast on the background only
};
ObjDisplayState *ObjDisplayStateGet(void);
// The coverage-mask states of cropped and drilled objects are
// ObjRowStateGet()'s ors_maskBuilding, ors_masked and ors_maskInverted.

// What the pipeline asks of the windows and of the renderer.
struct ObjDisplayServices {
    // Renders one object's contours (cast shadow, fill, edge): pass 0,
    // unionFlag the fill rule. 1 or 0.
    int  (*ds_render)(ContourList contours, ObjAttributes *attr, int supersample, PolyRect *clip,
                      int pass, int unionFlag, VirtualImage *vi, ObjRecord *o, int glyphMode,
                      const ObjTransform *t);
    // XOR outline of a rectangle, oval or curve (ObjDisplayOutline). 1 or 0.
    int  (*ds_outline)(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
    // Display rows of the clip rectangle from the image rows; 1 or 0.
    int  (*ds_rowsBegin)(VirtualImage *vi, const PolyRect *clip);
    void (*ds_rowsShow)(VirtualImage *vi);
    void (*ds_rowsEnd)(VirtualImage *vi);
    // Invalidates a window-pixel rectangle (inclusive) of the view.
    void (*ds_invalidate)(VirtualImage *vi, const PolyRect *r);
    // Draws the grid and guides set over the objects into the rectangle.
    void (*ds_gridGuides)(VirtualImage *vi, const PolyRect *r);
    // Escape pressed since the last poll (the task convention).
    int  (*ds_escPressed)(VirtualImage *vi);
    // A key-down or key-up of Escape waits in the thread's queue.
    int  (*ds_escPending)(void);
    // Wait cursor on; the returned token restores the old one.
    void *(*ds_waitCursor)(void);
    void (*ds_restoreCursor)(void *token);
    // Pick-frame feedback, floating-paste frame mode, active window.
    void (*ds_frameFeedback)(VirtualImage *vi);
    int  (*ds_frameModeActive)(VirtualImage *vi);
    int  (*ds_isActiveWindow)(VirtualImage *vi);
    void (*ds_deselectAll)(VirtualImage *vi);
    // Text is being typed into a text object.
    int  (*ds_textEntryActive)(void);
    // The fills of a text, prepared once for all its glyphs, and of each
    // object: a gradient places its mesh over the base box through the
    // transform (edge pass 1: for the edge's paint kind and margin); a
    // bitmap fill renders its pixels (dx, dy: the shadow's device offset
    // in the shadow pass, else 0, 0). 1, or 0 on failure (a cancel sets
    // the thread's cancel code). The default mesh is ShadePlaceMesh's.
    int  (*ds_placeMesh)(ObjAttributes *attr, const i32 box[4], const ObjTransform *t, int edgePass,
                         VirtualImage *vi);
    int  (*ds_bitmapFill)(ObjRecord *text, VirtualImage *vi, i32 dx, i32 dy);
    // Releases the strip block a bitmap fill holds in the world.
    void (*ds_releaseStrip)(VirtualImage *vi);
};
// Every slot is filled (defaults draw nothing and answer 0, the renderer
// is ObjRenderShadowed, the mesh ShadePlaceMesh's); ObjDisplayServicesReset
// puts the defaults back.
extern ObjDisplayServices ObjDisplay;
void ObjDisplayServicesReset(void);
// Windows: fills the slots with the image views' services.
void ObjDisplayInstallWindows(void);

// ---- one object (1 success, 0 failure) ------------------------------------------
int  ObjDisplayKind(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
int  ObjDisplayPolygons(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
void ObjFreePolygons(ObjRecord *o);
int  ObjComputeBounds(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
// Measures like ObjComputeBounds and keeps the flattened contours (object
// space) in or_polygons for the caller, who frees them with
// ObjFreePolygons. 0 when the object could not be measured.
int  ObjComputeOutline(ObjRecord *o, const ObjTransform *t, VirtualImage *vi);
// The measure pass of every selected object, from the top of the list.
int  ObjComputeSelectedBounds(VirtualImage *vi);

// ---- a world ---------------------------------------------------------------------
int  ObjDisplayAll(VirtualImage *vi, int keepCursor);
void ObjRedrawPixelRect(const PolyRect *rect, VirtualImage *vi);
void ObjRedrawRect(const ObjRect *rect, VirtualImage *vi);
// Invalidates the part of a window-pixel rectangle inside the clip.
void ObjInvalidateRect(const PolyRect *rect, VirtualImage *vi);

// The record's view for the mappings, over its world's mapping fields.
void ObjViewOf(const VirtualImage *vi, ObjView *view);
// Brings the world's mapping up to date with the view (not while rendering
// into the image) and, unless a redraw has narrowed it, its clip rectangle
// to the whole view.
void ObjWorldSyncView(VirtualImage *vi);
// The render into the image: the view taken from the record, the world's
// render-into-image and supersample flags on, the supersampled image
// mapping set and the clip the whole image. Returns the clip it replaced,
// for ObjImageRenderEnd, which turns the flags off and puts the view's
// mapping and that clip back.
PolyRect ObjImageRenderBegin(VirtualImage *vi, ObjView *v);
void ObjImageRenderEnd(VirtualImage *vi, const ObjView *v, const PolyRect &screenClip);

// ---- layers ------------------------------------------------------------------------
int  ObjLayerVisible(i32 layer, const VirtualImage *vi);
int  ObjLayerUsable(i32 layer, const VirtualImage *vi);
i32  ObjTopUsableLayer(const VirtualImage *vi);
i32  ObjBottomUsableLayer(const VirtualImage *vi);
i32  ObjTopUsedLayer(const VirtualImage *vi);
void ObjDeselectHiddenLayers(VirtualImage *vi);
void ObjSortByLayer(VirtualImage *vi);

// The lasso-mask rasteriser the lasso rows call: it rasterises nothing
// (lassos give no mask coverage) and returns 0.
int  ObjLassoMaskRasterise(int code, VirtualImage *vi);
// The next row of the lasso mask of the image, `width` bytes (0 outside
// the lassos): cleared, then covered by the rasteriser, which covers
// nothing. 0.
int  LassoMaskRow(u8 *row, i32 width, VirtualImage *vi);

// The union of two boxes {left, top, right, bottom}; an unset box
// (left OBJ_BOX_UNSET) counts as empty.
void ObjRectUnion(i32 out[4], const i32 a[4], const i32 b[4]);
// Extra room around an object's box that its edge, fill softness and
// shadow need (object units).
i32  ObjRenderMargin(const ObjRecord *o);

// The renderer of one object: its cast shadow, fill and edge (objshadow.h).
int ObjRenderShadowed(ContourList contours, ObjAttributes *attr, int supersample, PolyRect *clip,
                      int pass, int unionFlag, VirtualImage *vi, ObjRecord *o, int glyphMode,
                      const ObjTransform *t);
