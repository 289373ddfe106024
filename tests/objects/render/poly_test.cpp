// Polygon scan converter: fills, coverage, strokes and segment clipping.
// Each behaviour is checked against a small reference computed here, or
// against another path of the converter that must agree with it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "objects/render/poly.h"
#include "shell/report.h"

namespace {

// Drives the polygon converter through a fake sink that adds each span's coverage into a plain
// integer canvas, then compares canvases. A test builds a Shape, MakeList turns it into the
// converter's contour list, MakeTarget wires the sink callbacks to a Canvas, and Render runs
// PolyRender once and keeps the result and the pixels. Expected pixels come from arithmetic in the
// test, from ReferenceStroke or PlainXMajorStep, or from a second render that must agree. Random
// input comes from a seeded Rng, so a failing case repeats with the same numbers. MaskRender is
// the exception to the single call: it runs the converter pass by pass, in order, into a soft-edge
// mask.
typedef std::vector<PolyPoint> Contour;
typedef std::vector<Contour> Shape;

// ---- a sink that paints into a plain coverage buffer -------------------------

struct Canvas {
    // Coverage is added rather than stored, so a pixel composited twice shows up as 32 instead of
    // 16. Several tests rely on that to catch double painting.
    i32 w, h;
    std::vector<int> px;
    int outside = 0;      // writes outside the canvas
    int spans = 0;
    int shows = 0;
    PolyRect shown{};
    Canvas(i32 w_, i32 h_) : w(w_), h(h_), px((size_t)w_ * h_, 0) {}
    int &at(i32 x, i32 y) { return px[(size_t)y * w + x]; }
    // A write beyond the canvas is counted and dropped instead of touching memory, so a test can
    // assert that a render kept to its clip.
    void add(i32 x, i32 y, int v) {
        if (x < 0 || y < 0 || x >= w || y >= h) { outside++; return; }
        at(x, y) += v;
    }
};

int CopySpan(void *c, u8 *, i32 x0, i32 x1, i32 y)
{
    Canvas *cv = (Canvas *)c;
    cv->spans++;
    for (i32 x = x0; x <= x1; x++) cv->add(x, y, POLY_COVER_FULL);
    return 0;
}

// The flags are indexed from the span's first pixel, not from the canvas edge: flags[0] belongs to
// x0. A zero flag leaves the pixel as it was.
int FlagSpan(void *c, u8 *, i32 x0, i32 x1, i32 y, const u8 *flags)
{
    Canvas *cv = (Canvas *)c;
    cv->spans++;
    for (i32 x = x0; x <= x1; x++)
        if (flags[x - x0]) cv->add(x, y, POLY_COVER_FULL);
    return 0;
}

// Span ends arrive in sub-pixels, four to a pixel, while cells holds one count per pixel starting
// at the pixel of sx0. A span from 10 to 23 covers pixels 2 to 5, and cells[0] belongs to pixel 2.
// The shift also rounds negative positions down, so -1 falls in pixel -1 and not in pixel 0.
int CoverSpan(void *c, u8 *, i32 sx0, i32 sx1, i32 y, const u8 *cells)
{
    Canvas *cv = (Canvas *)c;
    cv->spans++;
    for (i32 p = sx0 >> 2; p <= (sx1 >> 2); p++) cv->add(p, y, cells[p - (sx0 >> 2)]);
    return 0;
}

// The first byte tells edge colour (1) from fill colour (2), which lets
// SourceRowsFollowTheFillKind recognise the row a writer received. Alpha is 255 in both cases.
void SolidRow(void *, u8 *row, i32, i32 count, int edge)
{
    for (i32 i = 0; i < count; i++) { row[4 * i] = edge ? 1 : 2; row[4 * i + 3] = 255; }
}

// Reports success without writing the row. The canvas sinks ignore source pixels, so the tests
// that care about gradient colours install their own writer.
int GradientRow(void *, i32, u8 *, i32, i32, const PolyRect *, int) { return 1; }

void Show(void *c, const PolyRect *r)
{
    Canvas *cv = (Canvas *)c;
    cv->shows++;
    cv->shown = *r;
}

struct MapCtx { i32 dx, dy; };
void Map(void *c, i32 *x, i32 *y)
{
    MapCtx *m = (MapCtx *)c;
    *x += m->dx;
    *y += m->dy;
}

// The target keeps bare pointers to the canvas and the map, so both must outlive each PolyRender
// call made with it. sk_fullCoverageSpan stays null here, and ExpectRunsAsCells sets it to
// exercise that path on its own.
PolyTarget MakeTarget(Canvas *cv, MapCtx *map)
{
    PolyTarget t{};
    t.pt_map = Map;
    t.pt_mapCtx = map;
    t.pt_pixelSize = 4;
    t.pt_sink.sk_ctx = cv;
    t.pt_sink.sk_copySpan = CopySpan;
    t.pt_sink.sk_maskSpan = CopySpan;
    t.pt_sink.sk_compositeSpan = CopySpan;
    t.pt_sink.sk_flagCompositeSpan = FlagSpan;
    t.pt_sink.sk_flagMaskSpan = FlagSpan;
    t.pt_sink.sk_antialiasSpan = CoverSpan;
    t.pt_sink.sk_coverageSpan = CoverSpan;
    t.pt_sink.sk_solidRow = SolidRow;
    t.pt_sink.sk_gradientRow = GradientRow;
    t.pt_sink.sk_show = Show;
    return t;
}

// The entries point into the shape's own vectors, so the shape must stay alive and unchanged while
// the list is used. An empty contour gets the address of a static point, because data() of an
// empty vector may be null and would then look the same as the terminating entry.
std::vector<ContourEntry> MakeList(const Shape &shape)
{
    std::vector<ContourEntry> list;
    static const PolyPoint nowhere = { 0, 0 };
    for (const Contour &c : shape) list.push_back({ (i32)c.size(), c.empty() ? &nowhere : c.data() });
    list.push_back({ 0, nullptr });
    return list;
}

// The nib and pen fields stay zero, so a render with this style draws the fill and no stroke.
// EdgeStyle is the counterpart that draws the stroke alone.
PolyStyle FillStyle(u8 kind = POLY_FILL_SOLID)
{
    PolyStyle st{};
    st.ps_fillKind = kind;
    st.ps_opacity = 255;
    st.ps_edgeOverFill = 1;
    return st;
}

// Renders a shape given in device units (sub-pixels when supersampling)
// into a canvas of the clip's pixel size. Returns the PolyRender result.
struct Render {
    Canvas cv;
    i32 result;
    // The whole render happens in the constructor, so the list, target and map need to live no
    // longer than that. Clip, style and map are taken by value, which gives each render its own
    // copies and lets callers pass temporaries. With ss set the shape is in sub-pixels, but the
    // clip and the canvas are still in pixels.
    Render(const Shape &shape, PolyRect clip, int ss, int unionFlag, PolyStyle st, i32 w, i32 h,
           MapCtx map = { 0, 0 })
        : cv(w, h)
    {
        PolyTarget t = MakeTarget(&cv, &map);
        std::vector<ContourEntry> list = MakeList(shape);
        result = PolyRender(list.data(), &st, ss, &clip, POLY_PASS_ALL, unionFlag, &t);
    }
};

// Deterministic pseudo-random numbers.
struct Rng {
    u32 s;
    explicit Rng(u32 seed) : s(seed) {}
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform. The low
    // 8 bits are dropped because in a generator of this form they repeat after short periods; 24
    // bits remain.
    u32 next() { s = s * 1664525u + 1013904223u; return s >> 8; }
    // Both ends are included, and hi must not be below lo: hi equal to lo - 1 would divide by
    // zero. range(0, 1) gives 0 or 1.
    i32 range(i32 lo, i32 hi) { return lo + (i32)(next() % (u32)(hi - lo + 1)); }
};

// Gives 3 to 10 random points, plus a repeat of the first one when closeIt is set. Callers may
// therefore use front() and back() without an empty check.
Contour RandomContour(Rng &r, i32 lo, i32 hi, bool closeIt)
{
    Contour c;
    int n = r.range(3, 10);
    // Values in a braced list are evaluated left to right, so x is drawn before y with any
    // compiler. As plain function arguments the order would be free, and
    // SceneHashIsTheSameInEveryBuild could differ between builds.
    for (int i = 0; i < n; i++) c.push_back({ r.range(lo, hi), r.range(lo, hi) });
    if (closeIt) c.push_back(c[0]);
    return c;
}

// Silences and counts message boxes (allocation reports).
struct BoxGuard {
    // The seam is a plain function pointer that can carry no object, which is why the count and
    // the text are static. The destructor puts back the earlier box even when a failed assertion
    // leaves the test early. The constructor clears Count but not Text.
    MessageBoxSeamFn saved;
    static int Count;
    static std::string Text;
    static int Box(PvHandle, const char *text, const char *, u32) { Count++; Text = text; return PV_IDOK; }
    BoxGuard() : saved(MessageBoxSeam) { MessageBoxSeam = Box; Count = 0; }
    ~BoxGuard() { MessageBoxSeam = saved; }
};
int BoxGuard::Count = 0;
std::string BoxGuard::Text;

// ==== fills: exact shapes =====================================================

TEST(PolyFill, RectanglesCoverExactSubPixelCounts)
{
    // Sub-pixel rectangles [x0, x1] x [y0, y1], inclusive: each pixel gets
    // the number of its 4 x 4 sub-pixels inside.
    struct Case { i32 x0, y0, x1, y1; } cases[] = {
        { 8, 12, 23, 35 },     // pixel-aligned: pixels 2..5 x 3..8 full
        { 10, 12, 23, 35 },    // left edge at 4p + 2: half coverage
        { 8, 13, 21, 30 },     // ragged on every side
        { 9, 9, 10, 10 },      // inside one pixel
        { 0, 0, 63, 63 },      // the whole canvas
        { -20, -7, 70, 80 },   // beyond the clip on every side
    };
    BoxGuard quiet;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        Shape rect = { { { c.x0, c.y0 }, { c.x0, c.y1 }, { c.x1, c.y1 }, { c.x1, c.y0 }, { c.x0, c.y0 } } };
        // The clip of 16 x 16 pixels spans sub-pixels 0 to 63, so the last case overhangs it on
        // each side and is cut back to the canvas.
        Render r(rect, { 0, 0, 15, 15 }, 1, 0, FillStyle(), 16, 16);
        EXPECT_EQ(r.result, POLY_DONE);
        EXPECT_EQ(r.cv.outside, 0);
        for (i32 py = 0; py < 16; py++)
            for (i32 px = 0; px < 16; px++) {
                // Overlap of the rectangle with the pixel's four sub-pixel columns, held at 0 when
                // they don't meet. For x from 10 to 23, pixel 2 owns columns 8 to 11, giving
                // min(23, 11) - max(10, 8) + 1 = 2. With four rows inside, the pixel expects 2 * 4
                // = 8, half of 16.
                i32 cx = std::max(0, std::min(c.x1, 4 * px + 3) - std::max(c.x0, 4 * px) + 1);
                i32 cy = std::max(0, std::min(c.y1, 4 * py + 3) - std::max(c.y0, 4 * py) + 1);
                ASSERT_EQ(r.cv.at(px, py), cx * cy) << "pixel " << px << "," << py;
            }
        // The aliased fill of the same rectangle, in pixels.
        Render a(rect, { 0, 0, 63, 63 }, 0, 0, FillStyle(), 64, 64);
        for (i32 y = 0; y < 64; y++)
            for (i32 x = 0; x < 64; x++) {
                bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(a.cv.at(x, y), in ? 16 : 0) << "pixel " << x << "," << y;
            }
    }
}

