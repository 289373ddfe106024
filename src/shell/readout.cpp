// readout.cpp - the rectangle and transform readouts of the status bar.
#include "shell/readout.h"
#include <stdio.h>
#include <string.h>
#include "imagestore/rulerunits.h"
#include "shell/msgtable.h"

// An image-pixel pair in the rulers' unit (from the ruler origin when
// origin is set); the unit class. Without rulers: pixels, class 0.
static int ToUnits(VirtualImage *vi, i32 pair[2], int origin)
{
    PvPoint p = { pair[0], pair[1] };
    // The origin matters for positions only; a width or height must be converted without it.
    const int unitClass = vi ? RulerPixelsToUnits(vi, &p, origin ? (u32)RULERPIX_FROMORIGIN : 0u) : 0;
    pair[0] = p.x;
    pair[1] = p.y;
    return unitClass;
}

// Both tables are indexed by unit class: a held 125 prints as 125, 12.5 or 1.25 for class 0, 1 or
// 2.
static const char *const Formats[3] = { "%d", "%.1f", "%.2f" };
static const double Scales[3] = { 1.0, 0.1, 0.01 };

// An unknown class falls back to whole units, which keeps the table indexes in bounds.
static int ClassOf(int unitClass) { return unitClass >= 0 && unitClass <= 2 ? unitClass : 0; }

// The text must already be a terminated string shorter than size, since the room left is computed
// from its length; what does not fit is cut off.
void AppendUnitFormats(char *text, size_t size, int unitClass, int n)
{
    for (int i = 0; i < n; i++) {
        if (i)
            strncat(text, ",", size - strlen(text) - 1);
        strncat(text, Formats[ClassOf(unitClass)], size - strlen(text) - 1);
    }
}

// One labelled pair in the class's format.
static void AppendPair(char *out, size_t size, const char *label, int unitClass, const i32 v[2])
{
    const size_t used = strlen(out);
    // With no room beyond the terminator the pair is dropped; a partial fit is truncated by
    // snprintf.
    if (used + 1 >= size)
        return;
    const int c = ClassOf(unitClass);
    if (c == 0)
        snprintf(out + used, size - used, "%s%d,%d", label, v[0], v[1]);
    else
        snprintf(out + used, size - used, c == 1 ? "%s%.1f,%.1f" : "%s%.2f,%.2f", label, v[0] * Scales[c],
                 v[1] * Scales[c]);
}

void StatusFormatRect(VirtualImage *vi, const i32 r[4], char *out, size_t size)
{
    if (!size)
        return;
    out[0] = 0;
    // Sorts the corners per axis: {30, 40, 10, 20} gives lo 10,20 and hi 30,40.
    i32 lo[2] = { r[0] < r[2] ? r[0] : r[2], r[1] < r[3] ? r[1] : r[3] };
    i32 hi[2] = { r[0] < r[2] ? r[2] : r[0], r[1] < r[3] ? r[3] : r[1] };
    // Both corners belong to the rectangle, hence the + 1: 10 to 30 is 21 pixels. This has to come
    // before the conversions, which overwrite lo and hi in place.
    i32 sz[2] = { hi[0] - lo[0] + 1, hi[1] - lo[1] + 1 };
    ToUnits(vi, lo, 1);
    ToUnits(vi, hi, 1);
    // The class returned for the size formats all three pairs.
    const int u = ToUnits(vi, sz, 0);
    AppendPair(out, size, Msg(MSG_READOUT_LLC), u, lo);
    AppendPair(out, size, Msg(MSG_READOUT_URC), u, hi);
    AppendPair(out, size, Msg(MSG_READOUT_SIZ), u, sz);
}

void StatusFormatTransform(VirtualImage *vi, double sx, double sy, i32 angle, i32 skew, const i32 sizePair[2],
                           const i32 locPair[2], char *out, size_t size)
{
    if (!size)
        return;
    // Angle and skew are held in tenths, so 455 prints as 45.5.
    snprintf(out, size, "%s%.2f,%.2f%s%.1f%s%.1f", Msg(MSG_READOUT_SCA), sx, sy, Msg(MSG_READOUT_ANG), angle * 0.1,
             Msg(MSG_READOUT_SKW), skew * 0.1);
    // Copies, because ToUnits writes its result into the pair it is given.
    i32 sz[2] = { sizePair[0], sizePair[1] }, loc[2] = { locPair[0], locPair[1] };
    const int us = ToUnits(vi, sz, 0);
    AppendPair(out, size, Msg(MSG_READOUT_SIZ), us, sz);
    const int ul = ToUnits(vi, loc, 1);
    AppendPair(out, size, Msg(MSG_READOUT_LOC), ul, loc);
}
