// guideblock.h - the rulers' and guides' record of a window: unit
// conversions, the guides file (.GUD), rescaling, hit testing, snapping and
// the guides drawn into display rows. The ruler windows, the guide drags
// and the drawing over the view are the Windows side (rulers_win.cpp).
//
// The guides file is text: "ZOL Ruler Guides", "Version 5.00", then
// "vcount hcount width height unit" (unit 0 pixels .. 3 points), then the
// vertical and the horizontal guides, each "%d " in the file's sub-unit.
// Horizontal guides count rows from the image's bottom whatever the
// rulers' top-origin setting says.
#pragma once
#include "imagestore/gridtypes.h"
#include "imagestore/pixbuf.h"
#include "imagestore/vimage.h"

// GuideConvertValue flags.
enum GuideConvertFlags : u32 { GUIDECONV_X = 1, GUIDECONV_Y = 2, GUIDECONV_TOUNITS = 4 };
// Converts a guide value between pixels and the sub-units of unit (31505..
// 31508) with the block's x (flag 1) or y resolution.
i32 GuideConvertValue(const GuidesBlock *b, i32 value, i32 unit, u32 flags);

// GuidesReadFile results.
enum GuidesFileResult { GUIDES_OK = 0, GUIDES_CANNOT_OPEN = -2, GUIDES_CANCELLED = -4, GUIDES_BAD_FILE = -5 };
// Reads a guides file into the block (mode GUIDES_REPLACE or GUIDES_MERGE).
// With a record, guides made for another image size may be rescaled to
// it (asked, or decided by RULERF_RESIZE while a queue plays without
// dialogs). A damaged file changes nothing.
int GuidesReadFile(VirtualImage *vi, GuidesBlock *b, const char *path, int mode);
// The same on text in memory (path only names it).
int GuidesReadText(VirtualImage *vi, GuidesBlock *b, const char *text, size_t length, int mode);
// Writes the block's guides; 0 also when there are none (nothing written).
// The file is written beside and replaces the old one when complete.
int GuidesWriteFile(const GuidesBlock *b, const char *path);
// The text GuidesWriteFile writes (empty when the block has no guides).
void GuidesFormat(const GuidesBlock *b, char *out, size_t outSize);

// Rescales first[a] .. first[a] + count[a] - 1 of each axis from the
// block's guides image size to the record's; an axis whose guides size is 0
// is left alone.
void GuidesRescale(const VirtualImage *vi, GuidesBlock *b, const i32 first[2], const i32 count[2]);

// The default guides file "ZOL.GUD" in the program directory: 1 reads it
// into GlobalGuides (nothing asked, a missing file leaves the defaults); 0
// writes GlobalGuides to it, or deletes it when there are no guides.
void GuidesDefaultFile(int load);

// A window's guides block: 1 copies GlobalGuides (asking whether to take
// its guides), 0 frees it. 0, or -3.
int WindowGuidesAlloc(VirtualImage *vi, int allocate);

// 1 when the window has a block and shows rulers; GuidesShown also needs
// the guides to be shown.
int RulersShownRecord(const VirtualImage *vi);
int GuidesShown(const VirtualImage *vi);

// (kind << 16) | index of the guide at the image point; index 65535 none,
// kind 1 vertical, 2 horizontal.
u32 GuideHitTest(const VirtualImage *vi, const GuidesBlock *b, const PvPoint *image);
// Snaps to the window's guides: bit 1 x moved, bit 2 y moved.
int GuidesSnap(VirtualImage *vi, i32 *x, i32 *y);
// Removes guide index of an axis (0 vertical, 1 horizontal): the last guide
// takes its slot and the slot behind the last is freed.
void GuideRemove(GuidesBlock *b, int axis, int index);
// Draws the guides set below the objects into the rows.
void GuidesDrawRows(const PixBuf *buf, VirtualImage *vi);
// Client coordinates of the guides of an axis inside the image rectangle,
// each once; the count.
int GuidesClientPositions(const VirtualImage *vi, const GuidesBlock *b, const PvRect *image,
                          int axis, i32 *out, int max);

// Snap tolerance of an axis in image pixels (base widened on a reduced
// axis).
i32 SnapTolerance(const VirtualImage *vi, int axis, i32 base);