// The first triangle has area 0.5 * |200 * 190 - 37 * 10| = 18815, and its edges take 200, 180 and
// 190 steps, 570 together. Its total must therefore lie between 18815 and 19387. Each vertex is
// inside the 256 sub-pixels of the canvas, so clipping takes nothing away from the count.
TEST(PolyFill, TriangleCoverageMatchesItsArea)
{
    // Sub-pixel coordinates; total coverage counts sub-pixels. The runs of
    // both edges are inside, so the count exceeds the area by at most one
    // sub-pixel per boundary sub-pixel row and column.
    struct Case { PolyPoint a, b, c; } cases[] = {
        { { 0, 0 }, { 200, 10 }, { 37, 190 } },
        { { 100, 3 }, { 190, 190 }, { 5, 120 } },
        { { 10, 10 }, { 11, 180 }, { 180, 179 } },
    };
    for (const Case &t : cases) {
        Shape tri = { { t.a, t.b, t.c, t.a } };
        Render r(tri, { 0, 0, 63, 63 }, 1, 0, FillStyle(), 64, 64);
        long total = 0;
        for (int v : r.cv.px) total += v;
        double area = 0.5 * std::abs((double)(t.b.x - t.a.x) * (t.c.y - t.a.y) - (double)(t.c.x - t.a.x) * (t.b.y - t.a.y));
        double perim = 0;
        // The longer of the x and y distance is the number of steps a line walk takes along an
        // edge, so the sum estimates the boundary sub-pixels that may be counted beyond the area.
        for (auto [p, q] : { std::pair{ t.a, t.b }, std::pair{ t.b, t.c }, std::pair{ t.c, t.a } })
            perim += std::max(std::abs(p.x - q.x), std::abs(p.y - q.y));
        EXPECT_GE(total, area);
        EXPECT_LE(total, area + perim + 2);
        for (int v : r.cv.px) ASSERT_LE(v, 16);
    }
}

TEST(PolyFill, EvenOddMakesHolesUnionFillsOverlaps)
{
    Contour a = { { 0, 0 }, { 0, 31 }, { 31, 31 }, { 31, 0 }, { 0, 0 } };
    Contour b = { { 16, 16 }, { 16, 47 }, { 47, 47 }, { 47, 16 }, { 16, 16 } };
    Contour hole = { { 8, 8 }, { 8, 23 }, { 23, 23 }, { 23, 8 }, { 8, 8 } };
    for (int ss = 0; ss < 2; ss++) {
        SCOPED_TRACE(ss ? "supersampled" : "aliased");
        // The shapes reach sub-pixel 47, which is 48 pixels aliased or 12 pixels supersampled.
        // Both renders use the same coordinates, and value() divides by 4 when the canvas is the
        // coarse one.
        i32 n = ss ? 12 : 48;
        PolyRect clip = { 0, 0, n - 1, n - 1 };
        auto value = [&](Render &r, i32 x, i32 y) { return ss ? r.cv.at(x / 4, y / 4) : r.cv.at(x, y); };
        Render eo({ a, b }, clip, ss, 0, FillStyle(), n, n);
        Render un({ a, b }, clip, ss, 1, FillStyle(), n, n);
        Render ring({ a, hole }, clip, ss, 0, FillStyle(), n, n);
        // Point 24,24 lies in both squares, so two contours enclose it and even-odd leaves it
        // empty. Supersampled, it falls in pixel 6,6, whose sub-pixels 24 to 27 are wholly in the
        // overlap of 16 to 31, so the expected value is exact there too.
        EXPECT_EQ(value(eo, 24, 24), 0);       // overlap is a hole
        EXPECT_EQ(value(eo, 4, 4), 16);
        EXPECT_EQ(value(un, 24, 24), 16);      // overlap filled once
        EXPECT_EQ(value(un, 40, 40), 16);
        EXPECT_EQ(value(ring, 12, 12), 0);
        EXPECT_EQ(value(ring, 2, 28), 16);
        for (int v : un.cv.px) ASSERT_LE(v, 16);    // never composited twice
        EXPECT_EQ(un.cv.outside + eo.cv.outside, 0);
    }
}

