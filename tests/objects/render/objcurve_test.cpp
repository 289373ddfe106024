// Curve geometry: flattened segments against their control boxes, the
// path, oval and rectangle polygons, and nib span tables against the
// rotated nib outline computed here.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include "objects/render/objcurve.h"
#include "shell/mem.h"

namespace {

ObjNode N(i32 x, i32 y, i32 ix, i32 iy, i32 ox, i32 oy)
{
    return { x, y, ix, iy, ox, oy, 0 };
}

TEST(ObjPathToPolygon, RandomSegmentsKeepEndsStayInsideTheControlBox)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<i32> small(-300, 300), big(-40000000, 40000000);
    for (int k = 0; k < 2000; k++) {
        auto pick = [&]() { return k % 2 ? big(rng) : small(rng); };
        ObjNode nodes[2] = { N(pick(), pick(), 0, 0, pick(), pick()), N(pick(), pick(), pick(), pick(), 0, 0) };
        const ObjPath path = { nodes, 2 };
        ContourEntry e;
        ASSERT_EQ(1, ObjPathToPolygon(&path, &e, 0));
        SCOPED_TRACE(k);
        ASSERT_GE(e.ce_count, 2);
        EXPECT_LE(e.ce_count, 33);
        EXPECT_EQ(nodes[0].on_x, e.ce_points[0].x);
        EXPECT_EQ(nodes[0].on_y, e.ce_points[0].y);
        EXPECT_EQ(nodes[1].on_x, e.ce_points[e.ce_count - 1].x);
        EXPECT_EQ(nodes[1].on_y, e.ce_points[e.ce_count - 1].y);
        const i32 xs[4] = { nodes[0].on_x, nodes[0].on_outX, nodes[1].on_inX, nodes[1].on_x };
        const i32 ys[4] = { nodes[0].on_y, nodes[0].on_outY, nodes[1].on_inY, nodes[1].on_y };
        const i32 x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
        const i32 y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
        for (i32 i = 0; i < e.ce_count; i++) {
            const PolyPoint &p = e.ce_points[i];
            EXPECT_TRUE(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) << "point " << i;
            if (i) {
                EXPECT_FALSE(p.x == e.ce_points[i - 1].x && p.y == e.ce_points[i - 1].y) << "repeat at " << i;
            }
        }
        MemFree((void *)e.ce_points);
    }
}

TEST(ObjPathToPolygon, StraightSegmentsClosingAndShortPaths)
{
    ObjNode line[3] = { N(0, 0, 0, 0, 0, 0), N(100, 5, 100, 5, 100, 5), N(-7, 9, -7, 9, -7, 9) };
    const struct { i32 count; int closed; std::vector<PolyPoint> want; } cases[] = {
        { 2, 0, { { 0, 0 }, { 100, 5 } } },
        { 2, 1, { { 0, 0 }, { 100, 5 }, { 0, 0 } } },                 // a closing segment
        { 3, 1, { { 0, 0 }, { 100, 5 }, { -7, 9 }, { 0, 0 } } },
        { 1, 1, {} },                                                  // fewer than two nodes: no polygon
        { 0, 0, {} },
    };
    for (const auto &c : cases) {
        const ObjPath path = { line, c.count };
        ContourEntry e = { 99, nullptr };
        ASSERT_EQ(1, ObjPathToPolygon(&path, &e, c.closed));
        ASSERT_EQ((i32)c.want.size(), e.ce_count) << c.count << " " << c.closed;
        for (i32 i = 0; i < e.ce_count; i++) {
            EXPECT_EQ(c.want[i].x, e.ce_points[i].x);
            EXPECT_EQ(c.want[i].y, e.ce_points[i].y);
        }
        MemFree((void *)e.ce_points);
    }
}

TEST(ObjBezierFlatten, QualityBoundsThePointCount)
{
    const i32 saved = ObjCurveQuality;
    const struct { i32 quality; i32 most; } cases[] = { { 6, 33 }, { 7, 65 }, { 12, 257 }, { 1, 2 } };
    for (const auto &c : cases) {
        ObjCurveQuality = c.quality;
        std::vector<ObjPointQ> pts(ObjSegmentScratchPoints());
        i32 n = 0;
        ObjBezierFlatten(0, 0, 90000, 90000, 0, 90000, 90000, 0, 0, pts.data(), &n);
        EXPECT_EQ(c.most, n) << c.quality;              // a large arc subdivides to the limit
        EXPECT_LE(n, (i32)pts.size());
        if (c.quality > 9) {
            EXPECT_EQ(9, ObjCurveQuality);               // clamped in place
        }
    }
    ObjCurveQuality = saved;
}

TEST(ObjOvalToPolygon, FourQuartersThatCloseAndMirror)
{
    const i32 boxes[][4] = { { -10000, -10000, 10000, 10000 }, { 0, 0, 2, 6 }, { 5, -7, 1001, 300 } };
    for (const auto &b : boxes) {
        ContourEntry e;
        ASSERT_EQ(1, ObjOvalToPolygon(b, &e));
        ASSERT_EQ(0, e.ce_count % 4);
        const i32 n = e.ce_count / 4, cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        const PolyPoint *p = e.ce_points;
        EXPECT_EQ(p[0].x, p[e.ce_count - 1].x);
        EXPECT_EQ(p[0].y, p[e.ce_count - 1].y);
        EXPECT_EQ(cx + (b[2] - b[0]) / 2, p[0].x);
        EXPECT_EQ(cy, p[0].y);
        for (i32 i = 0; i < n; i++) {
            EXPECT_EQ(p[i].x - cx, cx - p[2 * n - 1 - i].x);    // second quarter mirrors the first
            EXPECT_EQ(p[i].y, p[2 * n - 1 - i].y);
            EXPECT_EQ(p[i].y - cy, cy - p[2 * n + i].y);        // third: through the centre
        }
        MemFree((void *)e.ce_points);
    }
    ContourEntry r;
    const i32 box[4] = { 1, 2, 3, 4 };
    ASSERT_EQ(1, ObjRectToPolygon(box, &r));
    const PolyPoint want[5] = { { 1, 2 }, { 1, 4 }, { 3, 4 }, { 3, 2 }, { 1, 2 } };
    ASSERT_EQ(5, r.ce_count);
    for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(r.ce_points[i].x == want[i].x && r.ce_points[i].y == want[i].y) << i;
    }
    MemFree((void *)r.ce_points);
}

// A view whose device pixel is one object unit.
struct UnitView {
    ObjMapping map = {};
    ObjView view;
    UnitView()
    {
        ObjViewInit(&view);
        map.om_viewXNum = map.om_viewYNum = 1;
        map.om_devXDen = map.om_devYDen = 1;
        view.ov_map = &map;
    }
};

TEST(MakeDot, SmallNibsAreDotsAndColumns)
{
    UnitView u;
    ObjAttributes a;
    ObjAttrInit(&a);
    const struct { i32 w, h, rows; } cases[] = { { 2, 1, 1 }, { 1, 2, 2 }, { 0, 0, 1 }, { 2, 2, 2 } };
    for (const auto &c : cases) {
        a.oa_nibWidth = c.w;
        a.oa_nibHeight = c.h;
        i32 rows = -1, half = -1;
        PolyPenRow *t = MakeDot(&a, &rows, &half, &u.view);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.rows, rows) << c.w << "x" << c.h;
        EXPECT_EQ(0, half);
        for (i32 i = 0; i < rows; i++) {
            EXPECT_TRUE(t[i].pr_left == 0 && t[i].pr_right == 0);
        }
        MemFree(t);
    }
}

TEST(MakeDot, SpansFollowTheRotatedNibOutline)
{
    UnitView u;
    ObjAttributes a;
    ObjAttrInit(&a);
    std::mt19937 rng(77);
    std::uniform_int_distribution<i32> size(3, 60), angle(-180, 359), shape(1, 2);
    for (int k = 0; k < 120; k++) {
        a.oa_nibShape = shape(rng);
        a.oa_nibWidth = size(rng);
        a.oa_nibHeight = size(rng);
        a.oa_nibAngle = k < 12 ? 0 : angle(rng);
        u.map.om_renderIntoImage = k % 3 == 0;
        SCOPED_TRACE(testing::Message() << "shape " << a.oa_nibShape << " " << a.oa_nibWidth << "x"
                                        << a.oa_nibHeight << " angle " << a.oa_nibAngle);
        i32 rows = 0, half = 0;
        PolyPenRow *t = MakeDot(&a, &rows, &half, &u.view);
        ASSERT_NE(nullptr, t);
        // The outline: rectangle edges or the ellipse, rotated as the
        // nib is (angle negated while rendering into the image).
        const double hx = a.oa_nibWidth >> 1, hy = a.oa_nibHeight >> 1;
        const int deg = ((u.map.om_renderIntoImage ? -a.oa_nibAngle : a.oa_nibAngle) * 10 / 10) % 360;
        const double r = deg * 3.14159265358979323846 / 180, s = std::sin(r), c = std::cos(r);
        // The nib's outline: the polygon of its box, rotated here in
        // double precision; each row's extent is where the outline
        // crosses that row's y exactly.
        const i32 box[4] = { -(i32)hx, -(i32)hy, (i32)hx, (i32)hy };
        ContourEntry poly;
        ASSERT_EQ(1, a.oa_nibShape == OBJ_NIB_OVAL ? ObjOvalToPolygon(box, &poly) : ObjRectToPolygon(box, &poly));
        std::vector<std::pair<double, double>> outline;
        for (i32 i = 0; i < poly.ce_count; i++) {
            const double px = poly.ce_points[i].x, py = poly.ce_points[i].y;
            outline.push_back({ px * c + py * s, -px * s + py * c });
        }
        MemFree((void *)poly.ce_points);
        // The outline densely sampled, for distances to it.
        std::vector<std::pair<double, double>> dense;
        for (size_t i = 0; i + 1 < outline.size(); i++) {
            const auto &p = outline[i], &q = outline[i + 1];
            const int steps = 1 + (int)(std::hypot(q.first - p.first, q.second - p.second) * 10);
            for (int k = 0; k <= steps; k++)
                dense.push_back({ p.first + (q.first - p.first) * k / steps, p.second + (q.second - p.second) * k / steps });
        }
        auto distance = [&](double x, double y) {     // the larger axis distance to the outline
            double best = 1e9;
            for (const auto &d : dense)
                best = std::min(best, std::max(std::fabs(d.first - x), std::fabs(d.second - y)));
            return best;
        };
        double minY = 1e9, maxY = -1e9;
        for (const auto &p : outline) {
            minY = std::min(minY, p.second);
            maxY = std::max(maxY, p.second);
        }
        EXPECT_NEAR((double)rows, std::floor(maxY) - std::ceil(minY) + 1, 2.0);
        // The table's rows start at the least y of the rotated points,
        // truncated toward zero as the nib's are.
        int top = INT32_MAX;
        for (const auto &p : outline)
            top = std::min(top, (int)std::trunc(p.second));
        // Both ends of every row lie within a pixel and a half of the
        // outline in each axis: half a pixel for the line walk, less than
        // one for the rotated points truncated toward the centre.
        for (i32 i = 0; i < rows; i++) {
            const double y = top + i;
            EXPECT_LE(-t[i].pr_left, t[i].pr_right) << "row " << i;
            EXPECT_LE(distance(-t[i].pr_left, y), 1.5) << "row " << i << " left " << t[i].pr_left;
            EXPECT_LE(distance(t[i].pr_right, y), 1.5) << "row " << i << " right " << t[i].pr_right;
        }
        MemFree(t);
    }
}

} // namespace
