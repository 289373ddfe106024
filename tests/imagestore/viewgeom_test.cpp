// View geometry: the per-axis maps and the conversions both ways.
#include <gtest/gtest.h>
#include "imagestore/viewgeom.h"

namespace {

// Checks the per-axis tables that say which image pixel each view pixel shows, and the point
// conversions built on them. The helper type allocates the tables, fills in size, zoom, view and
// scroll, and only then builds the tables, since they are derived from those fields; its
// destructor frees them. The tests read table entries directly or convert points both ways, and
// the last one covers plain rectangle helpers that need no view.
struct Geometry {
    VirtualImage vi = {};
    Geometry(u32 w, u32 h, u16 num, u16 den, i32 viewW, i32 viewH, i32 scrollX = 0, i32 scrollY = 0) {
        EXPECT_EQ(1, ViewMapsAlloc(&vi));
        vi.vi_width = w;
        vi.vi_height = h;
        vi.vi_zoomX = vi.vi_zoomY = { num, den };
        vi.vi_pageZoom = { 0, 0 };
        vi.vi_pixelAspect = { 100, 100 };
        vi.vi_viewRight = viewW - 1;
        vi.vi_viewTop = viewH - 1;
        vi.vi_origin = { -scrollX, -scrollY };
        // The last client position the zoomed image covers, inclusive. For 600 columns at 1:3
        // scrolled by 5 that is -5 + 200 - 1 = 194.
        vi.vi_extent = { -scrollX + (i32)((i64)w * num / den) - 1, -scrollY + (i32)((i64)h * num / den) - 1 };
        BuildDisplayMaps(&vi);
    }
    ~Geometry() { ViewMapsFree(&vi); }
};

TEST(ViewMaps, OneToOneIsIndexPlusScroll)
{
    Geometry g(500, 400, 1, 1, 100, 80, 30, 20);
    for (i32 i = 0; i < 100; ++i)
        ASSERT_EQ(i + 30, g.vi.vi_columnMap[i]) << i;
    for (i32 i = 0; i < 80; ++i)
        ASSERT_EQ(i + 20, g.vi.vi_rowMap[i]) << i;
}

TEST(ViewMaps, MagnifiedFirstPixelIsHalfWidth)
{
    Geometry g(100, 100, 8, 1, 64, 64);
    // 8:1: view 0..3 show pixel 0, 4..11 pixel 1, 12..19 pixel 2.
    struct { i32 view; u16 image; } rows[] = { {0, 0}, {3, 0}, {4, 1}, {11, 1}, {12, 2}, {63, 8} };
    for (auto r : rows) {
        SCOPED_TRACE(r.view);
        EXPECT_EQ(r.image, g.vi.vi_columnMap[r.view]);
    }
}

TEST(ViewMaps, ReducedViewReachingTheEdgeShowsTheLastColumn)
{
    Geometry whole(300, 30, 1, 3, 100, 10);
    // Plain scaling would give 3 * 99 = 297. As the view ends exactly at the image's edge, its
    // last entry shows column 299 instead.
    EXPECT_EQ(299, whole.vi.vi_columnMap[99]);
    Geometry scrolled(600, 30, 1, 3, 100, 10, 5);
    // Here 200 columns are scrolled by 5, so the edge is out of view and the plain value (99 + 5)
    // * 3 = 312 stands.
    EXPECT_EQ(3 * 99 + 15, scrolled.vi.vi_columnMap[99]);
}

TEST(ViewConversions, RoundTripAtEveryZoom)
{
    const ZoomRatio zooms[] = { {1, 16}, {1, 8}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                                {3, 2}, {2, 1}, {3, 1}, {4, 1}, {8, 1}, {16, 1} };
    for (ZoomRatio z : zooms) {
        SCOPED_TRACE(testing::Message() << z.num << ":" << z.den);
        Geometry g(1000, 700, z.num, z.den, 200, 150, 10, 6);
        // Every view pixel maps into the image and back onto a view pixel
        // that shows the same image pixel.
        for (i32 x = 0; x < 200; x += 7) {
            for (i32 y = 0; y < 150; y += 11) {
                PvPoint view = { x, y }, image, back;
                // At 1:16 the image is 62 pixels wide, 52 of them past the scroll, yet view
                // positions beyond those must still give an image point.
                ASSERT_NE(nullptr, WindowToImagePointInView(&g.vi, &view, &image));
                ASSERT_EQ(1, ImageToWindowPoint(&g.vi, &image, &back));
                PvPoint again;
                WindowToImagePoint(&g.vi, &back, &again);
                ASSERT_EQ(image.x, again.x);
                ASSERT_EQ(image.y, again.y);
                // When magnified, several view pixels show one image pixel, so the way back may
                // land left of the start but not right of it.
                ASSERT_LE(back.x, x);
                ASSERT_LE(back.y, y);
            }
        }
    }
}

TEST(ViewConversions, EdgesAndExtrapolation)
{
    Geometry g(1000, 1000, 1, 1, 100, 50, 200, 300);
    // The view spans 0 to 99 across, so x = 100 is the first position outside it.
    PvPoint inView = { 99, 49 }, outside = { 100, 49 }, image;
    EXPECT_NE(nullptr, WindowToImagePointInView(&g.vi, &inView, &image));
    EXPECT_EQ(299, image.x);
    EXPECT_EQ(349, image.y);
    EXPECT_EQ(nullptr, WindowToImagePointInView(&g.vi, &outside, &image));

    // Scrolled out of view: null in view, extrapolated client position.
    PvPoint far = { 50, 100 }, client;
    EXPECT_EQ(nullptr, ImageToWindowPointInViewYUp(&g.vi, &far, &client));
    // A return of 0 still fills in the point: x is 50 - 200 = -150, and the upward y of 100 - 300
    // = -200 flips to 49 + 200 = 249.
    EXPECT_EQ(0, ImageToWindowPointYUp(&g.vi, &far, &client));
    EXPECT_EQ(-150, client.x);
    EXPECT_EQ(49 - (-200), client.y);

    // Client y turns into view y: top - y.
    PvPoint c = { 0, 0 };
    ASSERT_EQ(1, WindowToImagePointYUp(&g.vi, &c, &image));
    // Client row 0 is view row 49, and the scroll of 300 makes that 349.
    EXPECT_EQ(349, image.y);
}

TEST(ViewConversions, ReducedPointBetweenEntriesTakesNextShownPixel)
{
    Geometry g(300, 300, 1, 3, 100, 100);
    PvPoint image = { 4, 0 }, view;     // columns 3 and 6 are shown, 4 is not
    ASSERT_EQ(1, ImageToWindowPoint(&g.vi, &image, &view));
    // Column 4 falls between the entries for 3 and 6, and the search settles on the later one,
    // view x = 2.
    EXPECT_EQ(6, g.vi.vi_columnMap[view.x]);
}

TEST(ViewConversions, LargeScrollAtHighZoomDoesNotOverflow)
{
    // Both scroll offsets are far beyond 16 bits, while the image coordinates still fit the 16-bit
    // table entries.
    Geometry g(60000, 60000, 16, 1, 100, 100, 900000, 900000);
    EXPECT_EQ((900000 + 8) / 16, g.vi.vi_columnMap[0]);
    PvPoint image = { 59999, 59999 }, view;
    ImageToWindowPoint(&g.vi, &image, &view);
    // The point lies outside the view, so it is extrapolated: 959984 - 900000 = 59984.
    EXPECT_EQ(-900000 + 16 * 59999, view.x);
}

TEST(ViewRects, IntersectAndFit)
{
    PvRect a = { 0, 0, 10, 10 }, b = { 10, 5, 20, 20 }, c = { 11, 0, 12, 1 }, r;
    // Edges are inclusive, so rectangles that share just column 10 do intersect, in a strip one
    // column wide. Starting at 11 misses.
    EXPECT_EQ(1, RectIntersect(&a, &b, &r));
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(10, r.right);
    EXPECT_EQ(5, r.top);
    EXPECT_EQ(0, RectIntersect(&a, &c, &r));
    // A null second rectangle counts as an intersection.
    EXPECT_EQ(1, RectIntersect(&a, nullptr, &r));

    struct { i32 w, h, bw, bh, ew, eh; } fits[] = {
        { 100, 50, 400, 400, 100, 50 },     // never enlarges
        { 1000, 500, 200, 200, 200, 100 },  // width bound
        { 500, 1000, 200, 200, 100, 200 },  // height bound
    };
    for (auto f : fits) {
        SCOPED_TRACE(f.w);
        // The box size goes in and the fitted size comes back through the same variables, hence
        // the fresh copies for each row.
        i32 bw = f.bw, bh = f.bh;
        FitSizeToBox(f.w, f.h, &bw, &bh, 1.0, 1.0, nullptr, nullptr);
        EXPECT_EQ(f.ew, bw);
        EXPECT_EQ(f.eh, bh);
    }
}

} // namespace