TEST(PolyFill, DegenerateContours)
{
    struct Case {
        const char *name;
        Shape shape;
        int ss;
        int expectPixels;   // painted pixels
    } cases[] = {
        { "no contours", {}, 0, 0 },
        { "empty contour", { {} }, 0, 0 },
        { "single point", { { { 5, 5 } } }, 0, 0 },
        { "two points", { { { 5, 5 }, { 20, 30 } } }, 0, 0 },
        { "zero height, aliased: one span", { { { 3, 7 }, { 12, 7 }, { 9, 7 }, { 3, 7 } } }, 0, 10 },
        { "zero height, supersampled: nothing", { { { 3, 7 }, { 12, 7 }, { 9, 7 }, { 3, 7 } } }, 1, 0 },
        { "empty contours around a square", { {}, { { 2, 2 }, { 2, 5 }, { 5, 5 }, { 5, 2 }, { 2, 2 } }, {} }, 0, 16 },
        { "outside the clip", { { { -30, 2 }, { -30, 9 }, { -20, 9 }, { -20, 2 } } }, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Render r(c.shape, { 0, 0, 31, 31 }, c.ss, 0, FillStyle(), 32, 32);
        // A shape with nothing to draw may report either done or nothing; the table only rules out
        // failure and checks the pixels.
        EXPECT_NE(r.result, POLY_FAILED);
        EXPECT_EQ(r.cv.outside, 0);
        // Counts painted pixels whatever their coverage. The flat contour runs from x 3 to 12, its
        // lowest and highest point, so it paints 10 pixels; the point at 9 that doubles back adds
        // none.
        EXPECT_EQ(std::count_if(r.cv.px.begin(), r.cv.px.end(), [](int v) { return v != 0; }), c.expectPixels);
    }
    // Pass 1 of an empty list has nothing to draw; pass 0 is done.
    Canvas cv(4, 4);
    MapCtx map = { 0, 0 };
    PolyTarget t = MakeTarget(&cv, &map);
    ContourEntry none = { 0, nullptr };
    PolyStyle st = FillStyle();
    PolyRect clip = { 0, 0, 3, 3 };
    EXPECT_EQ(PolyRender(&none, &st, 0, &clip, POLY_PASS_SETUP, 0, &t), POLY_NOTHING);
    EXPECT_EQ(PolyRender(&none, &st, 0, &clip, POLY_PASS_ALL, 0, &t), POLY_DONE);
}

// ==== fills: agreements between renders =======================================

std::vector<Shape> RandomShapes(u32 seed, int count, i32 lo, i32 hi)
{
    // One generator runs through the whole list, so each shape depends on the draws before it.
    // Adding, removing or reordering a draw changes the later shapes, and with them the stored
    // value in SceneHashIsTheSameInEveryBuild.
    Rng r(seed);
    std::vector<Shape> shapes;
    for (int i = 0; i < count; i++) {
        Shape s;
        int contours = r.range(1, 3);
        // About half the contours are left open, without a repeat of the first point, so the
        // converter's own closing of a fill is tested along with explicit closing.
        for (int k = 0; k < contours; k++) s.push_back(RandomContour(r, lo, hi, r.range(0, 1) == 1));
        shapes.push_back(s);
    }
    return shapes;
}

// Cutting the clip down must not move a single pixel inside it. An edge that starts above or left
// of the clip has to enter it with the same runs it has in the full render, including the partial
// coverage along the clip's border.
TEST(PolyFill, ClippedRenderEqualsUnclippedCropped)
{
    Rng r(7);
    for (int ss = 0; ss < 2; ss++)
        for (int un = 0; un < 2; un++) {
            int i = 0;
            // The shapes run past the canvas on both sides: up to 80 on 64 aliased pixels, and up
            // to 300 on the 256 sub-pixels of a supersampled one. Even the full render clips.
            for (const Shape &shape : RandomShapes(11 + ss, 60, -40, ss ? 300 : 80)) {
                SCOPED_TRACE(testing::Message() << "ss " << ss << " union " << un << " shape " << i++);
                const i32 n = 64;
                Render full(shape, { 0, 0, n - 1, n - 1 }, ss, un, FillStyle(), n, n);
                PolyRect clip = { r.range(0, 40), r.range(0, 40), 0, 0 };
                // The far sides are drawn from the near ones upward, so the clip is never empty,
                // though it can be one pixel wide or high.
                clip.right = r.range(clip.left, n - 1);
                clip.bottom = r.range(clip.top, n - 1);
                Render part(shape, clip, ss, un, FillStyle(), n, n);
                EXPECT_EQ(part.cv.outside, 0);
                for (i32 y = 0; y < n; y++)
                    for (i32 x = 0; x < n; x++) {
                        bool in = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
                        ASSERT_EQ(part.cv.at(x, y), in ? full.cv.at(x, y) : 0) << x << "," << y;
                    }
            }
        }
}

// A solid fill whose writer takes full runs hands every pixel the coverage
// the cells alone give it: random shapes (crossing, shallow and steep
// edges, runs shorter and longer than a block of cells) and many-sided
// convex ones, whose rows have two edges, partly outside the clip.
int FullSpan(void *c, u8 *, i32 sx0, i32 sx1, i32 y, const u8 *cells, i32 f0, i32 f1)
{
    Canvas *cv = (Canvas *)c;
    cv->spans++;
    // Pixels f0 to f1 take full coverage without a look at their cells, and the others take their
    // cell. The two bounds are pixel positions, while sx0 and sx1 are sub-pixels. If f0 is greater
    // than f1, no pixel counts as full and the span is laid from cells alone.
    for (i32 p = sx0 >> 2; p <= (sx1 >> 2); p++)
        cv->add(p, y, p >= f0 && p <= f1 ? (int)POLY_COVER_FULL : (int)cells[p - (sx0 >> 2)]);
    return 0;
}

// Fills the shape on a w x h canvas twice, through the cells alone and
// through the full-run writer, and expects the same pixels.
void ExpectRunsAsCells(const Shape &shape, i32 w, i32 h, const PolyRect &clip)
{
    // Two canvases, one per path, with the shape, style and clip held the same. The helper returns
    // void because the fatal assertions leave by a plain return; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
    Canvas cells(w, h), runs(w, h);
    MapCtx map = { 0, 0 };
    PolyStyle st = FillStyle();
    std::vector<ContourEntry> list = MakeList(shape);
    PolyTarget t = MakeTarget(&cells, &map);
    PolyRect c = clip;
    ASSERT_NE(POLY_FAILED, PolyRender(list.data(), &st, 1, &c, POLY_PASS_ALL, 0, &t));
    t = MakeTarget(&runs, &map);
    // The one difference between the two renders. The target is built again just before, which
    // points the sink at the second canvas and would also have cleared this field.
    t.pt_sink.sk_fullCoverageSpan = FullSpan;
    c = clip;
    ASSERT_NE(POLY_FAILED, PolyRender(list.data(), &st, 1, &c, POLY_PASS_ALL, 0, &t));
    EXPECT_EQ(runs.outside, cells.outside);
    ASSERT_EQ(runs.px, cells.px);
}

TEST(PolyFill, FullRunsCoverWhatTheCellsCover)
{
    std::vector<Shape> shapes = RandomShapes(31, 80, -200, 1000);
    Rng r(32);
    for (int i = 0; i < 60; i++) {
        // The centre may lie outside the canvas and the radius may exceed it, so some rows show
        // one edge or none. The turn is 0 to 6.19 radians, close to a full circle, which keeps the
        // vertices from lining up between shapes.
        const double cx = r.range(-100, 900), cy = r.range(-50, 300), rad = r.range(8, 700), turn = r.range(0, 99) / 16.0;
        Contour c;
        const int n = r.range(5, 40);
        // Round, oval, and flat enough for edges that cross many cells a row.
        const double squash = i % 3 == 0 ? 1 : i % 3 == 1 ? 0.3 + 0.7 * r.range(0, 99) / 99.0 : 0.02 + r.range(0, 99) / 990.0;
        for (int k = 0; k < n; k++) {
            const double a = turn + 2 * 3.14159265358979 * k / n;
            // Sine and cosine may differ in the last bit between maths libraries, so the shapes
            // can vary slightly by platform. That does no harm here, since both renders get the
            // same points and no stored result depends on them.
            c.push_back({ (i32)(cx + rad * std::cos(a)), (i32)(cy + rad * squash * std::sin(a)) });
        }
        c.push_back(c[0]);
        shapes.push_back({ c });
    }
    int i = 0;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(testing::Message() << "shape " << i++);
        const i32 w = 200, h = 64;
        // The clip is in pixels even when supersampling, so this one extends past the 200 x 64
        // canvas. Spans laid there land in Canvas::outside, and the helper compares that count
        // between the two paths too.
        ASSERT_NO_FATAL_FAILURE(ExpectRunsAsCells(shape, w, h, { -8, 0, w * 4 - 1, h * 4 - 1 }));
    }
}

// Self-crossing polygons of 3 to 8 points anywhere on a wide row, one
// or two contours: rows of several spans a sub-scan-line, each of whose
// shared inside may be a full run. The full runs' writer must lay what
// the cells lay, cell for cell.
TEST(PolyFill, FullRunsOfSelfCrossingShapesCoverWhatTheCellsCover)
{
    Rng r(20261219);
    for (int i = 0; i < 150; i++) {
        SCOPED_TRACE(testing::Message() << "shape " << i);
        const i32 w = 300, h = 48;
        Shape shape;
        // Every fourth shape has two contours, so spans of one can start or end inside spans of
        // the other on the same scan line.
        for (int k = 0, n = i % 4 == 0 ? 2 : 1; k < n; k++) {
            Contour c;
            for (int v = 0, m = r.range(3, 8); v < m; v++) c.push_back({ r.range(-60, w * 4 + 60), r.range(-20, h * 4 + 20) });
            c.push_back(c[0]);
            shape.push_back(c);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectRunsAsCells(shape, w, h, { 0, 0, w * 4 - 1, h * 4 - 1 }));
    }
}

TEST(PolyFill, ReversingOrRotatingAContourChangesNothing)
{
    int i = 0;
    for (const Shape &shape : RandomShapes(5, 60, -10, 70)) {
        SCOPED_TRACE(testing::Message() << "shape " << i++);
        for (int ss = 0; ss < 2; ss++) {
            const i32 n = ss ? 16 : 64;
            Render base(shape, { 0, 0, n - 1, n - 1 }, ss, 0, FillStyle(), n, n);
            Shape rev = shape, rot = shape;
            for (Contour &c : rev) std::reverse(c.begin(), c.end());
            for (Contour &c : rot) {
                // A closed contour repeats its first point, so the repeat has to come off before
                // rotating and go back on afterwards. A, B, C, A becomes A, B, C, then B, C, A,
                // then B, C, A, B. Rotated as it stood, it would hold A twice in the middle and no
                // longer end where it starts.
                bool closed = c.front().x == c.back().x && c.front().y == c.back().y;
                if (closed) c.pop_back();
                std::rotate(c.begin(), c.begin() + 1, c.end());
                if (closed) c.push_back(c.front());
            }
            Render a(rev, { 0, 0, n - 1, n - 1 }, ss, 0, FillStyle(), n, n);
            Render b(rot, { 0, 0, n - 1, n - 1 }, ss, 0, FillStyle(), n, n);
            ASSERT_EQ(a.cv.px, base.cv.px);
            ASSERT_EQ(b.cv.px, base.cv.px);
        }
    }
}

// The coverage of a pixel is the count of its 4 x 4 block in the aliased
// fill of the same sub-pixel coordinates.
void ExpectBlockCounts(const Canvas &aa, const Canvas &fine)
{
    for (i32 py = 0; py < aa.h; py++)
        for (i32 px = 0; px < aa.w; px++) {
            // Each aliased pixel holds 0 or 16, so dividing by 16 turns it into one sub-pixel, and
            // a full block counts 16. The canvases are const and at() is not, hence the indexing
            // by hand.
            int count = 0;
            for (i32 y = 4 * py; y < 4 * py + 4; y++)
                for (i32 x = 4 * px; x < 4 * px + 4; x++) count += fine.px[(size_t)y * fine.w + x] / 16;
            ASSERT_EQ(aa.px[(size_t)py * aa.w + px], count) << "pixel " << px << "," << py;
        }
}

