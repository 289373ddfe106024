// Grid: unit conversions, snapping with guides, and the grid drawn into
// display rows; the ruler units and tick layout.
#include <gtest/gtest.h>
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include "imagestore/rulerunits.h"
#include "imagestore/viewgeom.h"
#include "shell/config.h"
#include <cstring>
#include <map>
#include <vector>

namespace {

// An image of w x h shown at num:den in a view of viewW x viewH.
struct View {
    VirtualImage vi = {};
    GridSettings grid;
    GuidesBlock guides;
    View(u32 w, u32 h, u16 num = 1, u16 den = 1, i32 viewW = 0, i32 viewH = 0) {
        EXPECT_EQ(1, ViewMapsAlloc(&vi));
        vi.vi_width = w;
        vi.vi_height = h;
        vi.vi_xResolution = vi.vi_yResolution = 300;
        vi.vi_zoomX = vi.vi_zoomY = { num, den };
        vi.vi_pixelAspect = { 100, 100 };
        i32 ew = (i32)((i64)w * num / den), eh = (i32)((i64)h * num / den);
        vi.vi_viewRight = (viewW ? viewW : ew) - 1;
        vi.vi_viewTop = (viewH ? viewH : eh) - 1;
        vi.vi_extent = { ew - 1, eh - 1 };
        BuildDisplayMaps(&vi);
        GridSettingsDefaults(&grid);
        grid.gs_state = GRID_ON;
        grid.gs_show = 1;
        GuidesBlockDefaults(&guides);
        vi.vi_gridCopy = &grid;
        vi.vi_viewFlags |= VIVIEW_GRID;
    }
    ~View() { ViewMapsFree(&vi); }
    void Spacing(i32 sx, i32 sy, i32 ox = 0, i32 oy = 0) {
        grid.gs_freq[0] = sx; grid.gs_freq[1] = sy;
        grid.gs_origin[0] = ox; grid.gs_origin[1] = oy;
        GridConvertUnits(&grid, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    }
    void Guides(std::vector<i32> v, std::vector<i32> h) {
        vi.vi_guidesCopy = &guides;
        vi.vi_viewFlags |= VIVIEW_RULERS;
        guides.gd_flags |= RULERF_SNAP;
        guides.gd_vertCount = (i32)v.size();
        guides.gd_horzCount = (i32)h.size();
        for (size_t i = 0; i < v.size(); ++i) guides.gd_vert[i] = v[i];
        for (size_t i = 0; i < h.size(); ++i) guides.gd_horz[i] = h[i];
    }
};

TEST(GridConvertUnits, EveryUnitFromTheCurrentOne)
{
    // unit, value in it, then pixels, inches, mm, points at 300 dpi
    struct Case { i32 units, value, px, in, mm, pt; };
    const Case cases[] = {
        { GRID_UNIT_INCHES, 100, 300, 100, 254, 720 },
        { GRID_UNIT_MM, 254, 300, 100, 254, 720 },
        { GRID_UNIT_POINTS, 720, 300, 100, 254, 720 },
        { GRID_UNIT_MM, 30, 36, 12, 30, 85 },        // pixels from the rounded inches
        { GRID_UNIT_PIXELS, 100, 100, 33, 85, 240 },
        { GRID_UNIT_PIXELS, -7, -7, -2, -6, -17 },   // half away from zero
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units * 1000 + c.value);
        GridSettings g;
        GridSettingsDefaults(&g);
        g.gs_units = c.units;
        g.gs_freq[0] = g.gs_origin[1] = c.value;
        GridConvertUnits(&g, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
        const i32 want[4] = { c.px, c.in, c.mm, c.pt };
        for (int u = 0; u < 4; ++u) {
            EXPECT_EQ(want[u], g.gs_spacing[u][0]) << u;
            EXPECT_EQ(want[u], g.gs_originU[u][1]) << u;
        }
        g.gs_freq[0] = g.gs_origin[1] = 0;
        GridConvertUnits(&g, 0);                     // back into the edited pair
        EXPECT_EQ(c.value, g.gs_freq[0]);
        EXPECT_EQ(c.value, g.gs_origin[1]);
    }
    GridSettings g;
    GridSettingsDefaults(&g);
    g.gs_dpi[0] = 0;
    g.gs_units = 99;                                 // unknown unit: nothing changes
    GridSettings before = g;
    GridConvertUnits(&g, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    EXPECT_EQ(0, std::memcmp(&before, &g, sizeof g));
    g.gs_units = GRID_UNIT_INCHES;
    GridConvertUnits(&g, GRIDCONV_SPACINGX | GRIDCONV_FROMCURRENT);
    EXPECT_EQ(300, g.gs_dpi[0]);                     // a missing resolution becomes 300
}

TEST(GridSnapPoint, NearestMultipleWithinTolerance)
{
    struct Case { u16 num, den; i32 mode, x, wantX, wantBits; };
    const Case cases[] = {
        { 1, 1, GRID_SNAP_CLOSE, 94, 90, 1 },        // 6 left of the origin at 100
        { 1, 1, GRID_SNAP_CLOSE, 96, 100, 1 },
        { 1, 1, GRID_SNAP_CLOSE, 105, 110, 1 },      // halfway goes up
        { 1, 1, GRID_SNAP_NEVER, 96, 96, 0 },
        { 1, 1, GRID_SNAP_ALWAYS, 96, 100, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        View v(400, 300, c.num, c.den);
        v.grid.gs_snapMode = c.mode;
        v.Spacing(10, 0, 100, 0);
        i32 x = c.x, y = 57;
        EXPECT_EQ(c.wantBits, GridSnapPoint(&v.vi, &x, &y));
        EXPECT_EQ(c.wantX, x);
        EXPECT_EQ(57, y);                            // no y spacing: y stays
    }
    // Tolerance 2 x ObjectMinFindRadius: 10 at 1:1 and 4:1, 40 at 1:4.
    struct Tol { u16 num, den; i32 x; int snaps; };
    const Tol tols[] = { { 1, 1, 109, 1 }, { 1, 1, 111, 0 }, { 4, 1, 109, 1 }, { 4, 1, 111, 0 },
                         { 1, 4, 139, 1 }, { 1, 4, 141, 0 } };
    for (const Tol &t : tols) {
        SCOPED_TRACE(t.den * 1000 + t.x);
        View v(400, 300, t.num, t.den);
        v.Spacing(100, 0);
        i32 x = t.x, y = 0;
        EXPECT_EQ(t.snaps, GridSnapPoint(&v.vi, &x, &y));
        EXPECT_EQ(t.snaps ? 100 : t.x, x);
    }
}

TEST(GridSnapPoint, GuidesAndTopOrigin)
{
    View v(400, 300);
    v.Spacing(10, 10);
    v.Guides({ 53 }, { 46 });
    i32 x = 54, y = 48;                              // guide 53 nearer than 50; 46 and 50 tie
    EXPECT_EQ(3, GridSnapPoint(&v.vi, &x, &y));
    EXPECT_EQ(53, x);
    EXPECT_EQ(50, y);                                // a tie goes to the grid
    v.vi.vi_viewFlags &= ~VIVIEW_GRID;               // grid off: the guides alone
    x = 57, y = 200;
    EXPECT_EQ(1, GridSnapPoint(&v.vi, &x, &y));
    EXPECT_EQ(53, x);
    v.vi.vi_viewFlags |= VIVIEW_GRID;
    v.vi.vi_guidesCopy = nullptr;
    v.grid.gs_topOrigin = 1;                         // rows 299, 289, ... are on the grid
    x = 0, y = 287;
    EXPECT_EQ(3, GridSnapPoint(&v.vi, &x, &y));
    EXPECT_EQ(289, y);
    EXPECT_EQ(0, GridSnapPoint(nullptr, &x, &y));
}

// Display rows over the whole view: client rectangle, bottom row first.
struct Rows {
    std::vector<u32> px;
    PixBuf b;
    Rows(const VirtualImage &vi, u32 fill) : px((size_t)(vi.vi_viewRight + 1) * (vi.vi_viewTop + 1), fill) {
        i32 w = vi.vi_viewRight + 1, h = vi.vi_viewTop + 1;
        b = { w, h, 0, 0, w - 1, h - 1, { 0, 0 }, 4, w * 4, (u8 *)px.data() };
    }
    u32 At(i32 x, i32 row) const { return px[(size_t)row * b.pb_width + x]; }
    int Count(u32 v) const { int n = 0; for (u32 p : px) n += p == v; return n; }
};

TEST(GridDrawIntoRows, LinesCrossesAndXor)
{
    const u32 fill = 0x00102030, colour = 0x00808080;
    {   // x spacing only: full-height vertical lines at columns 0, 25, 50, 75
        View v(100, 40);
        v.Spacing(25, 0);
        v.grid.gs_flags = GRIDF_BELOW;               // copy
        Rows r(v.vi, fill);
        GridDrawIntoRows(&r.b, &v.vi);
        for (i32 x = 0; x < 100; ++x)
            for (i32 y = 0; y < 40; ++y)
                ASSERT_EQ(x % 25 == 0 ? colour : fill, r.At(x, y)) << x << "," << y;
    }
    {   // both spacings, XOR: crosses only, each once, centres keep their colour
        View v(100, 60);
        v.Spacing(50, 30, 20, 10);
        v.grid.gs_flags = GRIDF_BELOW | GRIDF_XOR;
        Rows r(v.vi, fill);
        GridDrawIntoRows(&r.b, &v.vi);
        const u32 x = fill ^ colour;
        // crosses at columns 20, 70 and rows 10, 40: 8 arm pixels each
        EXPECT_EQ(4 * 8, r.Count(x));
        for (i32 cx : { 20, 70 })
            for (i32 cy : { 10, 40 }) {
                EXPECT_EQ(fill, r.At(cx, cy));
                for (i32 d : { -2, -1, 1, 2 }) {
                    EXPECT_EQ(x, r.At(cx + d, cy));
                    EXPECT_EQ(x, r.At(cx, cy + d));
                }
            }
        v.grid.gs_flags = GRIDF_XOR;                 // not below the objects: nothing
        Rows r2(v.vi, fill);
        GridDrawIntoRows(&r2.b, &v.vi);
        EXPECT_EQ((int)r2.px.size(), r2.Count(fill));
    }
    {   // zoomed out 1:4 with a 2-pixel spacing: one line per screen column
        View v(200, 20, 1, 4);
        v.Spacing(2, 0);
        v.grid.gs_flags = GRIDF_BELOW | GRIDF_XOR;
        Rows r(v.vi, fill);
        GridDrawIntoRows(&r.b, &v.vi);
        EXPECT_EQ(r.b.pb_width * r.b.pb_height, r.Count(fill ^ colour));
    }
    {   // the top origin puts row lines at image rows height - 1, height - 11, ...
        View v(10, 30);
        v.Spacing(0, 10);
        v.grid.gs_topOrigin = 1;
        v.grid.gs_flags = GRIDF_BELOW;
        Rows r(v.vi, fill);
        GridDrawIntoRows(&r.b, &v.vi);
        for (i32 y = 0; y < 30; ++y)
            EXPECT_EQ((29 - y) % 10 == 0 ? colour : fill, r.At(3, y)) << y;
    }
}

TEST(GuidesDrawRows, BelowObjectsOnly)
{
    const u32 fill = 0, colour = 0x000000FF;
    View v(50, 40);
    v.vi.vi_viewFlags &= ~VIVIEW_GRID;
    v.Guides({ 7, 7, 60 }, { 12 });                  // a repeated guide is drawn once; 60 lies outside
    v.guides.gd_flags = RULERF_BELOW | RULERF_XOR;
    Rows r(v.vi, fill);
    EXPECT_EQ(1, GridGuidesBelowRecord(&v.vi));
    GridGuidesRowsRecord(&r.b, &v.vi);
    EXPECT_EQ(40 + 50 - 2, r.Count(colour));         // the crossing pixel is drawn twice
    EXPECT_EQ(colour, r.At(7, 0));
    EXPECT_EQ(colour, r.At(0, 12));
    EXPECT_EQ(fill, r.At(7, 12));
    v.guides.gd_showGuides = 0;
    EXPECT_EQ(0, GridGuidesBelowRecord(&v.vi));
}

TEST(RulerUnits, ConversionsAndTicks)
{
    GuidesBlock b;
    GuidesBlockDefaults(&b);
    // origin typed in the current unit becomes all four pairs at 300 dpi
    struct Case { i32 units, origin, px, in, mm, pt; };
    const Case cases[] = {
        { RULER_UNIT_PIXELS, 150, 150, 50, 127, 360 },
        { RULER_UNIT_INCHES, 150, 450, 150, 381, 1080 },
        { RULER_UNIT_MM, 254, 300, 100, 254, 720 },
        { RULER_UNIT_POINTS, 720, 300, 100, 254, 720 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units);
        b.gd_rulerUnits = c.units;
        b.gd_rulerOrigin[0] = b.gd_rulerOrigin[1] = c.origin;
        RulerConvertUnits(&b, RULERCONV_FROMCURRENT | RULERCONV_X | RULERCONV_Y);
        const i32 want[4] = { c.px, c.in, c.mm, c.pt };
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(want[u], b.gd_originU[u][1]);
        b.gd_rulerOrigin[0] = 0;
        RulerConvertUnits(&b, 0);
        EXPECT_EQ(c.origin, b.gd_rulerOrigin[0]);
    }
    // Inches at 300 dpi over 600 pixels: S = 200, the 5-step, 40 ticks of 15 pixels.
    i32 largest = 0;
    EXPECT_EQ(200, RulerSpanUnits(RULER_UNIT_INCHES, 600, 300));
    EXPECT_EQ(5, RulerChooseStep(200, 598, &largest));
    EXPECT_EQ(100, largest);
    EXPECT_EQ(100, RulerChooseStep(10000, 200, &largest));
    EXPECT_EQ(200, RulerChooseStep(20000, 200, &largest));   // 100 too fine: doubled
    EXPECT_EQ(200, largest);
    const struct { i32 rel, len; } ticks[] = { { 100, 9 }, { 50, 7 }, { 10, 5 }, { 5, 3 }, { -200, 9 } };
    for (auto t : ticks)
        EXPECT_EQ(t.len, RulerTickLength(t.rel, 5, 100, 9)) << t.rel;
    char label[32];
    RulerLabel(RULER_UNIT_INCHES, 200, label, sizeof label);
    EXPECT_STREQ("2''", label);
    RulerLabel(RULER_UNIT_MM, -100, label, sizeof label);
    EXPECT_STREQ("-10mm", label);
    RulerLabel(RULER_UNIT_PIXELS, 400, label, sizeof label);
    EXPECT_STREQ("400", label);
    // Readouts count from the origin; points show one decimal.
    View v(600, 300);
    v.Guides({}, {});
    v.guides.gd_rulerUnits = RULER_UNIT_POINTS;
    v.guides.gd_rulerTopOrigin = 1;
    PvPoint p = { 150, 299 };
    EXPECT_EQ(1, RulerPixelsToUnits(&v.vi, &p, RULERPIX_FROMORIGIN));
    EXPECT_EQ(360, p.x);
    EXPECT_EQ(0, p.y);                               // the top row counts 0 from the top
}

TEST(GridRulerInitUnits, BadSettingsTakeDefaults)
{
    GridSettings keepGrid = GlobalGrid;
    GuidesBlock keepGuides = GlobalGuides;
    GlobalGrid.gs_units = 12;
    GlobalGrid.gs_freq[0] = -5;
    GlobalGrid.gs_freq[1] = 40;
    GlobalGuides.gd_rulerUnits = 0;
    GridRulerInitUnits();
    EXPECT_EQ(GRID_UNIT_PIXELS, GlobalGrid.gs_units);
    EXPECT_EQ(100, GlobalGrid.gs_spacing[0][0]);
    EXPECT_EQ(40, GlobalGrid.gs_spacing[0][1]);
    EXPECT_EQ(13, GlobalGrid.gs_spacing[1][1]);
    EXPECT_EQ(RULER_UNIT_PIXELS, GlobalGuides.gd_rulerUnits);
    GlobalGrid = keepGrid;
    GlobalGuides = keepGuides;
}

} // namespace
