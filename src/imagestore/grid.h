// grid.h - the grid of an image view: unit conversions, snapping, and the
// positions of its lines and crosses, drawn into pixel rows here and over
// the window by the Windows side (gridview_win.cpp).
//
// Usage:
// 1. Start-up fills GlobalGrid from the defaults and the configuration
//    file, then GridRulerInitUnits (rulers.h) checks it and runs
//    GridConvertUnits(&GlobalGrid, GRIDCONV_ALL).
// 2. A window gets its copy with WindowGridAlloc; drawing and snapping
//    need that copy and the window's VIVIEW_GRID bit.
// 3. Drawing and snapping read the spacing and origin pair of the current
//    unit; GridFrequency / GridOrigin (gs_freq, gs_origin) are only the
//    edited form.
#pragma once
#include "imagestore/gridtypes.h"
#include "imagestore/pixbuf.h"
#include "imagestore/vimage.h"

// GridConvertUnits flags: bit 1 recomputes the other units from the
// current-unit values for the selected items; without it the current
// unit's pairs are copied into gs_freq and gs_origin.
enum GridConvertFlags : u32 {
    GRIDCONV_FROMCURRENT = 1, GRIDCONV_ORIGINX = 4, GRIDCONV_ORIGINY = 8,
    GRIDCONV_SPACINGX = 16, GRIDCONV_SPACINGY = 32, GRIDCONV_ALL = 61,
};
void GridConvertUnits(GridSettings *g, u32 flags);

// Index 0..3 of a grid unit code, or -1.
int GridUnitIndex(i32 units);
// Sub-units of the current unit to image pixels (rows flipped with the top
// origin). The record gives the image height.
void GridToPixels(const VirtualImage *vi, const GridSettings *g, PvPoint *p);

// Snaps an image point to the window's grid (and its guides): bit 1 x was
// moved, bit 2 y was moved.
int GridSnapPoint(VirtualImage *vi, i32 *x, i32 *y);

// The visible image rectangle {xmin, ymin, xmax, ymax} of the view; null
// when a corner of the view shows no image.
PvRect *ViewImageRect(const VirtualImage *vi, PvRect *out);

// Client coordinates (x for axis 0, y for axis 1) of the grid positions
// inside the image rectangle, each once, in increasing image order; the
// count (at most max).
int GridClientPositions(const VirtualImage *vi, const GridSettings *g, const PvRect *image,
                        int axis, i32 *out, int max);

// Turns a buffer of display rows (rectangle in client pixels, rows bottom
// first, as the object row buffer keeps it) into the view rectangle the
// drawing uses. 0 when a corner lies outside the view.
struct RowsPlace { i32 x0, y1client, w, h; PvRect image; };
int RowsPlaceOf(const VirtualImage *vi, const PixBuf *b, RowsPlace *out);

// One cross into the buffer (clip inclusive); the centre is written twice.
void GridCrossIntoRows(const PixBuf *b, i32 x, i32 y, const PvRect *clip, u32 value, int op);
// Draws the grid into the rows when it lies below the objects. The value
// is the grid colour as the rows hold it (blue in the low byte).
void GridDrawIntoRows(const PixBuf *b, VirtualImage *vi);

// Turns a 0x00RRGGBB colour into the value the display rows show; set by
// the Windows side for screens of 256 colours or fewer (identity else).
typedef u32 (*GridRowColorFn)(const VirtualImage *vi, u32 rgb);
extern GridRowColorFn GridRowColor;

// 1 when the window's grid is on, shown and set below the objects, or its
// guides are shown below the objects.
int GridGuidesBelowRecord(const VirtualImage *vi);
// Grid, then guides, into the rows; each tests its own conditions.
void GridGuidesRowsRecord(const PixBuf *b, VirtualImage *vi);

// A window's grid copy: 1 copies GlobalGrid into a new record, 0 frees it.
// 0, or -3 when memory is short.
int WindowGridAlloc(VirtualImage *vi, int allocate);
// 1 when the window's grid draws and snaps (copy, VIVIEW_GRID).
int GridActive(const VirtualImage *vi);
