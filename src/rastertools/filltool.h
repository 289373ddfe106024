// filltool.h - the fill tool's record: the region tests of a seed, border
// or SmartFill, the 1-bit mask of the region and the prepared fill colour.
//
// The mask is a row store of one bit per pixel (bit 7 of a row's first
// byte is its first pixel) listed as the image's mask store, so its strips
// share the image memory budget, the LRU clock and the image spill file
// with the image rows. Set-up, release and every mask row read hold
// VILock.
//
// Usage: FillToolOp(view, FILL_OP_SETUP) when the fill tool becomes
// current, 6 and 7 when the tool colour or opacity change, FILL_OP_RELEASE
// when another tool is chosen; FillRecordFree when the image goes.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/virow.h"

struct VirtualImage;
struct FillRecord;

enum FillOps { FILL_OP_SETUP = 1, FILL_OP_COLOR = 6, FILL_OP_OPACITY = 7, FILL_OP_RELEASE = 10 };
enum FillTypes { FILL_SEED = 2501, FILL_BORDER = 2502, FILL_SMART = 2503 };
enum FillStyles { FILL_STYLE_COLOR = 2110, FILL_STYLE_RAMP = 2111, FILL_STYLE_NONE = 2126 };
enum FillFlags : u32 {
    FILLF_PENDING = 0x1,
    FILLF_COLOR   = 0x2,   // the fill colour is set
    FILLF_INVERT  = 0x4,   // the tests accept marked pixels instead of unmarked ones
    FILLF_BORDER  = 0x8,   // border fill
};

typedef int (*FillTestFn)(const FillRecord *fr, i32 x);
typedef int (*FillGetRowFn)(PvHandle window, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
typedef int (*FillPutRowFn)(PvHandle window, const u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);
typedef int (*FillMaskRowFn)(FillRecord *fr, u32 y);

struct FillRecord {
    u32 fr_fillType;                 // FillTypes
    i32 fr_x0, fr_y0, fr_x1, fr_y1;  // the area the fill may touch
    u32 fr_width, fr_height;
    u8  fr_key[8];                   // the colour the tests compare against
    u32 fr_opacity;                  // 0..255
    u32 fr_flags;                    // FillFlags
    u32 fr_bytesPerPixel;
    u32 fr_noise;                    // 1 when the image has noise settings
    u32 fr_channels;                 // channels written, mask-editing bits
    i32 fr_minX, fr_minY, fr_maxX, fr_maxY;   // bounds of the marked pixels
    VIRowStore fr_mask;              // 1 bit per pixel
    u8 *fr_imageRow;                 // width x bytes per pixel
    u8 *fr_maskRow;                  // the mask's row bytes
    u8 *fr_colorRow;                 // the fill colour over a whole row
    u8 *fr_workRow;                  // width x bytes per pixel
    FillGetRowFn fr_getRow, fr_getRow2;
    FillMaskRowFn fr_getMaskRow;     // does nothing
    FillPutRowFn fr_putRow;
    FillTestFn fr_test;
};

// Process-wide SmartFill tolerance: the largest sum of squared channel
// differences accepted (1600 at start; SMARTFILL= of the queue).
extern i32 SmartFillLimit;

// Operations on the fill record of the window's image, which must be the
// active one (else nothing happens and 0 is returned). 0 or an error code.
int FillToolOp(PvHandle view, int op);
// Frees an image's fill record, whether the image is active or not
// (teardown of the image record).
void FillRecordFree(VirtualImage *vi);
// 1 when the image has a fill record and its fill-pending window flag.
int FillIsPending(const VirtualImage *vi);

// The pixel tests on pixel x of fr_imageRow against the mask row.
int FillTestSeed(const FillRecord *fr, i32 x);
int FillTestBorder(const FillRecord *fr, i32 x);
int FillTestSmart(const FillRecord *fr, i32 x);

// Sets up (on 1) a 1-bit mask store of width x height on the image spill
// file, listed as owner's mask store, every row blank; or frees it (on 0).
// 0 or -3.
int FillMaskInit(VIRowStore *store, VirtualImage *owner, u32 width, u32 height, int on);
// Copies bytes firstByte..lastByte of mask row y into out: a blank row
// gives zeros; a spilled strip is read straight from the spill file with
// VIGET_DIRECT, else brought back into memory (making room by writing out
// least recently used strips). 0, -7 when no image memory could be had,
// or a spill file code.
int FillMaskGetRow(PvHandle view, VIRowStore *store, u8 *out, u32 firstByte, u32 lastByte, u32 y,
                   u32 flags);
// One byte per pixel (255 marked, 0 not) over the marked bounds of row y:
// max x - min x + 1 bytes; nothing when the bounds are empty. 0 or a code.
int FillMaskRowToBytes(PvHandle view, u8 *out, u32 y);
// Writes 255 or 0 into the last channel of pixels firstX..lastX of row
// (the row's first pixel is pixel firstX). 0 or a code.
int FillMaskToAlpha(PvHandle view, u8 *row, u32 firstX, u32 lastX, u32 y);

// Allocation seam of the set-up (MemCalloc by default): tests fail it.
extern void *(*FillAllocSeam)(size_t count, size_t size);

#ifdef _WIN32
#include <windows.h>
// The tool's mouse and key handler: handles nothing (1 for every message).
LRESULT FillToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif
