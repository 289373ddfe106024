// objects/render/objrow.h - row compositing: the span writers that lay the scan
// converter's spans into their target.
//
// Three targets, all owned by the rendering thread:
//   display rows  - a 32-bit (B, G, R, A) off-screen copy of the world's
//                   clip rectangle: filled from what the window shows,
//                   composited into, then shown in the window;
//   the image     - while the world renders into the image: spans go
//                   through MergeRow into the image rows;
//   coverage mask - one byte per pixel of the clip rectangle, for cropped
//                   and drilled objects: the cropping member is screened
//                   into it (mask-building flag), the cropped member is
//                   laid through it (masked flag; its complement for
//                   drilled objects with the inverted-mask flag).
//
// Usage:
//   1. For a redraw of the display: ObjDisplayRowsAlloc with the clip
//      rectangle (on Windows ObjRowBufferBegin, which fills the rows from
//      the window), ObjRowBufferShow after each object, and
//      ObjDisplayRowsFree (ObjRowBufferEnd) at the end.
//   2. Fill an ObjRowRender for the render (target, clip, colours, the
//      PolyStyle the scan converter reads) and ObjRowSinkInit the
//      PolyTarget's sink from it once; the converter picks its writers.
//   3. Cropped and drilled objects: ObjCoverageMaskAlloc, set the flags of
//      ObjRowStateGet() around the members' renders, ObjCoverageMaskFree.
//
// Writers take (context, source pixel of the span's first pixel, x0, x1,
// row y): image pixels of the target, inclusive; the antialiased writers
// take sub-pixel x (pixel = x >> 2) and the span's cells. Spans are
// clipped to the clip rectangle (the display rows' and the mask's
// extent) before anything is written. They return 0, or a negative code
// after reporting a failure (the fill then halts). A writer with no
// target (no display rows, or a mask flag without a mask) draws nothing.
#pragma once
#include "platform/pvbase.h"
#include "objects/render/poly.h"
#include "rastertools/colorrec.h"

// The display rows: row i is clip top + i, pixel j clip left + j.
struct DisplayRows {
    u8 *dr_pixels;          // null when no display is under way
    i32 dr_stride;          // clip width x 4 bytes
    PolyRect dr_clip;       // pixels, inclusive
};

// The coverage mask of cropped and drilled objects, zeroed at creation.
struct CoverageMask {
    u8 *cm_bytes;           // null when not in use
    i32 cm_stride;          // clip width
    PolyRect cm_clip;
};

// The rendering thread's row state.
struct ObjRowState {
    DisplayRows ors_display;
    CoverageMask ors_mask;
    u8 ors_maskBuilding;    // spans go into the coverage mask
    u8 ors_masked;          // spans are laid through the coverage mask
    u8 ors_maskInverted;    // with ors_masked: through its complement
};
ObjRowState *ObjRowStateGet(void);

// 1, or 0 after reporting that the rows cannot be had (any rows of an
// earlier redraw are freed first). The rows are zeroed.
int  ObjDisplayRowsAlloc(const PolyRect *clip);
void ObjDisplayRowsFree(void);
// The display pixel at image pixel (x, y); null outside the rows.
u8  *ObjDisplayPixel(i32 x, i32 y);
// 1, or 0 after reporting; the mask covers the clip rectangle, zeroed.
int  ObjCoverageMaskAlloc(const PolyRect *clip);
void ObjCoverageMaskFree(void);

// What the writers of one render need. The scan converter reads the same
// PolyStyle, so changes the renderer makes to it between passes (shadow
// colour and opacity...) reach both.
struct ObjRowRender {
    PvHandle rr_window;             // the image (MergeRow) and the view (show)
    PolyRect rr_clip;               // the world's clip rectangle, pixels
    u8 rr_intoImage;                // render into the image rows
    u8 rr_imageBpp;                 // the image's bytes per pixel: 4, or 5 for CMYK
    const PolyStyle *rr_style;      // opacities and the bitmap-fill merge word
    ColorRec rr_fillColour;         // solid rows of the fill and of the edge
    ColorRec rr_edgeColour;
    PolyGradientRowFn rr_gradientRow;   // gradient rows (null: grey rows)
    void *rr_gradientCtx;
    PolyShowFn rr_show;             // shows a dirty rectangle of the display rows
    void *rr_showCtx;
};

// Bytes per source pixel of a render: the image's while rendering into
// it, else 4.
u32  ObjRowPixelSize(const ObjRowRender *render);
// Fills the sink with the writers of this module over the render.
void ObjRowSinkInit(ObjRowRender *render, PolySpanSink *sink);

// Fills `count` source pixels with one colour: B, G, R and alpha =
// opacity; a CMYK image shown on the display converts the colour's inks
// through the CMYK table first; a 5-byte row (rendering into a CMYK image)
// takes the four ink bytes and the opacity.
void PolySolidRow(u8 *row, i32 count, const ColorRec *colour, u8 opacity, u32 pixelSize, int cmykDisplay);

// The span writers (sk_ctx is the ObjRowRender).
int ObjRowCopySpan(void *render, u8 *src, i32 x0, i32 x1, i32 y);
int ObjRowMaskSpan(void *render, u8 *src, i32 x0, i32 x1, i32 y);
int ObjRowCompositeSpan(void *render, u8 *src, i32 x0, i32 x1, i32 y);
int ObjRowFlagCompositeSpan(void *render, u8 *src, i32 x0, i32 x1, i32 y, const u8 *flags);
int ObjRowFlagMaskSpan(void *render, u8 *src, i32 x0, i32 x1, i32 y, const u8 *flags);
int ObjRowAntialiasSpan(void *render, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells);
int ObjRowCoverageSpan(void *render, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells);
// ObjRowCoverageSpan for solid fills with the span's full run f0..f1
// (its cells unset): on the display an opaque run is a plain fill.
int ObjRowFullCoverageSpan(void *render, u8 *src, i32 sx0, i32 sx1, i32 y, const u8 *cells, i32 f0, i32 f1);

// Screens an alpha into a mask value (opacity 255 takes the shortcut of
// an empty mask pixel).
u8 ObjMaskScreen(u32 m, u32 a, u32 opacity);

// Test seam: makes the calling thread's nth allocation of this module from
// now fail (0: none fails); frees the writers' scratch rows.
void ObjRowSetAllocFailure(int nth);

// Display-row pipeline of an image view (Windows): allocate the rows for
// the clip and fill them from what the window shows (grid and guides set
// below the objects drawn in); show all or part of them; free them and
// draw the grid and guides that lie over the objects. Begin returns 1, or
// 0 when the rows cannot be had.
int  ObjRowBufferBegin(PvHandle window, const PolyRect *clip);
void ObjRowBufferShow(PvHandle window, const PolyRect *rect);
void ObjRowBufferEnd(PvHandle window);
// A PolyShowFn for ObjRowRender::rr_show: ctx is the view window.
void ObjRowShowInWindow(void *window, const PolyRect *dirty);
