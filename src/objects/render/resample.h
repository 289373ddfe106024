// objects/render/resample.h - the resampling engine: maps a source image onto a
// parallelogram of a target (scale, rotate, skew) in two stages, with the
// row kernels of resamplekern.h.
//
// Usage:
//   1. Zero a ComposeParams and fill it: target and its bytes per pixel,
//      the source (kind and its reference), mask mode, scales, angle,
//      methods, background colour, engine flags (256 for a right angle
//      without skew). When a method is 3 give it a kernel table built by
//      BuildBicubicTable.
//   2. Call TransformImage with the output buffer, the four destination
//      corners (the images of the source corners (x0,y0), (x0,y1), (x1,y1),
//      (x1,y0)), their bounds, the source size and the clip rectangle.
//   3. The scale stage reads each source row once, in order, and hands
//      scaled rows to the output: straight to the row writer for an
//      axis-aligned placement, else through ResampleRows, which copies
//      columns or rows for right angles and otherwise walks the
//      destination lines in 16.16 fixed point (64-bit positions) and
//      samples the ring of scaled rows by the rotate method.
// All state lives in the call (or the calling thread): threads may run the
// engine at once.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"

// Source kinds.
enum ComposeSourceKind {
    COMPOSE_SOURCE_CLIPBOARD = 0,   // cp_sourceStore: the clipboard's row store
    COMPOSE_SOURCE_FILE      = 1,   // cp_sourceRecord: a record holding the file
    COMPOSE_SOURCE_WINDOW    = 2,   // cp_sourceWindow, region x0..x1 from a first row
    COMPOSE_SOURCE_NONE      = 3,
};

// Mask modes of a pasted source.
enum ComposeMaskMode {
    COMPOSE_MASK_OPAQUE     = 31202,
    COMPOSE_MASK_KEY_COLOUR = 31203,   // the key (background) colour is transparent
    COMPOSE_MASK_ALPHA      = 31204,
    COMPOSE_MASK_PAD        = 31230,   // margins take the background colour
};

// Scale and rotate methods.
enum { RESAMPLE_NEAREST = 1, RESAMPLE_LINEAR = 2, RESAMPLE_CUBIC = 3 };

// Engine flags.
enum ComposeEngineFlags : u32 {
    ENGINE_SETUP       = 0x001,   // set-up call of the writers
    ENGINE_LOW_BITS    = 0x01F,   // cleared after the set-up call
    ENGINE_ROTATE      = 0x020,   // the rotation stage follows the scale stage
    ENGINE_MIRROR_H    = 0x040,
    ENGINE_MIRROR_V    = 0x080,
    ENGINE_RIGHT_ANGLE = 0x100,   // a right angle without skew
};

enum { COMPOSE_OPTION_WORDS = 8, COMPOSE_CLIP_RECORD_BYTES = 192 };

struct ComposeParams {
    VirtualImage *cp_target;       // receives the result
    i32 cp_bytesPerPixel;          // of the target
    i32 cp_sourceKind;             // ComposeSourceKind
    u32 cp_maskMode;               // ComposeMaskMode
    u32 cp_mergeMode;              // 6430..6438
    u32 cp_opacity;                // 255 for bitmap objects
    double cp_scaleX, cp_scaleY;   // negative mirrors (percent for compose)
    i32 cp_angle;                  // tenths of a degree, 0..3599
    i32 cp_skew;
    i32 cp_scaleMethod;            // RESAMPLE_*
    i32 cp_rotateMethod;
    i32 cp_sourceWidth, cp_sourceHeight;
    PvHandle cp_sourceWindow;      // kinds 0 and 2
    VIRowStore *cp_sourceStore;    // kind 0
    ColorRec cp_background;        // key colour and pad colour
    VirtualImage *cp_sourceRecord; // kind 1
    PvPoint cp_corners[4];         // compose: the destination corners
    i32 cp_regionX0, cp_regionFirstRow, cp_regionX1;   // kind 2
    u32 cp_blendFlags;             // BlendFlags (compose)
    u16 *cp_kernel;                // BICUBIC_TABLE_SIZE entries when a method is 3
    u32 cp_engineFlags;            // ComposeEngineFlags
    // Kind 1: the reader of the file's next stored row (null row: skip
    // it) over cp_fileReader, set up by whoever opened the file; rows
    // come in the file's stored order at the record's bytes per pixel.
    int (*cp_fileRow)(void *reader, u8 *row, i32 count);
    void *cp_fileReader;
    // The second of the block's two fixed mode words (the first is
    // cp_maskMode), and eight compose option words: Resize/Rotate copies
    // 31206 and its record's options; nothing reads them yet.
    u32 cp_modeWord2;
    u32 cp_options[COMPOSE_OPTION_WORDS];
    // Kind 0: a copy of the internal clipboard's record (a ClipboardRec,
    // which this portable header cannot name) taken with the source.
    alignas(8) u8 cp_clipRecord[COMPOSE_CLIP_RECORD_BYTES];
};

// The output of TransformImage: a buffer of whole rows covering a
// rectangle of the target (inclusive), pixels of the target's bytes.
struct ResampleOutput {
    u8 *ro_pixels;
    PvRect ro_rect;
    i32 ro_stride;        // pixels per row
    u32 ro_state;         // RESAMPLE_WROTE_ANY | RESAMPLE_WROTE_LAST
};
enum { RESAMPLE_WROTE_ANY = 1, RESAMPLE_WROTE_LAST = 2 };

// Softness after the transform: TransformImage works in a block of its
// own and SoftenProxyBuffer softens it into the output.
struct ResampleSoftness {
    VirtualImage *rs_record;   // the record whose settings the softening reads
};

// sqrt(x x x + y x y).
double VecLength(double x, double y);
// The bounds of four points.
PvRect BoundsOfFourPoints(const PvPoint *p);

// Maps the source onto the corners. output: pixels covering `clip`
// (cleared first). 0, -1 (Escape), -3 (memory) or a source row code.
int TransformImage(ComposeParams *params, u8 *output, const PvPoint *corners, const PvRect *bounds,
                   i32 sourceWidth, i32 sourceHeight, const PvRect *clip,
                   const ResampleSoftness *softness, u32 softnessArg);

// Reads source row `index` into `row` converted to the target's pixels
// (null row: the row is skipped). 0 or the reader's code.
int FetchSourceRow(ComposeParams *params, PvHandle window, u8 *row, i32 index);

// Fills the m margin pixels either side of a row of `width` pixels (the
// row pointer is its first pixel) and sets the edge alphas.
void PadRowEdges(const ComposeParams *params, u8 *row, i32 width, i32 margin, u8 alpha, int edgeRow);
