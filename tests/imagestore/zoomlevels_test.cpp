// Zoom levels, zooming about an anchor, zoom to a rectangle and the
// scroll limits, apart from any window.
#include <gtest/gtest.h>
#include "shell/config.h"
#include "imagestore/viewgeom.h"
#include "imagestore/zoomlevels.h"
#include <string>

namespace {

VirtualImage Image(u32 w, u32 h, ZoomRatio page, ZoomRatio zoom)
{
    VirtualImage vi = {};
    vi.vi_width = w;
    vi.vi_height = h;
    vi.vi_pageZoom = page;
    vi.vi_zoomX = vi.vi_zoomY = zoom;
    vi.vi_pixelAspect = { 100, 100 };
    vi.vi_pageWidth = (i32)((u64)w * page.num / page.den);
    vi.vi_pageHeight = (i32)((u64)h * page.num / page.den);
    return vi;
}

std::string Levels(const VirtualImage &vi)
{
    std::string s;
    for (i32 i = 0; i < ZoomCount; ++i) {
        char label[16];
        ZoomLevelLabel(&vi, i, label, sizeof label);
        s += (i ? " " : "") + std::string(label);
    }
    return s;
}

TEST(ZoomLevels, PageRatioPlacedAndSmallLevelsDropped)
{
    DisplayAspect[1] = 100;
    struct Case { u32 w, h; ZoomRatio page; bool rulers; const char *levels; };
    const Case cases[] = {
        { 2000, 1600, { 1, 5 }, false, "8:1 4:1 2:1 1:1 1:2 1:3 1:4 PAGE 1:6 1:8" },
        { 1000, 800, { 1, 5 }, false, "8:1 4:1 2:1 1:1 1:2 1:3 1:4" },
        { 2000, 1600, { 1, 4 }, false, "8:1 4:1 2:1 1:1 1:2 1:3 PAGE 1:6 1:8" },
        { 3000, 1000, { 3, 10 }, false, "8:1 4:1 2:1 1:1 1:2 1:3 PAGE 1:4" },
        { 300, 300, { 3, 2 }, false, "8:1 4:1 2:1 PAGE 1:1" },
        { 300, 300, { 2, 1 }, false, "8:1 4:1 PAGE 1:1" },
        // With rulers the minimum is 189 x 188: 1:4 of 760 x 760 stays.
        { 760, 760, { 1, 2 }, true, "8:1 4:1 2:1 1:1 PAGE 1:3 1:4" },
        { 760, 760, { 1, 2 }, false, "8:1 4:1 2:1 1:1 PAGE 1:3" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " page " << c.page.num << ":" << c.page.den);
        VirtualImage vi = Image(c.w, c.h, c.page, c.page);
        if (c.rulers)
            vi.vi_viewFlags |= VIVIEW_RULERS;
        ZoomBuildLevels(&vi);
        EXPECT_EQ(c.levels, Levels(vi));
        if (std::string(c.levels).find("PAGE") != std::string::npos) {
            EXPECT_TRUE(ZoomTable[ZoomIndex].num == c.page.num && ZoomTable[ZoomIndex].den == c.page.den);
        }
    }
}

TEST(ZoomLevels, AspectDifferingPageDoesNotReplaceOneToOne)
{
    DisplayAspect[1] = 100;
    VirtualImage vi = Image(400, 400, { 1, 1 }, { 1, 1 });
    vi.vi_pixelAspect = { 120, 100 };
    ZoomBuildLevels(&vi);
    // The page ratio goes in before the 1:1 level, which stays; 1:3 and
    // below are too small.
    ASSERT_EQ(6, ZoomCount);
    EXPECT_EQ(1, ZoomTable[3].num);
    EXPECT_EQ(1, ZoomTable[3].den);
    EXPECT_EQ(1, ZoomTable[4].num);
    EXPECT_EQ(1, ZoomTable[4].den);
    EXPECT_EQ(2, ZoomTable[5].den);
}

// Steps through commands and checks the level each one lands on.
TEST(ZoomApply, LevelTransitions)
{
    DisplayAspect[1] = 100;
    VirtualImage vi = Image(2000, 1600, { 1, 5 }, { 1, 5 });
    vi.vi_viewRight = 399;
    vi.vi_viewTop = 319;
    vi.vi_extent = { 399, 319 };
    ZoomBuildLevels(&vi);
    ASSERT_EQ(7, ZoomIndex);
    struct Step { int command, index, changes; ZoomRatio after; };
    const Step steps[] = {
        { ZOOM_CMD_PAGE, 0, 0, { 1, 5 } },      // already at the page
        { ZOOM_CMD_IN, 0, 1, { 1, 4 } },
        { ZOOM_CMD_1TO1, 0, 1, { 1, 1 } },
        { ZOOM_CMD_1TO1, 0, 0, { 1, 1 } },
        { ZOOM_CMD_SELECT, 3, 0, { 1, 1 } },    // the current level
        { ZOOM_CMD_SELECT, 10, 0, { 1, 1 } },   // past the list
        { ZOOM_CMD_SELECT, 0, 1, { 8, 1 } },
        { ZOOM_CMD_IN, 0, 0, { 8, 1 } },        // at level 0
        { ZOOM_CMD_SELECT, 9, 1, { 1, 8 } },
        { ZOOM_CMD_OUT, 0, 0, { 1, 8 } },       // at the last level
        { 6299, 0, 1, { 1, 8 } },              // another id re-applies the ratio
        { ZOOM_CMD_PAGE, 0, 1, { 1, 5 } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " " << s.index);
        PvPoint centre = { 200, 160 };
        EXPECT_EQ(s.changes, ZoomApplyGeometry(&vi, s.command, s.index, centre, 400, 320));
        EXPECT_EQ(s.after.num, vi.vi_zoomX.num);
        EXPECT_EQ(s.after.den, vi.vi_zoomX.den);
        i64 span = (i64)vi.vi_extent.x - vi.vi_origin.x + 1;
        EXPECT_EQ(((i64)2000 * s.after.num + s.after.den / 2) / s.after.den, span);
    }
    EXPECT_EQ(0, vi.vi_origin.x);
    EXPECT_EQ(399, vi.vi_extent.x);
}

TEST(ZoomApply, AnchoredPointLandsAtTheCentre)
{
    DisplayAspect[1] = 100;
    VirtualImage vi = Image(1000, 800, { 1, 4 }, { 1, 1 });
    vi.vi_viewRight = 399;
    vi.vi_viewTop = 299;
    vi.vi_origin = { -100, -50 };
    vi.vi_extent = { -100 + 999, -50 + 799 };
    ZoomBuildLevels(&vi);
    // The image point under the view's centre stays there at 2:1, and an
    // off-centre anchor is brought to the centre.
    PvPoint centre = { 200, 150 };
    ASSERT_EQ(1, ZoomApplyGeometry(&vi, ZOOM_CMD_IN, 0, centre, 400, 300));
    EXPECT_EQ(2, vi.vi_zoomX.num);
    EXPECT_EQ(200 - 2 * 300, vi.vi_origin.x);   // image column 300 at view 200
    EXPECT_EQ(150 - 2 * 200, vi.vi_origin.y);   // image row 200 at view 150
    EXPECT_EQ(vi.vi_origin.x + 1999, vi.vi_extent.x);
    PvPoint corner = { 0, 0 };
    ASSERT_EQ(1, ZoomApplyGeometry(&vi, ZOOM_CMD_OUT, 0, corner, 400, 300));
    EXPECT_EQ(200 - 200, vi.vi_origin.x);   // image column 200 (view 0) now centred
}

TEST(ZoomApply, AspectCorrectionStaysWithin16Bits)
{
    DisplayAspect[1] = 200;
    VirtualImage vi = Image(60000, 100, { 1, 512 }, { 1, 1 });
    vi.vi_pixelAspect = { 150, 100 };
    vi.vi_viewRight = vi.vi_viewTop = 99;
    vi.vi_extent = { 59999, 99 };
    ZoomBuildLevels(&vi);
    vi.vi_pageZoom = { 0, 0 };
    ZoomCount = 19;
    ZoomIndex = 17;   // 1:256
    ASSERT_EQ(1, ZoomApplyGeometry(&vi, ZOOM_CMD_OUT, 0, { 50, 50 }, 100, 100));
    // 1 x 150 : 512 x 200 reduced, not wrapped around.
    EXPECT_EQ(3, vi.vi_zoomY.num);
    EXPECT_EQ(2048, vi.vi_zoomY.den);
    DisplayAspect[1] = 100;
}

TEST(ZoomFitLevel, ClicksStepAndDragsFindTheLevel)
{
    DisplayAspect[1] = 100;
    VirtualImage vi = Image(2000, 1600, { 1, 5 }, { 1, 4 });
    ZoomBuildLevels(&vi);
    ASSERT_EQ(6, ZoomIndex);
    struct Case { PvRect r; bool shift; i32 level; };
    const Case cases[] = {
        { { 10, 10, 15, 40 }, false, 5 },       // a click zooms in
        { { 10, 10, 40, 19 }, true, 7 },        // out with shift
        // 400 x 320 image pixels fill the view at 1:1: the level after it.
        { { 0, 0, 100, 80 }, false, 4 },
        { { 0, 0, 25, 20 }, false, 2 },         // 100 x 80 fill it at 4:1
        { { 0, 0, 12, 10 }, false, 0 },         // 48 x 40: no level fills it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.right << "x" << c.r.bottom);
        EXPECT_EQ(c.level, ZoomFitLevel(&vi, &c.r, c.shift, 400, 320));
    }
}

TEST(Scrolling, DeltasStopAtTheImageEdges)
{
    struct Case { i32 delta, origin, extent, edge, result; };
    const Case cases[] = {
        { 10, 0, 999, 399, 10 },
        { -10, 0, 999, 399, 0 },        // already at the start
        { -10, -4, 995, 399, -4 },
        { 700, -100, 899, 399, 500 },   // stops at the far edge
        { 5, -600, 399, 399, 0 },
        { 0, -5, 500, 399, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(c.result, ScrollClampDelta(c.delta, c.origin, c.extent, c.edge));
    }
}

TEST(Scrolling, CodesAndBarState)
{
    VirtualImage vi = {};
    vi.vi_viewRight = 399;
    vi.vi_viewTop = 299;
    vi.vi_origin = { -40, -30 };
    vi.vi_extent = { 959, 569 };
    ScrollStep = 8;
    struct Case { bool vertical; int code; i32 pos, delta; };
    const Case cases[] = {
        { false, SCROLL_LINEUP, 0, -50 }, { false, SCROLL_LINEDOWN, 0, 50 },
        { false, SCROLL_PAGEUP, 0, -400 }, { false, SCROLL_PAGEDOWN, 0, 400 },
        { false, SCROLL_THUMBPOSITION, 100, 60 },
        { true, SCROLL_LINEUP, 0, 37 }, { true, SCROLL_LINEDOWN, 0, -37 },
        { true, SCROLL_PAGEDOWN, 0, -300 }, { true, SCROLL_THUMBPOSITION, -100, 70 },
        { true, 5, 10, 0 },   // thumb tracking does not scroll
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.code);
        EXPECT_EQ(c.delta, ScrollDeltaForCode(&vi, c.vertical, c.code, c.pos));
    }
    ScrollBarState h = ScrollBarFor(&vi, false), v = ScrollBarFor(&vi, true);
    EXPECT_TRUE(h.sb_needed);
    EXPECT_EQ(600, h.sb_max);        // 1000 wide in a 400 view
    EXPECT_EQ(40, h.sb_pos);
    EXPECT_EQ(-300, v.sb_min);       // 600 high in a 300 view
    EXPECT_EQ(-30, v.sb_pos);
    vi.vi_origin = { 0, 0 };
    vi.vi_extent = { 399, 299 };
    EXPECT_FALSE(ScrollBarFor(&vi, false).sb_needed);
    EXPECT_FALSE(ScrollBarFor(&vi, true).sb_needed);
}

} // namespace
