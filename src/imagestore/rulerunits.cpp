// rulerunits.cpp - ruler unit conversions, the start-up check of the grid
// and ruler settings, and the ruler tick layout.
#include "imagestore/rulerunits.h"
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include <cstdio>

// Converts ruler values between pixels and the three physical units, repairs the global grid and
// ruler settings, and works out tick spacing, tick lengths and labels. Values are whole numbers of
// small parts: hundredths of an inch, tenths of a millimetre or tenths of a point. The index made
// here, 0 for pixels up to 3 for points and -1 for an unknown unit, selects the entry in each
// table, and most callers treat -1 as pixels. For ticks, RulerChooseStep comes first, because
// RulerTickLength needs its step and largest step.
int RulerUnitIndex(i32 units)
{
    return units >= RULER_UNIT_PIXELS && units <= RULER_UNIT_POINTS ? units - RULER_UNIT_PIXELS : -1;
}

static const double PerInch[UNIT_COUNT] = { 0, 100, 254, 720 };

// The inverse of the span conversion, without regard to the origin: 250 hundredths of an inch at
// 300 dpi are 750 pixels. Pixels and unknown units pass through unchanged.
i32 RulerUnitsToPixels(const GuidesBlock *b, i32 v, i32 r)
{
    switch (b->gd_rulerUnits) {
    case RULER_UNIT_INCHES: return RoundHalfAway(v * 0.01 * r);
    case RULER_UNIT_MM:     return RoundHalfAway(v * 0.003937007874015748 * r);
    case RULER_UNIT_POINTS: return RoundHalfAway(v * 0.001388888888888889 * r);
    default:                return v;
    }
}

// Converts p in place and returns the number of decimals to show. At 300 dpi in inches with an
// origin of 50, x = 450 becomes 150 and then 100, shown with two decimals.
int RulerPixelsToUnits(const VirtualImage *vi, PvPoint *p, u32 flags)
{
    if (!RulersShownRecord(vi))
        return 0;
    const GuidesBlock *b = vi->vi_guidesCopy;
    // Mirroring uses the height in pixels, so it must come before the conversion.
    if ((flags & RULERPIX_FROMORIGIN) && b->gd_rulerTopOrigin)
        p->y = (i32)vi->vi_height - p->y - 1;
    int u = RulerUnitIndex(b->gd_rulerUnits);
    if (u < 0)
        u = 0;
    if (u > 0) {
        double rx = vi->vi_xResolution ? vi->vi_xResolution : 300;
        double ry = vi->vi_yResolution ? vi->vi_yResolution : 300;
        p->x = RoundHalfAway(p->x / rx * PerInch[u]);
        p->y = RoundHalfAway(p->y / ry * PerInch[u]);
    }
    if (flags & RULERPIX_FROMORIGIN) {
        p->x -= b->gd_originU[u][0];
        p->y -= b->gd_originU[u][1];
    }
    static const int decimals[UNIT_COUNT] = { 0, 2, 1, 1 };
    return decimals[u];
}

// Works in two directions: without RULERCONV_FROMCURRENT it fetches the current unit's origin from
// the table, with it the table is filled from gd_rulerOrigin for the axes named in flags.
void RulerConvertUnits(GuidesBlock *b, u32 flags)
{
    int u = RulerUnitIndex(b->gd_rulerUnits);
    if (u < 0)
        return;
    if (!(flags & RULERCONV_FROMCURRENT)) {
        b->gd_rulerOrigin[0] = b->gd_originU[u][0];
        b->gd_rulerOrigin[1] = b->gd_originU[u][1];
        return;
    }
    for (int a = 0; a < 2; ++a) {
        if (!(flags & (a == 0 ? RULERCONV_X : RULERCONV_Y)))
            continue;
        if (b->gd_rulerDpi[a] < 1)
            b->gd_rulerDpi[a] = 300;
        const double r = b->gd_rulerDpi[a];
        const i32 c = b->gd_rulerOrigin[a];
        i32 px, in, mm, pt;
        switch (u) {
        case 0:
            px = c; in = RoundHalfAway(c / r * 100); mm = RoundHalfAway(c / r * 254); pt = RoundHalfAway(c / r * 720);
            break;
        case 1:
            in = c; px = RoundHalfAway(r * in * 0.01); mm = RoundHalfAway(in * 254 * 0.01); pt = RoundHalfAway(in * 720 * 0.01);
            break;
        // Pixels are derived from the rounded inch value here and for points. At 300 dpi, 254
        // tenths of a millimetre give 100, then 300 pixels, and 720 tenths of a point.
        case 2:
            mm = c; in = RoundHalfAway(mm * 0.003937007874015748 * 100); px = RoundHalfAway(r * in * 0.01);
            pt = RoundHalfAway(mm * 2.835);
            break;
        default:
            pt = c; in = RoundHalfAway(pt * 0.001388888888888889 * 100); px = RoundHalfAway(r * in * 0.01);
            mm = RoundHalfAway(pt * 0.35278);
            break;
        }
        b->gd_originU[0][a] = px;
        b->gd_originU[1][a] = in;
        b->gd_originU[2][a] = mm;
        b->gd_originU[3][a] = pt;
    }
}

