// rampdesc.cpp - the ramp descriptor's start values and strip arithmetic.
#include "rastertools/rampdesc.h"
#include <cstring>
#include "shell/settings.h"
#include "shell/threaddata.h"

// Sets up a ramp descriptor and does the integer geometry between it and its dialog pictures.
// RampStripRange guards the strip: RampStripMeasure narrows the range through it, so there is at
// least one cell to divide by, and RampStripCellAt needs the resulting layout to turn an x back
// into a cell. RampMarkerPlace and RampMarkerCentre convert the centre in opposite directions. The
// queue hook hands the thread's ramp to a callback.
static void SetRecord(ColorRec *c, const u8 (&bytes)[16])
{
    // The offsets asserted in the header fix a ColorRec at 16 bytes: five records fill words 3 to
    // 22.
    std::memcpy(c, bytes, sizeof *c);
}

void RampDescriptorInitMaster(RampDescriptor *d, PaletteTable *palette, ColorRec *strip)
{
    static const u8 White[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x64, 0x00, 0xFF,
                                  0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 };
    static const u8 Black[16] = { 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF,
                                  0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 };
    static const u8 Grey[16]  = { 0x80, 0x80, 0x80, 0xFF, 0x00, 0x80, 0x00, 0xFF,
                                  0x32, 0x32, 0x32, 0x32, 0xFF, 0x00, 0x00, 0x00 };
    std::memset(d, 0, sizeof *d);
    d->rd_type = RAMP_4PT;
    d->rd_mode = RAMP_MODE_COLOR;
    d->rd_angle = 0;
    SetRecord(&d->rd_records[0], White);
    SetRecord(&d->rd_records[1], White);
    SetRecord(&d->rd_records[2], Black);
    SetRecord(&d->rd_records[3], Black);
    SetRecord(&d->rd_records[4], Grey);
    d->rd_centreX = d->rd_centreY = 500;
    d->rd_first = 1;
    // Stored as it stands; RampStripRange narrows 1..31 to 1..19 when the strip is read.
    d->rd_last = 31;
    d->rd_palette = palette;
    d->rd_strip = strip;
}

void RampStripRange(i32 first, i32 last, i32 *outFirst, i32 *outLast)
{
    // last is settled before first, because first is then cut down to it: 25..31 becomes 19..19.
    if (last > RAMP_TABLE_LAST)
        last = RAMP_TABLE_LAST;
    if (last < 0)
        last = 0;
    if (first < 0)
        first = 0;
    if (first > last)
        first = last;
    *outFirst = first;
    *outLast = last;
}

void RampStripMeasure(i32 first, i32 last, i32 width, i32 height, RampStripLayout *out)
{
    RampStripRange(first, last, &first, &last);
    i32 count = last - first + 1;
    out->sl_count = count;
    // Two pixels go before each cell and two after the last: width 200 with 19 cells gives (200 -
    // 40) / 19 = 8, and the left margin becomes (200 - 192) / 2 = 4.
    i32 cell = (width - 2 * (count + 1)) / count;
    out->sl_cellWidth = cell > 0 ? cell : 0;
    out->sl_cellHeight = height - 4 > 0 ? height - 4 : 0;
    out->sl_left = (width - ((out->sl_cellWidth + 2) * count + 2)) / 2;
}

int RampStripCellAt(const RampStripLayout *layout, i32 x)
{
    i32 offset = x - layout->sl_left - 2;
    if (offset < 0 || layout->sl_count < 1)
        return -1;
    // The gap right of a cell counts as part of it, and anything beyond the last cell counts as
    // the last.
    i32 cell = offset / (layout->sl_cellWidth + 2);
    return cell > layout->sl_count - 1 ? layout->sl_count - 1 : cell;
}

void RampMarkerPlace(i32 centreX, i32 centreY, i32 w, i32 h, i32 mw, i32 mh, i32 *left, i32 *top)
{
    *left = ((w - mw) * centreX + 500) / RAMP_CENTRE_FULL;
    *top = ((h - mh) * (RAMP_CENTRE_FULL - centreY) + 500) / RAMP_CENTRE_FULL;
}

static i32 Clamp1000(i32 v) { return v < 0 ? 0 : v > RAMP_CENTRE_FULL ? RAMP_CENTRE_FULL : v; }

void RampMarkerCentre(i32 leftOffset, i32 bottomGap, i32 w, i32 h, i32 mw, i32 mh, i32 *centreX, i32 *centreY)
{
    // The room the marker can travel in: 100 of 200 gives 500, and with no room the centre falls
    // back to 500.
    i32 rw = w - mw, rh = h - mh;
    *centreX = rw > 0 ? Clamp1000((leftOffset * RAMP_CENTRE_FULL + rw / 2) / rw) : 500;
    *centreY = rh > 0 ? Clamp1000((bottomGap * RAMP_CENTRE_FULL + rh / 2) / rh) : 500;
}

i32 RampClampCount(i32 count)
{
    return count > RAMP_TABLE_SIZE ? RAMP_TABLE_SIZE : count < 2 ? 2 : count;
}

RampFromSelectionFn RampFromSelection;

int ApplyRampsQueueHook(PvHandle window, QueueState *, int code)
{
    SettingsBlock *s = ThreadSettings();
    // The callback is a zero-initialised global, so it is null until a function is stored there.
    if (code == 2 && window && s && RampFromSelection)
        RampFromSelection(window, &s->sb_ramp);
    return 0;
}