TEST(PolyFill, CoverageEqualsBlockCountOfAliasedFillAtFourTimesTheScale)
{
    int i = 0;
    for (const Shape &shape : RandomShapes(23, 60, -20, 140)) {
        SCOPED_TRACE(testing::Message() << "shape " << i++);
        for (int un = 0; un < 2; un++) {
            Render aa(shape, { 0, 0, 31, 31 }, 1, un, FillStyle(), 32, 32);
            Render fine(shape, { 0, 0, 127, 127 }, 0, un, FillStyle(), 128, 128);
            if (un) {
                // Union coverage is capped per pixel; compare capped counts.
                for (int &v : fine.cv.px) v = std::min(v, 16);
                Canvas capped = fine.cv;
                for (i32 py = 0; py < 32; py++)
                    for (i32 px = 0; px < 32; px++) {
                        int count = 0;
                        for (i32 y = 4 * py; y < 4 * py + 4; y++)
                            for (i32 x = 4 * px; x < 4 * px + 4; x++) count += capped.at(x, y) / 16;
                        ASSERT_LE(aa.cv.at(px, py), 16);
                        // Union coverage is checked between bounds and not for equality: at least
                        // the sub-pixels the aliased union fills in that block, at most 16.
                        ASSERT_GE(aa.cv.at(px, py), count);
                    }
            } else {
                ExpectBlockCounts(aa.cv, fine.cv);
            }
        }
    }
}

TEST(PolyFill, HugeCoordinatesDoNotOverflow)
{
    // The distance between -big and big is 2000000000, which still fits in 32 bits, but twice that
    // or a product of two such distances does not. Line decisions therefore need wider arithmetic
    // to get these shapes right.
    const i32 big = 1000000000;
    // A huge square covers the clip; a huge 45-degree triangle fills x <= y
    // exactly; a nearly horizontal sliver crosses the clip in one row run.
    Shape square = { { { -big, -big }, { -big, big }, { big, big }, { big, -big }, { -big, -big } } };
    Shape diag = { { { -big, -big }, { big, big }, { -big, big }, { -big, -big } } };
    for (int ss = 0; ss < 2; ss++) {
        Render r(square, { 0, 0, 15, 15 }, ss, 0, FillStyle(), 16, 16);
        for (int v : r.cv.px) ASSERT_EQ(v, 16);
    }
    Render d(diag, { 0, 0, 31, 31 }, 0, 0, FillStyle(), 32, 32);
    for (i32 y = 0; y < 32; y++)
        for (i32 x = 0; x < 32; x++) ASSERT_EQ(d.cv.at(x, y), x <= y ? 16 : 0) << x << "," << y;
    // Far above the clip, the same shape as one that starts just above it.
    Shape farTri = { { { 5, -big }, { 30, 40 }, { 0, 40 }, { 5, -big } } };
    // The apex is 1000000020 rows above the clip, so the edges can't sensibly be walked down one
    // row at a time; this relies on the long advance that LongAdvanceEqualsStepping checks.
    Render far(farTri, { 0, 20, 31, 31 }, 0, 0, FillStyle(), 32, 32);
    EXPECT_EQ(far.result, POLY_DONE);
    for (i32 y = 20; y < 32; y++) {
        int row = 0;
        for (i32 x = 0; x < 32; x++) row += far.cv.at(x, y) ? 1 : 0;
        EXPECT_GT(row, 0);
    }
}

// PolyEdgeAdvance must leave an edge in the state that the same number of single steps gives. The
// segments are at least 65 rows high, so that a jump of 64 rows or more always has room.
TEST(PolyEdgeRec, LongAdvanceEqualsStepping)
{
    Rng r(99);
    for (int i = 0; i < 400; i++) {
        PolyVertex a{}, b{};
        a.pv_x = r.range(-100000, 100000);
        a.pv_y = r.range(-100000, 0);
        b.pv_x = a.pv_x + r.range(-300000, 300000);
        b.pv_y = a.pv_y + r.range(65, 200000);
        if (i % 5 == 0) b.pv_x = a.pv_x + (i % 2 ? 1 : -1) * (b.pv_y - a.pv_y);  // 45 degrees
        // This comes after the 45-degree case and overrides it, so where both apply, as for i =
        // 35, the segment is vertical.
        if (i % 7 == 0) b.pv_x = a.pv_x;                                          // vertical
        PolyEdgeRec e1{}, e2{};
        PolyEdgeSetup(&e1, &a, &b);
        // Both records take the first step together and are copied after it, so the jump starts
        // from an edge already under way, not from a fresh setup.
        PolyEdgeStep(&e1);
        e2 = e1;
        i64 rows = r.range(64, b.pv_y - a.pv_y);
        PolyEdgeAdvance(&e1, rows);
        for (i64 k = 0; k < rows; k++) PolyEdgeStep(&e2);
        SCOPED_TRACE(testing::Message() << a.pv_x << "," << a.pv_y << " -> " << b.pv_x << "," << b.pv_y << " rows " << rows);
        ASSERT_EQ(e1.pe_x, e2.pe_x);
        ASSERT_EQ(e1.pe_decision, e2.pe_decision);
        ASSERT_EQ(e1.pe_steps, e2.pe_steps);
        // The runs are compared after one further step, not straight after the jump, because the
        // advance is held to the walk's state and not to the run of the last row it skipped.
        PolyEdgeStep(&e1);
        PolyEdgeStep(&e2);
        ASSERT_EQ(e1.pe_runLeft, e2.pe_runLeft);
        ASSERT_EQ(e1.pe_runRight, e2.pe_runRight);
    }
}

// One x-major step of the Bresenham walk the plain way: the straight
// steps of the scan line counted by a divide.
void PlainXMajorStep(PolyEdgeRec *e)
{
    // Counts the straight steps taken before the walk drops to the next scan line; the walk stays
    // on its line while the decision is 0 or less. With decision -10 and straight 4, k = 10 / 4 +
    // 1 = 3, which brings the decision to 2. With decision -8 it is also 3, because two steps
    // reach 0, which is still straight.
    i64 k = 0;
    if (e->pe_decision <= 0 && e->pe_steps >= 1) {
        // A flat segment has a straight increment of 0, so the decision never rises; it takes the
        // remaining steps at once and avoids a division by zero.
        k = e->pe_straight > 0 ? (-e->pe_decision) / e->pe_straight + 1 : e->pe_steps;
        if (k > e->pe_steps) k = e->pe_steps;
        e->pe_steps -= k;
        e->pe_decision += k * e->pe_straight;
    }
    // The diagonal step that ends the scan line is taken on the last line too, which brings the
    // counter to -1. The loops in these tests treat a negative pe_steps as the end of the segment.
    e->pe_steps--;
    e->pe_decision += e->pe_diagonal;
    // A run covers the starting pixel plus k more, and the next line starts one beyond it. From x
    // = 5 with k = 3, going right gives 5 to 8 and then 9; going left gives 2 to 5 and then 1.
    // Left and right stay in order either way.
    if (e->pe_runDir > 0) {
        e->pe_runLeft = (i32)e->pe_x;
        e->pe_runRight = (i32)(e->pe_x + k);
        e->pe_x = e->pe_x + k + 1;
    } else {
        e->pe_runRight = (i32)e->pe_x;
        e->pe_runLeft = (i32)(e->pe_x - k);
        e->pe_x = e->pe_x - k - 1;
    }
}

// Shallow segments of every slope (just below 45 degrees to nearly flat,
// short and long), stepped from their start and after a long advance:
// every scan line's run and the walk's state as the divide gives them.
TEST(PolyEdgeRec, ShallowStepsCountWhatTheDivideCounts)
{
    Rng r(20261219);
    for (int i = 0; i < 600; i++) {
        PolyVertex a{}, b{};
        a.pv_x = r.range(-100000, 100000);
        a.pv_y = r.range(-1000, 1000);
        const i32 dy = i % 3 == 0 ? r.range(0, 6) : r.range(1, i % 3 == 1 ? 200 : 5000);
        // dx is always greater than dy, so the segment is x-major as the assertion on pe_yMajor
        // demands. The added part is 0 to 3 for slopes just under 45 degrees, and much larger for
        // flat ones.
        const i32 dx = dy + 1 + (i % 4 == 0 ? r.range(0, 3) : r.range(0, i % 4 == 1 ? 20 * (dy + 1) : 3000));
        b.pv_y = a.pv_y + dy;
        b.pv_x = a.pv_x + (r.range(0, 1) ? dx : -dx);
        SCOPED_TRACE(testing::Message() << a.pv_x << "," << a.pv_y << " -> " << b.pv_x << "," << b.pv_y);
        PolyEdgeRec e{}, plain{};
        PolyEdgeSetup(&e, &a, &b);
        ASSERT_EQ(0u, e.pe_yMajor);
        plain = e;
        // The upper limit keeps a jump of at least 64 rows inside the segment. With dy = 71 the
        // latest line is 5, and there dy - y - 2 = 64, so range() still gets a valid interval.
        // Segments of 70 rows or fewer, and even cases, are stepped throughout.
        const i32 advanceAt = dy > 70 && i % 2 ? r.range(1, dy - 66) : -1;
        for (i32 y = 0; e.pe_steps >= 0; y++) {
            if (y == advanceAt) {
                // Scan lines, not steps: the advance stays inside the segment.
                const i64 rows = r.range(64, std::min(dy - y - 2, 3000));
                PolyEdgeAdvance(&e, rows);
                // The reference has no jump of its own, so it walks the skipped lines singly to
                // catch up. The counter y isn't moved on, so after a jump it numbers loop rounds
                // and not scan lines.
                for (i64 k = 0; k < rows; k++) PlainXMajorStep(&plain);
            }
            PolyEdgeStep(&e);
            PlainXMajorStep(&plain);
            ASSERT_EQ(plain.pe_runLeft, e.pe_runLeft) << "scan line " << y;
            ASSERT_EQ(plain.pe_runRight, e.pe_runRight) << "scan line " << y;
            ASSERT_EQ(plain.pe_decision, e.pe_decision) << "scan line " << y;
            ASSERT_EQ(plain.pe_steps, e.pe_steps) << "scan line " << y;
            ASSERT_EQ(plain.pe_x, e.pe_x) << "scan line " << y;
        }
    }
}

TEST(PolyFill, SegmentsCoverEveryRowBetweenTheirEnds)
{
    // Every segment's runs cover each scan line from start to end once,
    // adjacent runs touch, and the last run ends on the end point.
    Rng r(3);
    for (int i = 0; i < 300; i++) {
        PolyVertex a{}, b{};
        a.pv_x = r.range(-50, 50); a.pv_y = r.range(-50, 50);
        b.pv_x = r.range(-50, 50); b.pv_y = a.pv_y + r.range(0, 60);
        PolyEdgeRec e{};
        PolyEdgeSetup(&e, &a, &b);
        i32 rows = 0, prevL = a.pv_x, prevR = a.pv_x;
        for (;;) {
            PolyEdgeStep(&e);
            rows++;
            if (rows > 1) {
                // Runs on neighbouring lines may overlap or meet at a corner, but no column may
                // lie between them. After a run of 3 to 5, one starting at 6 touches and one
                // starting at 7 leaves a gap.
                bool touches = e.pe_runLeft <= prevR + 1 && e.pe_runRight >= prevL - 1;
                ASSERT_TRUE(touches);
            } else {
                ASSERT_TRUE(e.pe_runLeft == a.pv_x || e.pe_runRight == a.pv_x);
            }
            prevL = e.pe_runLeft; prevR = e.pe_runRight;
            if (e.pe_steps < 0) break;
            // No segment here is more than 61 lines high, so this limit ends the loop if the step
            // counter fails to go negative.
            ASSERT_LE(rows, 200);
        }
        // Both end lines count, so a segment from y 10 to 14 has 5 lines and a flat one has
        // exactly 1.
        ASSERT_EQ(rows, b.pv_y - a.pv_y + 1);
        ASSERT_TRUE(e.pe_runLeft == b.pv_x || e.pe_runRight == b.pv_x);
    }
}

// ==== soft-edge mask passes ===================================================

// Runs passes 1..3 into a mask of the clip and returns it (0 or 255 per
// aliased pixel; coverage x 16, or 255 at full, supersampled).
std::vector<int> MaskRender(const Shape &shape, PolyRect clip, int ss, PolyStyle st, i32 w, i32 h, bool edge)
{
    Canvas cv(w, h);
    MapCtx map = { 0, 0 };
    PolyTarget t = MakeTarget(&cv, &map);
    PolySoftMask soft{};
    soft.sm_active = 1;
    t.pt_soft = &soft;
    std::vector<ContourEntry> list = MakeList(shape);
    std::vector<int> out((size_t)w * h, 0);
    // The same clip, style, list and target go to the setup, row and free passes. The converter
    // holds its position between the calls, as PolyScanLine() taking no argument shows, so the
    // passes have to run in this order.
    PolyRect c = clip;
    i32 r = PolyRender(list.data(), &st, ss, &c, POLY_PASS_SETUP, 0, &t);
    if (r == POLY_DONE) {
        // The row buffer is as wide as the mask rectangle that the setup pass worked out, not as
        // wide as the canvas. It is made only when setup reports done, since the rectangles may
        // mean nothing otherwise.
        std::vector<u8> row((size_t)(soft.sm_maskRect.right - soft.sm_maskRect.left + 1));
        // Step to the first drawn row without output.
        while ((ss ? (PolyScanLine() >> 2) : PolyScanLine()) < soft.sm_drawnRect.top &&
               (ss ? (PolyScanLine() >> 2) : PolyScanLine()) < clip.top)
            PolyRender(list.data(), &st, ss, &c, POLY_PASS_ROW, 0, &t);
        for (i32 y = soft.sm_drawnRect.top; y <= soft.sm_drawnRect.bottom; y++) {
            // One buffer serves each row in turn, so it has to be cleared first; otherwise pixels
            // the next row leaves alone would keep the values of the row above.
            std::fill(row.begin(), row.end(), 0);
            soft.sm_row = row.data();
            EXPECT_EQ(PolyRender(list.data(), &st, ss, &c, POLY_PASS_ROW, 0, &t), POLY_DONE);
            // Mask bytes start at the left side of sm_maskRect, so pixel x is at x minus that
            // side. Pixels outside the mask rectangle keep the 0 they got when out was made.
            for (i32 x = soft.sm_maskRect.left; x <= soft.sm_maskRect.right; x++)
                out[(size_t)y * w + x] = row[(size_t)(x - soft.sm_maskRect.left)];
        }
    }
    PolyRender(list.data(), &st, ss, &c, POLY_PASS_FREE, 0, &t);
    EXPECT_EQ(cv.spans, 0);   // nothing composited in the mask passes
    (void)edge;
    return out;
}

TEST(PolySoftMask, MaskRowsEqualTheOneCallRender)
{
    int i = 0;
    for (const Shape &shape : RandomShapes(41, 40, -10, 110)) {
        SCOPED_TRACE(testing::Message() << "shape " << i++);
        for (int ss = 0; ss < 2; ss++) {
            const i32 n = ss ? 24 : 96;
            PolyRect clip = { 0, 0, n - 1, n - 1 };
            PolyStyle st = FillStyle();
            Render one(shape, clip, ss, 0, st, n, n);
            st.ps_softness = 1;
            std::vector<int> mask = MaskRender(shape, clip, ss, st, n, n, false);
            for (size_t k = 0; k < mask.size(); k++) {
                // A supersampled mask scales the 0 to 16 coverage to a byte: 15 becomes 240, and
                // 16 becomes 255 because 256 wouldn't fit. An aliased mask has no levels between 0
                // and 255.
                int expect = ss ? (one.cv.px[k] >= 16 ? 255 : one.cv.px[k] * 16) : (one.cv.px[k] ? 255 : 0);
                ASSERT_EQ(mask[k], expect) << "pixel " << k % n << "," << k / n;
            }
        }
    }
}

// ==== strokes =================================================================

struct Pen {
    // pen.pp_table points into rows, so the two must stay together and rows must not be resized
    // after construction.
    std::vector<PolyPenRow> rows;
    PolyPen pen{};
    Pen(std::vector<PolyPenRow> r) : rows(std::move(r)) {
        pen.pp_rows = (i32)rows.size();
        pen.pp_table = rows.data();
        for (const PolyPenRow &p : rows) pen.pp_halfWidth = std::max({ pen.pp_halfWidth, p.pr_left, p.pr_right });
    }
    // A default copy would leave pp_table pointing at the rows of the source, which may be gone by
    // then. The vector of pens in StrokeEqualsPathDilatedByThePen copies its pens out of an
    // initializer list and depends on this. Assignment would have the same trouble and is deleted.
    Pen(const Pen &o) : rows(o.rows), pen(o.pen) { pen.pp_table = rows.data(); }
    Pen &operator=(const Pen &) = delete;
};

// The style keeps the pen's address and does not own it, so the pen must outlive the renders that
// use it. Null is accepted here so that the missing-pen failure can be tested.
PolyStyle EdgeStyle(const PolyPen *pen)
{
    PolyStyle st{};
    st.ps_noFill = 1;
    st.ps_nibShape = 1;
    st.ps_edgeOpacity = 255;
    st.ps_edgeFillKind = POLY_FILL_SOLID;
    st.ps_pen = pen;
    return st;
}

