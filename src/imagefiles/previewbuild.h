// previewbuild.h - the open dialog's thumbnail: fitting an image into the
// picture box and building the thumbnail from a file read through the
// format operations (TGA, TIFF).
//
// Use (preview_win.cpp does this for the dialog):
//   1. PreviewBuildHooks are set once (the picture box, the system colour,
//      the keyboard poll, the clock); they default to a box of 0 x 0.
//   2. A PreviewRecord names the picture box; PreviewBuildThumbnail(record,
//      image) with an image record whose reader is open fills its buffer:
//      the background first (shown at once), then the thumbnail row by row,
//      shown at most every 500 ms and at the end.
//   3. The caller frees pr_pixels.
// The buffer is pr_width x pr_height pixels of B, G, R, alpha, bottom row
// first. Only one row of the image is held at a time; rows that a shrink
// skips are not read from a file that can be read by position.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

// The preview record, nine words.
struct PreviewRecord {
    i32 pr_width, pr_height;    // the buffer: the picture box's client size
    u32 pr_reserved[2];
    u32 pr_bitsPerPixel;        // 32
    u8 *pr_pixels;              // owned; null until built
    char *pr_path;
    PvHandle pr_box;            // the picture box
    u32 pr_typeFlags;           // the file's image type flags
};

// One axis of a fit: the thumbnail's size on it, and the nearest-neighbour
// step as a whole number and a fraction in 1/256.
struct PreviewAxis {
    u32 pa_size;
    u32 pa_step, pa_fraction;
    bool pa_shrink;             // the thumbnail is smaller than the image
};

struct PreviewFit {
    PreviewAxis pf_x, pf_y;
    u32 pf_left;                // columns of margin left of the thumbnail
    u32 pf_top;                 // rows of margin above it
};

// Mask choices of the image dialog: they decide background and compositing.
enum PreviewMask { PREVIEW_MASK_NONE = 28203, PREVIEW_MASK_ALPHA = 28205, PREVIEW_MASK_MATTE = 28206 };

// Fits an image of imageW x imageH pixels of pixel aspect `aspect`
// (percent) into a box of boxW x boxH for a screen of pixel aspect
// `screenAspect`, keeping the aspect; sides are reckoned in 64 bits and
// kept at least 1. 0 when the image or the box has no width or height.
int PreviewFitImage(u32 boxW, u32 boxH, u32 imageW, u32 imageH, u32 aspect, u32 screenAspect,
                    PreviewFit *fit);

struct PreviewBuildHooks {
    // The picture box's client size; 0 when it is gone.
    int (*ph_boxSize)(PvHandle box, i32 *width, i32 *height);
    u32 (*ph_windowColor)(void);          // 0x00RRGGBB
    int (*ph_userAbort)(void);            // 1: the user asked to stop
    void (*ph_show)(PreviewRecord *record);
    u32 (*ph_ticks)(void);                // milliseconds
    i32 (*ph_maskChoice)(void);           // PreviewMask
    u32 (*ph_screenAspect)(void);         // percent
};
extern PreviewBuildHooks PreviewHooks;

// 1 built, 0 failed or ended by the user (the buffer keeps what was built).
int PreviewBuildThumbnail(PreviewRecord *preview, VirtualImage *image);
