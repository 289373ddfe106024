// grid.cpp - grid settings, unit conversions, snapping and the grid drawn
// into display rows.
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include "imagestore/viewgeom.h"
#include "shell/config.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// ============================================================================
// { The program-wide records and their start-up values
// ============================================================================

GridSettings GlobalGrid = {
    GRID_OFF, GRID_SNAP_CLOSE, 0, 0, GRID_UNIT_PIXELS,
    { { 100, 100 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
    { 300, 300 }, { 100, 100 }, { 0, 0 }, 0x808080u, GRIDF_XOR,
};

// Repeats the initialiser of GlobalGrid instead of copying it, since that record can change while
// the program runs. A new default has to go into both places.
void GridSettingsDefaults(GridSettings *g)
{
    *g = GridSettings{
        GRID_OFF, GRID_SNAP_CLOSE, 0, 0, GRID_UNIT_PIXELS,
        { { 100, 100 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { 300, 300 }, { 100, 100 }, { 0, 0 }, 0x808080u, GRIDF_XOR,
    };
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Results beyond the i32 range are
// clamped, because casting such a double is undefined. A NaN fails both comparisons and returns
// 0x80000000.
i32 RoundHalfAway(double v)
{
    double r = v >= 0 ? v + 0.5 : v - 0.5;
    if (!(r < 2147483647.0))
        return r > 0 ? 2147483647 : (i32)0x80000000;   // NaN lands here too: the top
    if (r <= -2147483648.0)
        return (i32)0x80000000;
    return (i32)r;
}

// Optional hook that turns a grid colour into a row value. It starts null, and RowValue then uses
// the colour unchanged.
GridRowColorFn GridRowColor;

// } The program-wide records

// ============================================================================
// { Unit conversions
// ============================================================================

int GridUnitIndex(i32 units)
{
    // The result indexes the per-unit arrays, so the unit constants must stay consecutive and in
    // the arrays' order. Unknown units give -1.
    return units >= GRID_UNIT_PIXELS && units <= GRID_UNIT_POINTS ? units - GRID_UNIT_PIXELS : -1;
}

// Fills the other three units of one item from v in unit index u.
static void ConvertItem(i32 pairs[UNIT_COUNT][2], int axis, int u, i32 v, i32 dpi)
{
    // Held as a double so that v / r below is not an integer division.
    double r = dpi;
    pairs[u][axis] = v;
    switch (u) {
    case 0:
        // The sub-units are 100, 254 and 720 to the inch. 150 pixels at 300 dpi become 50, 127 and
        // 360.
        pairs[1][axis] = RoundHalfAway(v / r * 100);
        pairs[2][axis] = RoundHalfAway(v / r * 254);
        pairs[3][axis] = RoundHalfAway(v / r * 720);
        break;
    case 1:
        pairs[0][axis] = RoundHalfAway(r * v * 0.01);
        pairs[2][axis] = RoundHalfAway(v * 254 * 0.01);
        pairs[3][axis] = RoundHalfAway(v * 720 * 0.01);
        break;
    case 2: {
        // Pixels are taken from the rounded hundredths of an inch, not from v, so those two
        // entries agree with each other. A value of 10 gives 3.937, rounded to 4, and then 12
        // pixels at 300 dpi.
        i32 in = RoundHalfAway(v * 0.003937007874015748 * 100);
        pairs[1][axis] = in;
        pairs[0][axis] = RoundHalfAway(r * in * 0.01);
        pairs[3][axis] = RoundHalfAway(v * 2.835);
        break;
    }
    default: {
        // Same route through rounded hundredths of an inch: 720 gives 100, then 300 pixels at 300
        // dpi, and 254 in unit index 2.
        i32 in = RoundHalfAway(v * 0.001388888888888889 * 100);
        pairs[1][axis] = in;
        pairs[0][axis] = RoundHalfAway(r * in * 0.01);
        pairs[2][axis] = RoundHalfAway(v * 0.35278);
        break;
    }
    }
}

// Works in two directions. Without GRIDCONV_FROMCURRENT the entries of the current unit are copied
// out to gs_freq and gs_origin. With it, those two fields are the source, and all four unit
// entries are refilled for each item whose flag is set. An unknown unit changes nothing.
void GridConvertUnits(GridSettings *g, u32 flags)
{
    int u = GridUnitIndex(g->gs_units);
    if (u < 0)
        return;
    if (!(flags & GRIDCONV_FROMCURRENT)) {
        for (int a = 0; a < 2; ++a) {
            g->gs_freq[a] = g->gs_spacing[u][a];
            g->gs_origin[a] = g->gs_originU[u][a];
        }
        return;
    }
    static const struct { u32 bit; int axis; bool spacing; } items[] = {
        { GRIDCONV_SPACINGX, 0, true }, { GRIDCONV_SPACINGY, 1, true },
        { GRIDCONV_ORIGINX, 0, false }, { GRIDCONV_ORIGINY, 1, false },
    };
    for (const auto &it : items) {
        if (!(flags & it.bit))
            continue;
        // ConvertItem divides by the resolution, so one below 1 is replaced first. The 300 is
        // stored in the record, unlike in AxisDpi, which only substitutes it for the calculation.
        if (g->gs_dpi[it.axis] < 1)
            g->gs_dpi[it.axis] = 300;
        if (it.spacing)
            ConvertItem(g->gs_spacing, it.axis, u, g->gs_freq[it.axis], g->gs_dpi[it.axis]);
        else
            ConvertItem(g->gs_originU, it.axis, u, g->gs_origin[it.axis], g->gs_dpi[it.axis]);
    }
}

// Index 0 stands for pixels, which have no fixed size per inch. Its 0 is a placeholder, so code
// must branch on the pixel unit before using either table.
static const double SubUnitsPerInch[UNIT_COUNT] = { 0, 100, 254, 720 };
static const double InchesPerSubUnit[UNIT_COUNT] = { 0, 0.01, 0.003937007874015748, 0.001388888888888889 };

static i32 AxisDpi(const GridSettings *g, int axis)
{
    return g->gs_dpi[axis] < 1 ? 300 : g->gs_dpi[axis];
}

// Sub-units of unit u on one axis to pixels, before the top-origin flip.
static i32 SubToPixels(const GridSettings *g, int u, int axis, i64 v)
{
    // Pixels need no scaling, only clamping to the i32 range. An index of -1 takes this path too,
    // so GridToPixels need not check the unit.
    if (u <= 0)
        return v > 2147483647 ? 2147483647 : v < -2147483647 ? -2147483647 : (i32)v;
    return RoundHalfAway((double)v * InchesPerSubUnit[u] * AxisDpi(g, axis));
}

// Converts the point in place. The flip comes last because vi_height is in pixels: with height
// 100, y 0 from the top becomes 99. `vi` is read only when gs_topOrigin is set.
void GridToPixels(const VirtualImage *vi, const GridSettings *g, PvPoint *p)
{
    int u = GridUnitIndex(g->gs_units);
    p->x = SubToPixels(g, u, 0, p->x);
    p->y = SubToPixels(g, u, 1, p->y);
    if (g->gs_topOrigin)
        p->y = (i32)vi->vi_height - p->y - 1;
}

// } Unit conversions

// ============================================================================
// { Snapping
// ============================================================================

int GridActive(const VirtualImage *vi)
{
    // A nonzero result guarantees that both `vi` and its grid copy exist, which callers rely on
    // before reading vi_gridCopy.
    return vi && vi->vi_gridCopy && (vi->vi_viewFlags & VIVIEW_GRID) ? 1 : 0;
}

// Snap tolerance on one axis in image pixels: base, widened on a reduced
// axis.
i32 SnapTolerance(const VirtualImage *vi, int axis, i32 base)
{
    ZoomRatio z = axis == 0 ? vi->vi_zoomX : vi->vi_zoomY;
    // At a zoom of 1:4 a base of 6 becomes 24 image pixels, which keeps the reach about the same
    // on screen. Enlarged axes and unset ratios keep the base.
    if (z.num > 0 && z.num < z.den)
        return (i32)((i64)z.den * base / z.num);
    return base;
}

static i64 FloorDiv(i64 a, i64 b)
{
    // C++ division truncates toward zero, so an inexact quotient of mixed signs is lowered by one:
    // -7 / 5 gives -2.
    i64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Moves the point to the nearest grid position or guide, each axis on its own. The result has bit
// 0 set if x snapped and bit 1 if y did. Whenever the grid cannot take part, the guides alone
// decide.
int GridSnapPoint(VirtualImage *vi, i32 *x, i32 *y)
{
    if (!vi)
        return 0;
    GridSettings *g = vi->vi_gridCopy;
    if (!GridActive(vi) || g->gs_snapMode == GRID_SNAP_NEVER)
        return GuidesSnap(vi, x, y);
    // Refreshed in the view's own record on each call, because AxisDpi and SubToPixels read the
    // resolution from there.
    g->gs_dpi[0] = vi->vi_xResolution ? (i32)vi->vi_xResolution : 300;
    g->gs_dpi[1] = vi->vi_yResolution ? (i32)vi->vi_yResolution : 300;
    int u = GridUnitIndex(g->gs_units);
    if (u < 0)
        return GuidesSnap(vi, x, y);
    i32 given[2] = { *x, *y };
    i64 p[2] = { *x, *y };
    // Origin and spacing count from the top in this mode, so the flip must come before the unit
    // conversion. It is undone once the candidate is back in pixels.
    if (g->gs_topOrigin)
        p[1] = (i64)vi->vi_height - p[1] - 1;
    if (u > 0)
        for (int a = 0; a < 2; ++a)
            p[a] = RoundHalfAway((double)p[a] / AxisDpi(g, a) * SubUnitsPerInch[u]);
    // A spacing of 0 or less means that axis has no grid; the other axis can still snap.
    i32 s[2] = { g->gs_spacing[u][0], g->gs_spacing[u][1] };
    if (s[0] <= 0 && s[1] <= 0)
        return GuidesSnap(vi, x, y);
    for (int a = 0; a < 2; ++a) {
        if (s[a] <= 0)
            continue;
        i64 o = g->gs_originU[u][a], d = p[a] - o;
        // Adding half a spacing and flooring picks the nearest multiple. With spacing 100, 149
        // goes to 100, 150 to 200 and -60 to -100; truncating division would send -60 to 0.
        d = (i64)s[a] * FloorDiv(d + s[a] / 2, s[a]);
        p[a] = d + o;
    }
    PvPoint cand = { SubToPixels(g, u, 0, p[0]), SubToPixels(g, u, 1, p[1]) };
    if (g->gs_topOrigin)
        cand.y = (i32)vi->vi_height - cand.y - 1;
    const i32 candidate[2] = { cand.x, cand.y };
    bool gridSnapped[2] = { false, false };
    for (int a = 0; a < 2; ++a) {
        if (s[a] <= 0)
            continue;
        i32 t = SnapTolerance(vi, a, 2 * ObjectMinFindRadius);
        // GRID_SNAP_ALWAYS ignores the distance. Otherwise the candidate must be strictly nearer
        // than the tolerance, measured in image pixels from the given point.
        gridSnapped[a] = g->gs_snapMode == GRID_SNAP_ALWAYS ||
                         std::llabs((i64)given[a] - candidate[a]) < t;
    }
    // The guides work on a copy of the original point, so grid and guide distances are measured
    // from the same place.
    i32 gp[2] = { given[0], given[1] };
    int gbits = GuidesSnap(vi, &gp[0], &gp[1]);
    i32 *out[2] = { x, y };
    int bits = gbits;
    for (int a = 0; a < 2; ++a) {
        bool guide = (gbits & (1 << a)) != 0;
        if (gridSnapped[a] && guide) {
            // The nearer of the two wins and a tie goes to the grid. For a given 100, a guide at
            // 97 beats a grid line at 104.
            i64 dg = std::llabs((i64)given[a] - gp[a]), dc = std::llabs((i64)given[a] - candidate[a]);
            *out[a] = dg < dc ? gp[a] : candidate[a];
        } else if (gridSnapped[a]) {
            *out[a] = candidate[a];
        } else if (guide) {
            *out[a] = gp[a];
        }
        if (gridSnapped[a])
            bits |= 1 << a;
    }
    return bits;
}

// } Snapping

// ============================================================================
// { Positions and row drawing
// ============================================================================

PvRect *ViewImageRect(const VirtualImage *vi, PvRect *out)
{
    // A null result means there is no view or one of its corners could not be converted; `out` is
    // then untouched.
    if (!vi)
        return nullptr;
    PvPoint a = { vi->vi_viewLeft, vi->vi_viewBottom }, b = { vi->vi_viewRight, vi->vi_viewTop };
    PvPoint ia, ib;
    if (!WindowToImagePointInView(vi, &a, &ia) || !WindowToImagePointInView(vi, &b, &ib))
        return nullptr;
    *out = { ia.x, ia.y, ib.x, ib.y };
    return out;
}

// Finds the grid lines of one axis that cross `image`, as client coordinates, and returns how many
// were written. `out` needs room for `max` entries; further lines are dropped.
int GridClientPositions(const VirtualImage *vi, const GridSettings *g, const PvRect *image,
                        int axis, i32 *out, int max)
{
    int u = GridUnitIndex(g->gs_units);
    if (u < 0)
        return 0;
    const i64 s = g->gs_spacing[u][axis], o = g->gs_originU[u][axis];
    if (s <= 0)
        return 0;
    i64 lo = axis == 0 ? image->left : image->top, hi = axis == 0 ? image->right : image->bottom;
    const bool flip = axis == 1 && g->gs_topOrigin;
    if (flip) {
        // Mirroring swaps the ends: at height 100 the range 10..30 becomes 69..89. The positions
        // found are mirrored back before they are stored.
        i64 t = (i64)vi->vi_height - 1 - hi;
        hi = (i64)vi->vi_height - 1 - lo;
        lo = t;
    }
    // The index range that can land in [lo, hi], with a margin for rounding.
    double perPixel = u == 0 ? 1.0 : SubUnitsPerInch[u] / AxisDpi(g, axis);
    // The two-pixel and one-index margins only admit extra candidates, which the test in the loop
    // drops. In pixels with spacing 100, origin 0 and range 250..620, indexes 1 to 8 are tried and
    // 300 to 600 are kept.
    i64 iLo = (i64)std::floor((lo * perPixel - 2 * perPixel - o) / (double)s) - 1;
    i64 iHi = (i64)std::ceil((hi * perPixel + 2 * perPixel - o) / (double)s) + 1;
    std::vector<i32> pixels;
    for (i64 i = iLo; i <= iHi; ++i) {
        i64 p = SubToPixels(g, u, axis, o + i * s);
        if (p < lo || p > hi)
            continue;
        if (flip)
            p = (i64)vi->vi_height - 1 - p;
        pixels.push_back((i32)p);
    }
    // Mirroring reverses the order, and fine spacings can round to the same pixel. unique()
    // removes only neighbouring duplicates, so the sort has to come first.
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    int n = 0;
    for (i32 p : pixels) {
        // Only the coordinate along `axis` is used afterwards, so the other one is simply taken
        // from the edge of the range.
        PvPoint ip = axis == 0 ? PvPoint{ p, image->top } : PvPoint{ image->left, p };
        PvPoint c;
        if (!ImageToWindowPointInViewYUp(vi, &ip, &c))
            continue;
        i32 v = axis == 0 ? c.x : c.y;
        if (n > 0 && out[n - 1] == v)
            continue;                  // two positions on one screen line: drawn once
        if (n >= max)
            break;
        out[n++] = v;
    }
    return n;
}

int RowsPlaceOf(const VirtualImage *vi, const PixBuf *b, RowsPlace *out)
{
    // The two opposite corners of the buffer, with y measured back from vi_viewTop. If either
    // cannot be converted, the function returns 0 and leaves `out` alone.
    PvPoint a = { b->pb_x0, vi->vi_viewTop - b->pb_y1 }, c = { b->pb_x1, vi->vi_viewTop - b->pb_y0 };
    PvPoint ia, ic;
    if (!WindowToImagePointInView(vi, &a, &ia) || !WindowToImagePointInView(vi, &c, &ic))
        return 0;
    out->x0 = b->pb_x0;
    out->y1client = b->pb_y1;
    out->w = b->pb_x1 - b->pb_x0;
    out->h = b->pb_y1 - b->pb_y0;
    out->image = { ia.x, ia.y, ic.x, ic.y };
    return 1;
}

// Draws a small cross with arms of two pixels. The centre must lie within the clip, edges
// included, and the arms are cut there: at x 1 with a left edge of 0 the bar runs from 0 to 3.
void GridCrossIntoRows(const PixBuf *b, i32 x, i32 y, const PvRect *clip, u32 value, int op)
{
    // clip: left, bottom (top field), right, top (bottom field) in buffer rows
    if (x < clip->left || x > clip->right || y < clip->top || y > clip->bottom)
        return;
    PixLine(b, &value, std::max(x - 2, clip->left), y, std::min(x + 2, clip->right), y, op);
    PixLine(b, &value, x, std::max(y - 2, clip->top), x, std::min(y + 2, clip->bottom), op);
}

static u32 RowValue(const VirtualImage *vi, u32 rgb)
{
    return GridRowColor ? GridRowColor(vi, rgb) : rgb;
}

void GridDrawIntoRows(const PixBuf *b, VirtualImage *vi)
{
    if (!GridActive(vi))
        return;
    const GridSettings *g = vi->vi_gridCopy;
    // Only grids flagged to lie below are drawn here. GridGuidesBelowRecord repeats this test, so
    // the two must change together.
    if (!g->gs_show || !(g->gs_flags & GRIDF_BELOW))
        return;
    RowsPlace pl;
    if (!RowsPlaceOf(vi, b, &pl))
        return;
    const int op = (g->gs_flags & GRIDF_XOR) ? PIX_XOR : PIX_COPY;
    const u32 value = RowValue(vi, g->gs_color & 0xFFFFFFu);
    // VIEW_MAP_MAX sizes both buffers and is also passed as the limit, so GridClientPositions
    // cannot write past them.
    std::vector<i32> xs(VIEW_MAP_MAX), ys(VIEW_MAP_MAX);
    int nx = GridClientPositions(vi, g, &pl.image, 0, xs.data(), VIEW_MAP_MAX);
    int ny = GridClientPositions(vi, g, &pl.image, 1, ys.data(), VIEW_MAP_MAX);
    int u = GridUnitIndex(g->gs_units);
    bool sx = g->gs_spacing[u][0] > 0, sy = g->gs_spacing[u][1] > 0;
    // With spacing on one axis only, full lines are drawn across the buffer. With spacing on both,
    // the grid appears as crosses at the intersections.
    if (sx && !sy) {
        for (int i = 0; i < nx; ++i) {
            i32 c = xs[i] - pl.x0;
            if (c >= 0 && c <= pl.w)
                PixLine(b, &value, c, 0, c, pl.h, op);
        }
    } else if (!sx && sy) {
        for (int j = 0; j < ny; ++j) {
            // Row 0 lies at y1client and rows count away from it: with y1client 400, a line at 390
            // falls on row 10.
            i32 r = pl.y1client - ys[j];
            if (r >= 0 && r <= pl.h)
                PixLine(b, &value, 0, r, pl.w, r, op);
        }
    } else if (sx && sy) {
        const PvRect clip = { 0, 0, pl.w, pl.h };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                GridCrossIntoRows(b, xs[i] - pl.x0, pl.y1client - ys[j], &clip, value, op);
    }
}

// Tells whether GridGuidesRowsRecord could have anything to draw, without touching a buffer.
// Either a visible grid or visible guides flagged to lie below is enough.
int GridGuidesBelowRecord(const VirtualImage *vi)
{
    if (!vi)
        return 0;
    if (GridActive(vi) && vi->vi_gridCopy->gs_show && (vi->vi_gridCopy->gs_flags & GRIDF_BELOW))
        return 1;
    return GuidesShown(vi) && (vi->vi_guidesCopy->gd_flags & RULERF_BELOW) ? 1 : 0;
}

void GridGuidesRowsRecord(const PixBuf *b, VirtualImage *vi)
{
    if (!vi)
        return;
    // The grid goes first so that guides are drawn over it.
    GridDrawIntoRows(b, vi);
    GuidesDrawRows(b, vi);
}

// } Positions and row drawing

int WindowGridAlloc(VirtualImage *vi, int allocate)
{
    if (!allocate) {
        // Deleting null does nothing and the pointer is cleared, so freeing twice is harmless and
        // GridActive reports 0 afterwards. `vi` itself must not be null.
        delete vi->vi_gridCopy;
        vi->vi_gridCopy = nullptr;
        return 0;
    }
    // An existing record is reused, but its contents are still replaced by GlobalGrid, so settings
    // made for this view alone are lost.
    if (!vi->vi_gridCopy) {
        // The nothrow form returns null instead of throwing, which is reported as -3 and leaves
        // the view without a grid.
        vi->vi_gridCopy = new (std::nothrow) GridSettings;
        if (!vi->vi_gridCopy)
            return -3;
    }
    *vi->vi_gridCopy = GlobalGrid;
    return 0;
}