// Reference stroke: the runs of every segment (walked from its upper end,
// as the edges walk) lifted by half the pen height, each run pixel
// stamping pen row k on the row k below it.
std::vector<int> ReferenceStroke(const Shape &shape, const Pen &pen, PolyRect clip, i32 w, i32 h)
{
    std::vector<int> out((size_t)w * h, 0);
    // Integer halving puts a pen of 5 rows on rows -2 to +2 around the path, and one of 4 rows on
    // -2 to +1. The lift is applied to the path before stamping, so row 0 of the pen lies on the
    // lifted point.
    const i32 R = pen.pen.pp_rows, lift = R / 2;
    std::vector<Contour> cs;
    for (const Contour &c : shape)
        if (!c.empty()) cs.push_back(c);
    // Stores 16 instead of adding, because a stroke covers a pixel once however many stamps
    // overlap there. With rows {0,3}, {1,2}, {3,0}, a stamp at 10,20 fills x 10 to 13 on row 20, 9
    // to 12 on row 21 and 7 to 10 on row 22.
    auto stamp = [&](i32 x, i32 y) {
        for (i32 k = 0; k < R; k++)
            for (i32 px = x - pen.rows[k].pr_left; px <= x + pen.rows[k].pr_right; px++) {
                i32 py = y + k;
                if (px >= clip.left && px <= clip.right && py >= clip.top && py <= clip.bottom)
                    out[(size_t)py * w + px] = 16;
            }
    };
    for (size_t ci = 0; ci < cs.size(); ci++) {
        Contour c = cs[ci];
        size_t n = c.size();
        if (cs.size() == 1 && n == 2) c.push_back(c[1]), n = 3;
        // Segments: every consecutive pair, plus the wrap unless the list
        // holds one contour.
        size_t segs = cs.size() == 1 ? n - 1 : n;
        // A single point, or a lone contour with all its points on one line, is stroked as one run
        // from its lowest to its highest x. Points at 3, 40 and 20 stamp each pixel from 3 to 40.
        if (n == 1 || (cs.size() == 1 && std::all_of(c.begin(), c.end(), [&](const PolyPoint &p) { return p.y == c[0].y; }))) {
            i32 lo = c[0].x, hi = c[0].x;
            for (const PolyPoint &p : c) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
            for (i32 x = lo; x <= hi; x++) stamp(x, c[0].y - lift);
            continue;
        }
        for (size_t i = 0; i < segs; i++) {
            PolyVertex a{}, b{};
            PolyPoint p = c[i], q = c[(i + 1) % n];
            // The line walk breaks ties by direction, so walking a segment upward could choose
            // other pixels than the converter does. Swapping the ends makes the reference start
            // from the upper one.
            if (q.y < p.y) std::swap(p, q);
            a.pv_x = p.x; a.pv_y = p.y - lift;
            b.pv_x = q.x; b.pv_y = q.y - lift;
            PolyEdgeRec e{};
            PolyEdgeSetup(&e, &a, &b);
            for (i32 y = a.pv_y;; y++) {
                PolyEdgeStep(&e);
                for (i32 x = e.pe_runLeft; x <= e.pe_runRight; x++) stamp(x, y);
                if (e.pe_steps < 0) break;
            }
        }
    }
    return out;
}

TEST(PolyStroke, StrokeEqualsPathDilatedByThePen)
{
    Rng r(17);
    std::vector<Pen> pens = {
        Pen({ { 0, 0 } }),
        Pen({ { 0, 0 }, { 0, 0 } }),
        Pen({ { 1, 1 }, { 2, 2 }, { 2, 2 }, { 2, 2 }, { 1, 1 } }),
        Pen({ { 0, 3 }, { 1, 2 }, { 3, 0 } }),
        Pen({ { 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 } }),
    };
    for (int i = 0; i < 120; i++) {
        Shape shape;
        int contours = r.range(1, 2);
        for (int k = 0; k < contours; k++) shape.push_back(RandomContour(r, -8, 60, r.range(0, 1) == 1));
        // Every tenth case becomes a single segment, and the case after it a flat path that turns
        // back on itself. These reach the special handling of short and level contours, which
        // random points seldom hit.
        if (i % 10 == 0) shape = { { { r.range(0, 50), r.range(0, 50) }, { r.range(0, 50), r.range(0, 50) } } };
        if (i % 10 == 1) { i32 y = r.range(0, 50); shape = { { { 3, y }, { 40, y }, { 20, y } } }; }
        const Pen &pen = pens[(size_t)i % pens.size()];
        PolyRect clip = { 0, 0, 63, 63 };
        // The lower bounds of right and bottom, 30 and 35, lie above the greatest left and top, 20
        // and 30, so the clip is never empty. It cuts through strokes on each side.
        if (i % 3 == 0) clip = { r.range(0, 20), r.range(0, 30), r.range(30, 63), r.range(35, 63) };
        SCOPED_TRACE(testing::Message() << "case " << i);
        Render s(shape, clip, 0, 0, EdgeStyle(&pen.pen), 64, 64);
        EXPECT_EQ(s.result, POLY_DONE);
        EXPECT_EQ(s.cv.outside, 0);
        std::vector<int> ref = ReferenceStroke(shape, pen, clip, 64, 64);
        for (i32 y = 0; y < 64; y++)
            for (i32 x = 0; x < 64; x++) ASSERT_EQ(s.cv.at(x, y), ref[(size_t)y * 64 + x]) << x << "," << y;
    }
}

// Rectangular pens (every row as wide as the first) are swept from the
// ends of each trail: random such pens, short and far taller than the
// segments, over random open and closed paths, must stroke what the pen
// stamped along every run strokes, and what the row-by-row sweep strokes,
// aliased and supersampled.
TEST(PolyStroke, RectangularPensStrokeWhatTheyStamp)
{
    Rng r(20261219);
    for (int i = 0; i < 150; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Every fifth pen is 20 to 40 rows tall, often more than the segments it follows, so the
        // stamps of one segment reach far beyond its end.
        const i32 left = r.range(0, 4), right = r.range(0, 4), rows = i % 5 == 0 ? r.range(20, 40) : r.range(1, 9);
        const Pen pen(std::vector<PolyPenRow>((size_t)rows, PolyPenRow{ left, right }));
        Shape shape;
        for (int k = 0, n = r.range(1, 2); k < n; k++) shape.push_back(RandomContour(r, -8, 60, r.range(0, 1) == 1));
        PolyRect clip = { 0, 0, 63, 63 };
        if (i % 3 == 0) clip = { r.range(0, 20), r.range(0, 30), r.range(30, 63), r.range(35, 63) };
        Render s(shape, clip, 0, 0, EdgeStyle(&pen.pen), 64, 64);
        EXPECT_EQ(s.result, POLY_DONE);
        const std::vector<int> ref = ReferenceStroke(shape, pen, clip, 64, 64);
        for (i32 y = 0; y < 64; y++)
            for (i32 x = 0; x < 64; x++) ASSERT_EQ(s.cv.at(x, y), ref[(size_t)y * 64 + x]) << x << "," << y;
        // Supersampled, against the row-by-row sweep.
        Shape big = shape;
        // Doubling the points and adding 0 or 1 spreads them over -16 to 121 and puts them on odd
        // sub-pixels as well as even ones. That fits the 128 sub-pixels of the 32-pixel canvas.
        for (Contour &c : big)
            for (PolyPoint &p : c) p = { p.x * 2 + r.range(0, 1), p.y * 2 + r.range(0, 1) };
        Render aa(big, { 0, 0, 31, 31 }, 1, 0, EdgeStyle(&pen.pen), 32, 32);
        // This switch stays on until it is turned off. It is reset before the comparison, because
        // a failed assertion leaves the test at once and later renders would then keep using the
        // row-by-row sweep.
        PolySetPlainSweep(1);
        Render plain(big, { 0, 0, 31, 31 }, 1, 0, EdgeStyle(&pen.pen), 32, 32);
        PolySetPlainSweep(0);
        ASSERT_EQ(plain.cv.px, aa.cv.px);
    }
}

TEST(PolyStroke, ClosedRectangleWithWidePenCoversBandAroundTheOutline)
{
    Pen pen({ { 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 } });
    Shape rect = { { { 10, 10 }, { 10, 30 }, { 40, 30 }, { 40, 10 }, { 10, 10 } } };
    Render s(rect, { 0, 0, 63, 63 }, 0, 0, EdgeStyle(&pen.pen), 64, 64);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 0; x < 64; x++) {
            // A pen of 5 x 5 reaches 2 pixels each way from the outline at x 10 to 40 and y 10 to
            // 30, so the band's outside is 8 to 42 by 8 to 32. The untouched inside starts one
            // pixel past the reach, at 10 + 2 + 1 = 13.
            bool outer = x >= 8 && x <= 42 && y >= 8 && y <= 32;
            bool inner = x >= 13 && x <= 37 && y >= 13 && y <= 27;
            ASSERT_EQ(s.cv.at(x, y), outer && !inner ? 16 : 0) << x << "," << y;
        }
}

TEST(PolyStroke, SupersampledStrokeEqualsBlockCountOfAliasedStroke)
{
    Rng r(29);
    Pen pen({ { 3, 3 }, { 5, 4 }, { 6, 6 }, { 6, 6 }, { 5, 5 }, { 3, 4 }, { 1, 1 } });
    for (int i = 0; i < 40; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        Shape shape = { RandomContour(r, -10, 140, r.range(0, 1) == 1) };
        if (i % 4 == 0) shape.push_back(RandomContour(r, 0, 120, true));
        PolyStyle st = EdgeStyle(&pen.pen);
        Render aa(shape, { 0, 0, 31, 31 }, 1, 0, st, 32, 32);
        Render fine(shape, { 0, 0, 127, 127 }, 0, 0, st, 128, 128);
        EXPECT_EQ(aa.cv.outside, 0);
        // Pen rows are measured in the same units as the shape, so one pen serves both renders: in
        // sub-pixels for the coarse canvas and in pixels for the fine one.
        ExpectBlockCounts(aa.cv, fine.cv);
        // And into the soft-edge mask row by row.
        st.ps_edgeSoftness = 1;
        std::vector<int> mask = MaskRender(shape, { 0, 0, 31, 31 }, 1, st, 32, 32, true);
        for (size_t k = 0; k < mask.size(); k++)
            ASSERT_EQ(mask[k], aa.cv.px[k] >= 16 ? 255 : aa.cv.px[k] * 16) << k;
        // The aliased stroke into the mask: 255 wherever it draws.
        std::vector<int> fineMask = MaskRender(shape, { 0, 0, 127, 127 }, 0, st, 128, 128, true);
        for (size_t k = 0; k < fineMask.size(); k++) ASSERT_EQ(fineMask[k], fine.cv.px[k] ? 255 : 0) << k;
    }
}