// Replaces each setting that is out of range, then converts. The units must be repaired first,
// since RulerConvertUnits does nothing for an unknown unit.
void GridRulerInitUnits(void)
{
    GridSettings def;
    GridSettingsDefaults(&def);
    if (GridUnitIndex(GlobalGrid.gs_units) < 0)
        GlobalGrid.gs_units = def.gs_units;
    for (int a = 0; a < 2; ++a)
        if (GlobalGrid.gs_freq[a] < 0)
            GlobalGrid.gs_freq[a] = def.gs_freq[a];
    if (GlobalGrid.gs_state != GRID_ON && GlobalGrid.gs_state != GRID_OFF)
        GlobalGrid.gs_state = def.gs_state;
    if (GlobalGrid.gs_snapMode < GRID_SNAP_ALWAYS || GlobalGrid.gs_snapMode > GRID_SNAP_NEVER)
        GlobalGrid.gs_snapMode = def.gs_snapMode;
    GridConvertUnits(&GlobalGrid, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    if (RulerUnitIndex(GlobalGuides.gd_rulerUnits) < 0)
        GlobalGuides.gd_rulerUnits = RULER_UNIT_PIXELS;
    if (GlobalGuides.gd_rulerState != RULER_ON && GlobalGuides.gd_rulerState != RULER_OFF)
        GlobalGuides.gd_rulerState = RULER_OFF;
    RulerConvertUnits(&GlobalGuides, RULERCONV_FROMCURRENT | RULERCONV_X | RULERCONV_Y);
}

i32 RulerLabelDivisor(i32 units)
{
    static const i32 div[UNIT_COUNT] = { 1, 100, 10, 10 };
    int u = RulerUnitIndex(units);
    return div[u < 0 ? 0 : u];
}

const char *RulerLabelSuffix(i32 units)
{
    static const char *const suffix[UNIT_COUNT] = { "", "''", "mm", "pt" };
    int u = RulerUnitIndex(units);
    return suffix[u < 0 ? 0 : u];
}

// A resolution below 1 counts as 300, so 600 pixels then span 508 tenths of a millimetre.
i32 RulerSpanUnits(i32 units, i32 pixels, i32 r)
{
    int u = RulerUnitIndex(units);
    if (u <= 0)
        return pixels;
    return RoundHalfAway((double)pixels / (r < 1 ? 300 : r) * PerInch[u]);
}

// Finds the finest step that leaves at least two pixels per tick. A span of 2000 on 600 pixels
// gives 1 pixel at step 5 and 3 at step 10, so 10 is taken.
i32 RulerChooseStep(i32 span, i32 avail, i32 *largest)
{
    static const i32 candidates[] = { 5, 10, 50, 100 };
    i32 s = 5;
    for (i32 c : candidates) {
        s = c;
        i32 n = span / s;
        if (n == 0 || avail / n >= 2) {
            *largest = 100;
            return s;
        }
    }
    // 100 is still too fine: the last candidate doubles until it fits.
    while (s < (1 << 29)) {
        s *= 2;
        i32 n = span / s;
        if (n == 0 || avail / n >= 2)
            break;
    }
    *largest = s;
    return s;
}

// Each finer level is two pixels shorter. With full = 9, step 5 and largest 100, the values 100,
// 50, 10 and 5 get lengths 9, 7, 5 and 3.
i32 RulerTickLength(i32 relative, i32 step, i32 largest, i32 full)
{
    static const i32 candidates[] = { 100, 50, 10, 5 };
    i32 len = full;
    if (relative % largest == 0)
        return len;
    len -= 2;
    // Candidates from the largest used down to the chosen step.
    for (i32 c : candidates) {
        if (c >= largest || c < step)
            continue;
        if (relative % c == 0)
            return len;
        len -= 2;
    }
    return len;
}

// The division drops any fraction, so 300 hundredths of an inch read 3'' and 250 would read 2''.
void RulerLabel(i32 units, i32 relative, char *out, size_t outSize)
{
    std::snprintf(out, outSize, "%d%s", relative / RulerLabelDivisor(units), RulerLabelSuffix(units));
}
