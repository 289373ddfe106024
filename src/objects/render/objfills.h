// objects/render/objfills.h - bitmap fills: the process-wide table of fill images, the
// placement of a fill through its object's transform, and the fill's
// pixels prepared for the scan converter.
//
// Usage:
//   1. BitmapFillLoad(path, ...) finds or adds the entry of a file; an
//      object names it by index in oa_bitmapFill.
//   2. Before an object's fill is scan-converted, ObjRenderBitmapFill
//      prepares the fill's pixels in the world (ow_render): on the
//      display from the entry's proxy (ImportImageToProxy), while
//      rendering into the image into the strip buffer at full resolution
//      (RenderBitmapObject). ObjBitmapFillRelease gives a display block
//      back after the fill.
//   3. ObjBitmapFillInstall puts both into the display services.
// The table and its count are guarded by VILock.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/vimage.h"

struct ObjRecord;
struct ObjTransform;

// Entry flags word: the file is a copy extracted from an object file,
// deleted at exit.
enum : u32 { BITMAP_FILL_TEMPORARY = 1 };

struct BitmapFillEntry {
    u32 bf_flags;               // the caller's word
    i32 bf_handle;              // import-image handle; 0 when only measured
    i32 bf_width, bf_height;    // the image's size
    i32 bf_param1, bf_param2;   // format type and page, kept in object files
    char bf_path[PV_MAX_PATH];  // compared byte for byte
};

// Finds or adds the entry of the path (reload: make its proxy afresh;
// create: open the proxy, else only measure the image). The entry index;
// -1 for an empty path, an image that cannot be measured or short memory;
// -2 or less when the proxy could not be made.
i32 BitmapFillLoad(const char *path, VirtualImage *vi, int reload, int create, i32 param1, i32 param2, u32 flags);
// The number of entries, and the path (PV_MAX_PATH bytes), parameters and
// flags of the entry at index: 1, or 0 for no such entry.
i32 BitmapFillCount(void);
int BitmapFillEntryGet(i32 index, char *path, i32 *param1, i32 *param2, u32 *flags);
// A copy of the whole entry: 1, or 0 for no such entry.
int BitmapFillEntryCopy(i32 index, BitmapFillEntry *out);
// Releases every entry's proxy and the table (tests, shut-down).
void BitmapFillTableFree(void);

// Mask modes of a bitmap placement (the fill's merge word, low two bits).
enum BitmapMaskMode : u32 {
    BITMAP_MASK_NONE  = 28203,   // opaque
    BITMAP_MASK_CLEAR = 28204,   // the key colour is transparent
    BITMAP_MASK_ALPHA = 28205,   // the file's alpha
    BITMAP_MASK_MATTE = 28206,
};
// The mask-mode id of a merge word (0 None, 1 Clear, 2 Matte, 3 Alpha).
u32 BitmapMaskModeOf(u32 mergeWord);

// Where a bitmap lands: built per object by the fill renderer.
struct BitmapPlacement {
    i32 bp_one[2];               // 1, 1
    i32 bp_angle;                // 0..3599
    i32 bp_skew;                 // per mille of the creation width
    i32 bp_left, bp_top;         // the object's display box
    double bp_width, bp_height;  // placed size; the height negated on the display
    PvPoint bp_corners[4];       // the images of the source corners (x0,y0), (x0,y1), (x1,y1), (x1,y0)
    u32 bp_maskMode;             // BitmapMaskMode
    u32 bp_mergeWord;
    i32 bp_softness[2];          // margin and extra margin in pixels, 0 none
};

// Builds the placement of the object's fill (transform t, shadow offset
// dx, dy in device pixels). 1, or 0 when its box misses the world's clip.
int BitmapPlacementBuild(const ObjRecord *o, const ObjTransform *t, VirtualImage *vi, i32 dx, i32 dy,
                         int softAlpha, BitmapPlacement *out);

// Renders the fill of object o. Display: the block of the prepared pixels
// (0 when nothing was prepared or it failed). Into the image: 1 when the
// strip buffer was filled or nothing was needed, 0 when the renderer
// failed or was cancelled (the display's cancel code is then set).
uintptr_t ObjRenderBitmapFill(ObjRecord *o, const ObjTransform *t, VirtualImage *vi, i32 dx, i32 dy, int softAlpha,
                              int edge);
// Gives back a display block and clears the world's fill pixels.
void ObjBitmapFillRelease(VirtualImage *vi);
// Installs the fill renderer in the display services.
void ObjBitmapFillInstall(void);

// The bitmap renderers. RenderBitmapObject renders the file at full
// resolution into `output` (pixels of the target's size covering clip,
// rows top of clip first): 0, -4 reported, -5 unsupported type, or a
// driver's code. ImportImageToProxy resamples an import image's proxy
// into a new block: 1, or 0 when nothing was built.
int RenderBitmapObject(VirtualImage *target, const char *path, const BitmapPlacement *placement, const PvRect *clip,
                       u8 *output, i32 type, i32 page);
int ImportImageToProxy(VirtualImage *vi, const BitmapPlacement *placement, const PvRect *clip, i32 handle,
                       PvRect *covered, u8 **pixels, void **block);