TEST(PolyStroke, ClippedStrokeEqualsUnclippedCropped)
{
    Rng r(31);
    Pen pen({ { 1, 2 }, { 2, 2 }, { 2, 1 } });
    for (int i = 0; i < 60; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        Shape shape = { RandomContour(r, -30, 90, r.range(0, 1) == 1) };
        for (int ss = 0; ss < 2; ss++) {
            const i32 n = 64;
            Render full(shape, { 0, 0, n - 1, n - 1 }, ss, 0, EdgeStyle(&pen.pen), n, n);
            PolyRect clip = { r.range(0, 40), r.range(0, 40), 0, 0 };
            clip.right = r.range(clip.left, n - 1);
            clip.bottom = r.range(clip.top, n - 1);
            Render part(shape, clip, ss, 0, EdgeStyle(&pen.pen), n, n);
            for (i32 y = 0; y < n; y++)
                for (i32 x = 0; x < n; x++) {
                    bool in = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
                    ASSERT_EQ(part.cv.at(x, y), in ? full.cv.at(x, y) : 0) << x << "," << y;
                }
        }
    }
}

TEST(PolyStroke, MissingPenFailsAndEdgeThenFillRestoresTheVertices)
{
    // The box is replaced before the missing pen is tried, so a report of that failure can't stop
    // the test run to wait for a user.
    BoxGuard quiet;
    Shape tri = { { { 2, 2 }, { 20, 5 }, { 8, 25 }, { 2, 2 } } };
    PolyStyle st = EdgeStyle(nullptr);
    Render r(tri, { 0, 0, 31, 31 }, 0, 0, st, 32, 32);
    EXPECT_EQ(r.result, POLY_FAILED);
    // Edge first, then fill: the fill is the same as a fill alone.
    Pen pen({ { 1, 1 }, { 1, 1 }, { 1, 1 } });
    PolyStyle both = EdgeStyle(&pen.pen);
    both.ps_noFill = 0;
    both.ps_fillKind = POLY_FILL_SOLID;
    both.ps_opacity = 255;
    // With this at 0 the edge is drawn before the fill. The stroke lifts the vertices by half the
    // pen height, so the fill that follows comes out right only if they have been put back.
    both.ps_edgeOverFill = 0;
    Render edge(tri, { 0, 0, 31, 31 }, 0, 0, EdgeStyle(&pen.pen), 32, 32);
    Render fill(tri, { 0, 0, 31, 31 }, 0, 0, FillStyle(), 32, 32);
    Render all(tri, { 0, 0, 31, 31 }, 0, 0, both, 32, 32);
    // The canvas adds, so a pixel under both stroke and fill expects 32. The sum shows that
    // neither pass changed what the other draws.
    for (size_t k = 0; k < all.cv.px.size(); k++) ASSERT_EQ(all.cv.px[k], edge.cv.px[k] + fill.cv.px[k]);
    // The display is shown once, over what was drawn.
    EXPECT_EQ(all.cv.shows, 1);
}

TEST(PolyRender, EveryAllocationFailureIsReportedOnceAndLeavesNothingBehind)
{
    Pen pen({ { 1, 1 }, { 2, 2 }, { 1, 1 } });
    Shape shape = { { { 2, 2 }, { 30, 8 }, { 25, 20 }, { 12, 12 }, { 4, 28 }, { 2, 2 } },
                    { { 10, 3 }, { 20, 3 }, { 15, 25 }, { 10, 3 } } };
    PolyStyle st = EdgeStyle(&pen.pen);
    st.ps_noFill = 0;
    st.ps_fillKind = POLY_FILL_SOLID;
    st.ps_opacity = 255;
    for (int ss = 0; ss < 2; ss++)
        for (int un = 0; un < 2; un++) {
            const i32 n = ss ? 8 : 32;
            Render good(shape, { 0, 0, n - 1, n - 1 }, ss, un, st, n, n);
            ASSERT_EQ(good.result, POLY_DONE);
            bool sawSuccess = false;
            // Fails the first allocation, then the second, and so on until a render finishes
            // because it makes fewer than nth. The limit of 200 only stops the loop; reaching it
            // without a success fails the test afterwards.
            for (int nth = 1; nth < 200 && !sawSuccess; nth++) {
                SCOPED_TRACE(testing::Message() << "ss " << ss << " union " << un << " allocation " << nth);
                // Made anew in each round, so Count starts at 0 and the check for exactly one
                // report concerns this failure alone.
                BoxGuard boxes;
                PolySetAllocFailure(nth);
                Render r(shape, { 0, 0, n - 1, n - 1 }, ss, un, st, n, n);
                // Turned off as soon as the render returns, so the repeat render below can't run
                // into an injected failure.
                PolySetAllocFailure(0);
                if (r.result == POLY_FAILED) {
                    EXPECT_EQ(BoxGuard::Count, 1);
                    // rfind with position 0 looks at the start of the text alone, so this tests
                    // for a prefix and leaves the line number open.
                    EXPECT_EQ(BoxGuard::Text.rfind("File: 'poly.c', Line: ", 0), 0u) << BoxGuard::Text;
                } else {
                    sawSuccess = true;
                    EXPECT_EQ(BoxGuard::Count, 0);
                    EXPECT_EQ(r.cv.px, good.cv.px);
                }
                EXPECT_EQ(PolyScanStateGet()->pss_activeCount, 0);
                // A normal render straight after the failed one has to match the first good
                // canvas, which would show any state the failure left behind in the converter.
                Render again(shape, { 0, 0, n - 1, n - 1 }, ss, un, st, n, n);
                ASSERT_EQ(again.cv.px, good.cv.px);
            }
            EXPECT_TRUE(sawSuccess);
        }
}

