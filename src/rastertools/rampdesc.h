// rampdesc.h - RampDescriptor: one fill ramp (four corners, five points,
// a circle or a line of strip colours), and the arithmetic the ramp
// section of the Color Palette dialog and the ramp readers share.
//
// The strip range may arrive out of bounds (the master starts with 1..31,
// a queue's "RANGE=" reaches 255, stored files carry what they were
// given): every reader of the strip goes through RampStripRange, which
// keeps last <= 19 and first <= last, so no read leaves the 20 entries.
#pragma once
#include <cstddef>
#include "platform/pvbase.h"
#include "rastertools/colorrec.h"

enum RampTypeId {
    RAMP_4PT  = 28451,
    RAMP_5PT  = 28452,
    RAMP_CIRC = 28453,
    RAMP_LINE = 28454,
};
enum { RAMP_MODE_COLOR = 0, RAMP_MODE_ALPHA = 1 };
enum { RAMP_RECORDS = 5, RAMP_CENTRE_RECORD = 4, RAMP_CENTRE_FULL = 1000 };
enum { RAMP_TABLE_SIZE = 20, RAMP_TABLE_LAST = RAMP_TABLE_SIZE - 1 };

struct RampDescriptor {
    i32 rd_type;                        // RampTypeId
    i32 rd_mode;                        // RAMP_MODE_*
    i32 rd_angle;                       // Line ramps, degrees 0..359
    ColorRec rd_records[RAMP_RECORDS];  // top left, top right, bottom right, bottom left, centre
    i32 rd_centreX;                     // per mille of the box
    i32 rd_centreY;                     // per mille, counted upward
    i32 rd_first;                       // strip range, see RampStripRange
    i32 rd_last;
    u32 rd_reserved;
    PaletteTable *rd_palette;           // the palette the ramp was edited with
    ColorRec *rd_strip;                 // RAMP_TABLE_SIZE records, or none
};
// The queue's parameter rows address the fields by 32-bit word.
static_assert(offsetof(RampDescriptor, rd_records) == 3 * 4, "records at word 3");
static_assert(offsetof(RampDescriptor, rd_centreX) == 23 * 4, "centre at word 23");
static_assert(offsetof(RampDescriptor, rd_first) == 25 * 4, "range at word 25");
static_assert(offsetof(RampDescriptor, rd_palette) == 28 * 4, "palette at word 28");

// The 32-bit words of the descriptor, as the queue's rows address them.
inline u32 *RampWords(RampDescriptor *d) { return (u32 *)(void *)d; }

// The master's start values: 4 Pt, colour, angle 0, white, red, black,
// black corners, grey centre at 500, 500, range 1..31.
void RampDescriptorInitMaster(RampDescriptor *d, PaletteTable *palette, ColorRec *strip);

// The range readers use: last above 19 counts as 19, negative values as 0,
// first at most last.
void RampStripRange(i32 first, i32 last, i32 *outFirst, i32 *outLast);

// The strip picture's layout for a control of the given size.
struct RampStripLayout {
    i32 sl_count;       // cells
    i32 sl_cellWidth;
    i32 sl_cellHeight;
    i32 sl_left;        // left margin
};
void RampStripMeasure(i32 first, i32 last, i32 width, i32 height, RampStripLayout *out);
// The cell under x, or -1.
int RampStripCellAt(const RampStripLayout *layout, i32 x);

// The centre marker's top left inside a preview of w x h with a marker of
// mw x mh, and the centre back from the marker's left and bottom offsets.
void RampMarkerPlace(i32 centreX, i32 centreY, i32 w, i32 h, i32 mw, i32 mh, i32 *left, i32 *top);
void RampMarkerCentre(i32 leftOffset, i32 bottomGap, i32 w, i32 h, i32 mw, i32 mh, i32 *centreX, i32 *centreY);

// The count spin's value kept within 2..20.
i32 RampClampCount(i32 count);

// {==== the APPLY:RAMPS hook ===============================================
struct QueueState;
// Fills the descriptor from the first selected object's ramp of a Draw
// window (set by the Windows side; unset, nothing is filled).
typedef void (*RampFromSelectionFn)(PvHandle window, RampDescriptor *d);
extern RampFromSelectionFn RampFromSelection;
// At code 2 (before a line's parameters are parsed) the thread's
// descriptor takes the selected object's ramp, so that parameters the
// line leaves out keep that object's values. Always 0.
int ApplyRampsQueueHook(PvHandle window, QueueState *qs, int code);
// }====