TEST(PolyRender, ThreadsRenderAtOnceWithTheirOwnState)
{
    // Folds the pixels of 40 scenes into one number, with a multiplication after each value so
    // that their order counts too. It builds its own pen and shapes, so the threads share nothing
    // through the test.
    auto scene = []() {
        u64 h = 1469598103934665603ull;
        Pen pen({ { 2, 2 }, { 2, 2 }, { 2, 2 } });
        for (const Shape &shape : RandomShapes(77, 40, -20, 150)) {
            PolyStyle st = EdgeStyle(&pen.pen);
            st.ps_noFill = 0; st.ps_fillKind = POLY_FILL_SOLID; st.ps_opacity = 255;
            Render r(shape, { 0, 0, 39, 39 }, 1, 0, st, 40, 40);
            for (int v : r.cv.px) { h ^= (u64)(u32)v; h *= 1099511628211ull; }
        }
        return h;
    };
    // The scene first runs by itself to give the reference. The other two values are read after
    // both joins, so the threads have finished writing them.
    u64 alone = scene(), a = 0, b = 0;
    std::thread t1([&] { a = scene(); }), t2([&] { b = scene(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}

// ==== shadow pass, bitmap rows ================================================

TEST(PolyFill, ShadowPassMovesTheFillOnly)
{
    Shape sq = { { { 2, 2 }, { 2, 9 }, { 9, 9 }, { 9, 2 }, { 2, 2 } } };
    Canvas cv(32, 32);
    MapCtx map = { 0, 0 };
    PolyTarget t = MakeTarget(&cv, &map);
    t.pt_shadowPass = 1;
    t.pt_shadowDx = 5;
    t.pt_shadowDy = 7;
    std::vector<ContourEntry> list = MakeList(sq);
    PolyStyle st = FillStyle();
    PolyRect clip = { 0, 0, 31, 31 };
    EXPECT_EQ(PolyRender(list.data(), &st, 0, &clip, POLY_PASS_ALL, 0, &t), POLY_DONE);
    // The square from 2 to 9 moved by 5 and 7 lands on x 7 to 14 and y 9 to 16. The rectangle
    // handed to sk_show has to move with it, which the two checks below confirm.
    for (i32 y = 0; y < 32; y++)
        for (i32 x = 0; x < 32; x++)
            ASSERT_EQ(cv.at(x, y), (x >= 7 && x <= 14 && y >= 9 && y <= 16) ? 16 : 0) << x << "," << y;
    EXPECT_EQ(cv.shown.left, 7);
    EXPECT_EQ(cv.shown.bottom, 16);
}

TEST(PolyFill, BitmapRowsShowOnlyTheBitmap)
{
    // Source rows of a bitmap fill: bitmap pixels where prepared, alpha 0
    // elsewhere, even where an edge colour was in the row before.
    struct Capture { std::vector<std::vector<u8>> rows; };
    // The capturing sinks must be plain function pointers, so their lambdas can't capture locals,
    // and the store has to be static. It is cleared next because a static keeps its rows if the
    // test runs again in the same process.
    static Capture cap;
    cap.rows.clear();
    auto grab = [](void *, u8 *src, i32 x0, i32 x1, i32, const u8 *) -> int {
        // The span is copied at once, since the source row belongs to the converter and may be
        // filled again for the next line.
        cap.rows.push_back(std::vector<u8>(src, src + (size_t)(x1 - x0 + 1) * 4));
        return 0;
    };
    auto grabSpan = [](void *, u8 *src, i32 x0, i32 x1, i32) -> int {
        cap.rows.push_back(std::vector<u8>(src, src + (size_t)(x1 - x0 + 1) * 4));
        return 0;
    };
    u8 bitmap[3 * 4 * 4];
    for (int i = 0; i < 12; i++) { bitmap[4 * i] = (u8)(10 + i); bitmap[4 * i + 1] = 0; bitmap[4 * i + 2] = 0; bitmap[4 * i + 3] = 200; }
    Shape sq = { { { 0, 0 }, { 0, 5 }, { 7, 5 }, { 7, 0 }, { 0, 0 } } };
    Canvas cv(8, 8);
    MapCtx map = { 0, 0 };
    PolyTarget t = MakeTarget(&cv, &map);
    t.pt_sink.sk_compositeSpan = grabSpan;
    t.pt_sink.sk_flagCompositeSpan = grab;
    t.pt_bitmap.bp_pixels = bitmap;
    t.pt_bitmap.bp_rect = { 2, 1, 4, 4 };     // 3 x 4 pixels
    t.pt_bitmap.bp_stride = 12;
    std::vector<ContourEntry> list = MakeList(sq);
    Pen pen({ { 0, 0 } });
    PolyStyle st = FillStyle(POLY_FILL_BITMAP);
    st.ps_nibShape = 1; st.ps_edgeOpacity = 255; st.ps_edgeFillKind = POLY_FILL_SOLID; st.ps_pen = &pen.pen;
    st.ps_edgeOverFill = 0;   // the edge colour goes into the source row first
    // Spans sent to this writer are discarded, so the capture holds just those that reach the two
    // composite writers.
    t.pt_sink.sk_copySpan = [](void *, u8 *, i32, i32, i32) -> int { return 0; };
    PolyRect clip = { 0, 0, 7, 7 };
    ASSERT_EQ(PolyRender(list.data(), &st, 0, &clip, POLY_PASS_ALL, 0, &t), POLY_DONE);
    ASSERT_EQ(cap.rows.size(), 6u);   // rows 0..5, x 0..7
    for (size_t y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const u8 *p = &cap.rows[y][(size_t)x * 4];
            bool in = x >= 2 && x <= 4 && y >= 1 && y <= 4;
            EXPECT_EQ(p[3], in ? 200 : 0);
            if (in) {
                // Bitmap pixels carry 10 plus their index, three to a row, and the bitmap starts
                // at 2,1. Pixel 3,2 is index 1 * 3 + 1 = 4 and so holds 14, which would expose a
                // slip in the offset or the stride.
                EXPECT_EQ(p[0], 10 + (y - 1) * 3 + (x - 2));
            }
        }
}

TEST(PolyFill, SourceRowsFollowTheFillKind)
{
    // The source pixel the writers receive: the solid row, the gradient row,
    // or opaque grey when the gradient cannot be built.
    static std::vector<u8> seen;
    static int gradientOk;
    struct Case { u8 kind; int ok; int ss; u8 b0, alpha; } cases[] = {
        { POLY_FILL_SOLID, 1, 0, 2, 255 },
        { POLY_FILL_SOLID, 1, 1, 2, 255 },
        { 2, 1, 0, 0x42, 0x99 },
        { 7, 1, 1, 0x42, 0x99 },
        { 3, 0, 0, 0x77, 0xFF },
        { 5, 0, 1, 0x77, 0xFF },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << (int)c.kind << " ok " << c.ok << " ss " << c.ss);
        // Emptied for each case, so the size check after the render proves that the expected
        // writer was called and that the pixel isn't left from the case before.
        seen.clear();
        gradientOk = c.ok;
        Canvas cv(16, 16);
        MapCtx map = { 0, 0 };
        PolyTarget t = MakeTarget(&cv, &map);
        t.pt_sink.sk_copySpan = [](void *, u8 *src, i32, i32, i32) -> int { seen.assign(src, src + 4); return 0; };
        t.pt_sink.sk_coverageSpan = [](void *, u8 *src, i32, i32, i32, const u8 *) -> int { seen.assign(src, src + 4); return 0; };
        t.pt_sink.sk_gradientRow = [](void *, i32, u8 *row, i32, i32 count, const PolyRect *, int) -> int {
            // The row is written even when the function then reports failure, so the grey cases
            // pass only if the converter replaces these bytes.
            for (i32 i = 0; i < count; i++) { row[4 * i] = 0x42; row[4 * i + 3] = 0x99; }
            return gradientOk;
        };
        // Supersampled shapes are given in sub-pixels, so the corners are multiplied by 4 and the
        // square covers about the same pixels, 2 to 9, in both modes.
        i32 k = c.ss ? 4 : 1;
        Shape sq = { { { 2 * k, 2 * k }, { 2 * k, 9 * k }, { 9 * k, 9 * k }, { 9 * k, 2 * k }, { 2 * k, 2 * k } } };
        std::vector<ContourEntry> list = MakeList(sq);
        PolyStyle st = FillStyle(c.kind);
        PolyRect clip = { 0, 0, 15, 15 };
        ASSERT_EQ(PolyRender(list.data(), &st, c.ss, &clip, POLY_PASS_ALL, 0, &t), POLY_DONE);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0], c.b0);
        EXPECT_EQ(seen[3], c.alpha);
    }
}

// ==== segment clipping ========================================================

TEST(ClipLine, Cases)
{
    struct Case {
        i32 x0, y0, x1, y1;
        int result;
        i32 ex0, ey0, ex1, ey1;
    } cases[] = {
        { -10, 5, 10, 5, 1, 0, 5, 10, 5 },            // enters from the left
        { 10, 5, -10, 5, 1, 10, 5, 0, 5 },            // leaves to the left
        { -10, -10, -1, 50, 0, 0, 0, 0, 0 },          // wholly left
        { 20, 30, 40, 50, 1, 20, 30, 40, 50 },        // wholly inside
        { -50, 120, 120, -50, 1, 0, 70, 70, 0 },      // from one corner region to another
        { -10, 110, 110, -10, 1, 0, 100, 100, 0 },    // diagonal through corners
        { 50, -20, 50, 200, 1, 50, 0, 50, 100 },      // vertical through
        { 101, 0, 200, 100, 0, 0, 0, 0, 0 },          // right of it
        { -10, 95, 10, 115, 0, 0, 0, 0, 0 },          // passes outside the corner
        { -2000000000, 50, 2000000000, 51, 1, 0, 50, 100, 50 },  // 32-bit products overflow
    };
    PolyRect rect = { 0, 0, 100, 100 };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        // ClipLine changes the end points in place, so it works on copies and the table stays
        // intact for the trace message.
        i32 x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(ClipLine(&x0, &y0, &x1, &y1, &rect), c.result);
        // The expected ends of a rejected segment are placeholders in the table and are not
        // compared. For the segment from -50,120 to 120,-50, x + y is always 70, so it enters at
        // 0,70 and leaves at 70,0.
        if (c.result) {
            EXPECT_EQ(x0, c.ex0); EXPECT_EQ(y0, c.ey0);
            EXPECT_EQ(x1, c.ex1); EXPECT_EQ(y1, c.ey1);
        }
    }
}

// ==== the same results in every build =========================================

TEST(PolyFill, SceneHashIsTheSameInEveryBuild)
{
    u64 h = 1469598103934665603ull;
    // Each value changes the hash before the next is mixed in, so the order of pixels and of the
    // three canvases below is part of the result.
    auto mix = [&](const std::vector<int> &px) { for (int v : px) { h ^= (u64)(u32)v; h *= 1099511628211ull; } };
    Pen pen({ { 2, 1 }, { 3, 3 }, { 3, 3 }, { 1, 2 } });
    int i = 0;
    for (const Shape &shape : RandomShapes(1234, 30, -20, 200)) {
        Render aa(shape, { 0, 0, 47, 47 }, 1, i % 2, FillStyle(), 48, 48);
        Render al(shape, { 0, 0, 47, 47 }, 0, i % 2, FillStyle(), 48, 48);
        // The stroke switches between aliased and supersampled from shape to shape, and its clip
        // is inset on each side, so clipped runs contribute to the hash as well.
        Render st(shape, { 3, 2, 40, 44 }, i % 2, 0, EdgeStyle(&pen.pen), 48, 48);
        mix(aa.cv.px); mix(al.cv.px); mix(st.cv.px);
        i++;
    }
    // The stored value depends on the generator, the shape ranges, the pen, the clips and the
    // order of mixing, as well as on the converter. A change to any of these needs a new value,
    // which the failure message prints.
    EXPECT_EQ(h, 8492456555898116457ull) << h;
}

}  // namespace
