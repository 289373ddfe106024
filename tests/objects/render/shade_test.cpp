// Gradient fills: the mesh cases, Gouraud spans against a floating-point
// interpolation, circular ramps, the clip, CMYK rows, ramp ranges that
// reach past the 20-entry table, and a gradient drawn by the object render.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "common/drawimage.h"
#include "common/rgb.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/objrow.h"
#include "objects/render/shade.h"
#include "shell/mem.h"
#include "rastertools/cmykcalib.h"
#include "shell/report.h"

namespace {

// Derives the ink bytes from the RGB ones, so an expected CMYK row can be worked out from the same
// record: (30, 60, 90) gets cyan 225, magenta 195, yellow 165 and black 30 / 4 = 7.
ColorRec Colour(u8 r, u8 g, u8 b, u8 a = 255)
{
    ColorRec c = Rgb(r, g, b, a);
    c.cr_cyan = (u8)(255 - r);
    c.cr_magenta = (u8)(255 - g);
    c.cr_yellow = (u8)(255 - b);
    c.cr_black = (u8)(r / 4);
    c.cr_cmykAlpha = a;
    return c;
}

// Attributes with a ramp table of exactly 20 entries on the heap, so that
// AddressSanitizer sees any read past it; entry i is (i * 10, 200 - i, i).
struct Fill {
    // Holds raw pointers to the ramp table and the mesh, which the destructor passes to
    // ObjAttrFreeBuffers. A copied Fill would share them with its source, so build each one in
    // place and pass it by reference.
    ObjAttributes a;
    explicit Fill(i32 kind)
    {
        ObjAttrInit(&a);
        a.oa_fillKind = kind;
        a.oa_fillOpacity = 255;
        a.oa_rampTable = (ColorRec *)MemAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
        for (i32 i = 0; i < OBJ_RAMP_ENTRIES; i++)
            a.oa_rampTable[i] = Colour((u8)(i * 10), (u8)(200 - i), (u8)i);
        a.oa_rampFirst = 0;
        a.oa_rampCount = 2;
        a.oa_gradientCentreX = a.oa_gradientCentreY = 500;
    }
    ~Fill() { ObjAttrFreeBuffers(&a); }
    const ShadeVertex *V() const { return a.oa_mesh->gm_vertices; }
    // The mesh pointer stays null for solid and bitmap fills, which count as 0. V() has no such
    // check and needs a built mesh.
    i32 Count() const { return a.oa_mesh ? a.oa_mesh->gm_count : 0; }
    // One 4-byte row of y over pixels 0..width-1, unwritten bytes 0xEE.
    std::vector<u8> Row(i32 y, i32 width, PolyRect clip = { 0, 0, -1, 0 })
    {
        // The default clip has right = -1 below left = 0 and stands for the whole row. An empty
        // clip from a caller would be widened the same way.
        if (clip.right < clip.left) clip = { 0, y, width - 1, y };
        std::vector<u8> row((size_t)width * 4, 0xEE);
        EXPECT_EQ(1, ShadeFillRow(y, &a, row.data(), &clip, 4, 0));
        return row;
    }
};

// Only the first four bytes are compared, and ReferenceRow reads the first three as blue, green
// and red. Later fields may differ.
bool SameColour(const ColorRec &p, const ColorRec &q) { return std::memcmp(&p, &q, 4) == 0; }

// Mesh cases: box, kind and what the vertices must show.
TEST(ShadeMesh, BuildsTheMeshOfEachKind)
{
    // For four- and five-point fills, vertices 0 to 3 are the corners, 4 repeats 0 and 5 is the
    // centre. Linear fills have two vertices for each column. Expected positions include the
    // margin: 4..95 is 92 pixels and grows by 92 / 20 = 4 to 0..99. Its five-point centre is then
    // 100 * 500 / 1000 = 50, while the corners' mean (0 + 99 + 99 + 0) / 4 is cut to 49.
    struct Case {
        const char *what;
        i32 kind;
        i32 box[4];
        i32 rampCount;
        i32 vertices;
        std::vector<std::pair<i32, PolyPoint>> at;   // vertex index, position
    } cases[] = {
        { "a box 100 wide has a margin of 5", OBJ_FILL_4PT, { 0, 0, 100, 100 }, 2, 6,
          { { 0, { -5, -5 } }, { 1, { 105, -5 } }, { 2, { 105, 105 } }, { 3, { -5, 105 } }, { 4, { -5, -5 } } } },
        { "a box narrower than 20 gets 1", OBJ_FILL_4PT, { 10, 10, 29, 15 }, 2, 6,
          { { 0, { 9, 9 } }, { 2, { 30, 16 } } } },
        { "the five-point centre at 500, 500 of 0..99 lies at 50, 50", OBJ_FILL_5PT, { 4, 4, 95, 95 }, 2, 6,
          { { 0, { 0, 0 } }, { 2, { 99, 99 } }, { 5, { 50, 50 } } } },
        { "the four-point centre is the corners' mean", OBJ_FILL_4PT, { 4, 4, 95, 95 }, 2, 6,
          { { 5, { 49, 49 } } } },
        { "three linear columns over 0..100 at 0, 50, 100", OBJ_FILL_LINEAR, { 4, 4, 96, 96 }, 3, 6,
          { { 0, { 0, 100 } }, { 1, { 0, 0 } }, { 2, { 50, 100 } }, { 3, { 50, 0 } }, { 4, { 100, 100 } },
            { 5, { 100, 0 } } } },
        { "a linear ramp of one colour still has two columns", OBJ_FILL_LINEAR, { 4, 4, 96, 96 }, 1, 4,
          { { 0, { 0, 100 } }, { 2, { 100, 100 } } } },
        { "a solid fill builds nothing", OBJ_FILL_SOLID, { 0, 0, 100, 100 }, 2, 0, {} },
        { "a bitmap fill builds nothing", OBJ_FILL_BITMAP, { 0, 0, 100, 100 }, 2, 0, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fill f(c.kind);
        f.a.oa_rampCount = c.rampCount;
        for (int i = 0; i < 6; i++) f.a.oa_points[i].gp_colour = Colour((u8)(40 * i), 0, (u8)(255 - 40 * i));
        // Starts at -1, so a build that makes no mesh must still store 0 through the pointer.
        i32 count = -1;
        ASSERT_EQ(1, ShadeBuildMesh(c.box, &f.a, &count, 0));
        EXPECT_EQ(c.vertices, count);
        EXPECT_EQ(c.vertices, f.Count());
        for (const auto &p : c.at) {
            EXPECT_EQ(p.second.x, f.V()[p.first].sv_x) << "vertex " << p.first;
            EXPECT_EQ(p.second.y, f.V()[p.first].sv_y) << "vertex " << p.first;
        }
        if (c.kind == OBJ_FILL_LINEAR && c.rampCount == 1) {
            for (i32 i = 0; i < 4; i++) EXPECT_TRUE(SameColour(f.V()[i].sv_colour, f.a.oa_rampTable[0]));
        }
    }
}

TEST(ShadeMesh, PointColoursAndTheAveragedCentre)
{
    Fill f(OBJ_FILL_4PT);
    // The reds add up to 401, and 401 >> 2 is 100; the blues add up to 3, and 3 >> 2 is 0. Such
    // sums show that the mean is cut off, not rounded, since 0.75 would round to 1.
    const ColorRec corner[4] = { Colour(0, 0, 0), Colour(100, 40, 0), Colour(200, 80, 0), Colour(101, 0, 3) };
    for (int i = 0; i < 4; i++) f.a.oa_points[i].gp_colour = corner[i];
    // Set before the build, so the check below shows that averaging replaces red, green and blue
    // of the centre point but not its hue.
    f.a.oa_points[5].gp_colour.cr_hue = 77;
    const i32 box[4] = { 0, 0, 99, 99 };
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    const ColorRec &c = f.V()[5].sv_colour;
    EXPECT_EQ((0 + 100 + 200 + 101) >> 2, c.cr_red);
    EXPECT_EQ((0 + 40 + 80 + 0) >> 2, c.cr_green);
    EXPECT_EQ(3 >> 2, c.cr_blue);
    EXPECT_EQ(77, c.cr_hue);   // HLS bytes stay the centre point's
    EXPECT_EQ(0, std::memcmp(&f.V()[4], &f.V()[0], sizeof(ShadeVertex)));
}

TEST(ShadeMesh, TheCircleOfACircularRampPassesOutsideTheCorners)
{
    Fill f(OBJ_FILL_CIRCULAR);
    const i32 box[4] = { 10, 20, 209, 119 };   // working box 0..219 by 15..124
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    ASSERT_GT(n, 8);
    i32 minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (i32 i = 1; i < n; i++) {
        minX = std::min(minX, f.V()[i].sv_x); maxX = std::max(maxX, f.V()[i].sv_x);
        minY = std::min(minY, f.V()[i].sv_y); maxY = std::max(maxY, f.V()[i].sv_y);
    }
    // An ellipse with the box's proportions through its corners has half-axes sqrt(2) times the
    // half sides: 110 gives 155 and 55 gives 77. In x the rim should run from 109 - 155 = -46 to
    // 264. The true middle of 0..219 is 109.5, so the checks allow 1.
    const i32 rx = (i32)(std::sqrt(2.0) * 110), ry = (i32)(std::sqrt(2.0) * 55);
    EXPECT_NEAR(109 - rx, minX, 1);
    EXPECT_NEAR(109 + rx, maxX, 1);
    EXPECT_NEAR(69 - ry, minY, 1);
    EXPECT_NEAR(69 + ry, maxY, 1);
    EXPECT_EQ(0 + 220 * 500 / 1000, f.V()[0].sv_x);
    // The corners of the box lie inside the circle.
    const double ex = (209 - 109.0) / rx, ey = (119 - 69.0) / ry;
    // For the corner (209, 119) the sum is about 0.42 + 0.42 = 0.84, so the fan covers the
    // object's box.
    EXPECT_LT(ex * ex + ey * ey, 1.0);
}

// A turned linear ramp keeps its bands parallel: every column is one
// straight band at the angle, and the columns keep their order.
TEST(ShadeMesh, ATurnedLinearRampKeepsParallelColumns)
{
    Fill f(OBJ_FILL_LINEAR);
    f.a.oa_rampCount = 4;
    // Angles are in tenths of a degree: 450 is 45 degrees.
    f.a.oa_gradientAngle = 450;
    const i32 box[4] = { 0, 0, 1000, 1000 };
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    ASSERT_EQ(8, n);
    double dir[2] = { 0, 0 };
    for (i32 i = 0; i < 4; i++) {
        const ShadeVertex &p = f.V()[2 * i], &q = f.V()[2 * i + 1];
        const double dx = q.sv_x - p.sv_x, dy = q.sv_y - p.sv_y, len = std::hypot(dx, dy);
        // The first column sets the direction including its sign, so a later column with its two
        // vertices swapped fails just like one at another angle.
        if (i == 0) { dir[0] = dx / len; dir[1] = dy / len; }
        EXPECT_NEAR(dir[0], dx / len, 0.01);
        EXPECT_NEAR(dir[1], dy / len, 0.01);
        EXPECT_NEAR(std::fabs(dir[0]), std::sqrt(0.5), 0.02);   // 45 degrees on a square box
    }
}

// Crossings of row y as the rows define them (integer x and channels),
// then a floating-point line across each span.
void ReferenceRow(const Fill &f, i32 y, i32 width, std::vector<double> &ref, std::vector<bool> &has)
{
    struct X { i32 x; double c[4]; };
    std::vector<X> xs;
    const ShadeVertex *v = f.V();
    // Adds the point where row y crosses the edge between vertices ia and ib, or nothing if the
    // row misses it. Both ends count as hits, so a row through a vertex gets one crossing from
    // each sloping edge that meets there, all with the same x.
    auto take = [&](int ia, int ib) {
        const ShadeVertex *A = &v[ia], *B = &v[ib];
        // A horizontal edge has no single crossing and would make dy zero below. Its end points
        // come in through the other edges that meet there.
        if (A->sv_y == B->sv_y) return;
        // P gets the larger y, which keeps dy positive and k between 0 and dy.
        const ShadeVertex *P = A->sv_y > B->sv_y ? A : B, *Q = P == A ? B : A;
        if (y < Q->sv_y || y > P->sv_y) return;
        const i64 dy = P->sv_y - Q->sv_y, k = y - Q->sv_y;
        X c;
        // Integer division cuts towards zero. From x = 10 to x = 3 over dy = 2, the row with k = 1
        // gives 10 + (-7 / 2) = 7, where rounding down would give 6.
        c.x = (i32)(Q->sv_x + (i64)(P->sv_x - Q->sv_x) * k / dy);
        const u8 *pc = (const u8 *)&P->sv_colour, *qc = (const u8 *)&Q->sv_colour;
        // Channel ch lies in byte 2 - ch, so ref holds red, green, blue while the record starts
        // with blue. Each value is cut to an integer before the blend.
        for (int ch = 0; ch < 3; ch++) c.c[ch] = (i32)(qc[2 - ch] + (i64)(pc[2 - ch] - qc[2 - ch]) * k / dy);
        c.c[3] = 255;
        xs.push_back(c);
    };
    // The four rim edges and the four spokes to the centre. Vertex 4 repeats vertex 0, so edge 3-4
    // closes the rim without wrapping the index.
    for (int i = 0; i < 4; i++) { take(i, i + 1); take(i, 5); }
    std::stable_sort(xs.begin(), xs.end(), [](const X &p, const X &q) { return p.x < q.x; });
    ref.assign((size_t)width * 3, 0);
    has.assign((size_t)width, false);
    for (size_t i = 0; i + 1 < xs.size(); i++)
        for (i32 x = std::max(xs[i].x, 0); x <= std::min(xs[i + 1].x, width - 1); x++) {
            // Two crossings at the same x would divide by zero, so the later one gives the colour.
            // Spans include both ends: a shared pixel is written with t = 1 and again with t = 0
            // of the next span, from the same crossing.
            const double t = xs[i + 1].x == xs[i].x ? 1.0 : double(x - xs[i].x) / (xs[i + 1].x - xs[i].x);
            for (int ch = 0; ch < 3; ch++) ref[(size_t)x * 3 + ch] = xs[i].c[ch] + (xs[i + 1].c[ch] - xs[i].c[ch]) * t;
            has[(size_t)x] = true;
        }
}

TEST(ShadeRows, GouraudSpansAreWithinOneOfAFloatingPointInterpolation)
{
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> byte(0, 255), side(3, 180), centre(0, 1000);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        Fill f(round % 2 ? OBJ_FILL_5PT : OBJ_FILL_4PT);
        for (int i = 0; i < 6; i++) f.a.oa_points[i].gp_colour = Colour((u8)byte(rng), (u8)byte(rng), (u8)byte(rng));
        f.a.oa_gradientCentreX = centre(rng);
        f.a.oa_gradientCentreY = centre(rng);
        const i32 w = side(rng), h = side(rng);
        const i32 box[4] = { 8, 8, 8 + w, 8 + h };
        i32 n = 0;
        ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
        // The box ends at 8 + w and its margin is at most 181 / 20 = 9, so the row reaches past
        // the mesh on the right. On the left the mesh can begin at -1, which also exercises the
        // cut at pixel 0.
        const i32 width = w + 24;
        std::vector<double> ref;
        std::vector<bool> has;
        for (i32 y = 0; y < h + 24; y += 3) {
            std::vector<u8> row = f.Row(y, width);
            ReferenceRow(f, y, width, ref, has);
            for (i32 x = 0; x < width; x++) {
                if (!has[(size_t)x]) continue;
                const u8 *p = &row[(size_t)x * 4];
                ASSERT_NEAR(ref[(size_t)x * 3 + 0], p[2], 1.0) << x << "," << y;
                ASSERT_NEAR(ref[(size_t)x * 3 + 1], p[1], 1.0) << x << "," << y;
                ASSERT_NEAR(ref[(size_t)x * 3 + 2], p[0], 1.0) << x << "," << y;
                ASSERT_EQ(255, p[3]);
            }
        }
    }
}

TEST(ShadeRows, TheTopVertexRowAndTheClip)
{
    // A fan whose top corner row meets the rim at one x only: the row
    // through a box's top edge is the rim itself, so take a turned mesh
    // by hand: vertex 0 alone on row 0.
    Fill f(OBJ_FILL_4PT);
    const i32 box[4] = { 0, 0, 40, 40 };
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    ShadeVertex *v = f.a.oa_mesh->gm_vertices;
    const PolyPoint diamond[5] = { { 20, 0 }, { 40, 20 }, { 20, 40 }, { 0, 20 }, { 20, 0 } };
    for (int i = 0; i < 5; i++) { v[i].sv_x = diamond[i].x; v[i].sv_y = diamond[i].y; }
    v[5].sv_x = 20; v[5].sv_y = 20;
    // Row 0 touches the mesh only at (20, 0), where two rim edges and a spoke meet. Their
    // crossings all have x = 20, and a span of zero length must still draw its one pixel.
    std::vector<u8> top = f.Row(0, 41);
    for (i32 x = 0; x < 41; x++)
        EXPECT_EQ(x == 20 ? 255 : 0xEE, top[(size_t)x * 4 + 3]) << x;
    // Nothing outside the clip is written.
    std::vector<u8> mid = f.Row(20, 41, { 10, 20, 25, 20 });
    for (i32 x = 0; x < 41; x++)
        EXPECT_EQ(x >= 10 && x <= 25 ? 255 : 0xEE, mid[(size_t)x * 4 + 3]) << x;
}

TEST(ShadeRows, FlatSpansLinearBlendsAndOpacity)
{
    Fill f(OBJ_FILL_LINEAR);
    f.a.oa_rampTable[0] = Colour(0, 0, 0);
    f.a.oa_rampTable[1] = Colour(200, 100, 50);
    const i32 box[4] = { 4, 4, 96, 96 };   // columns at 0 and 100
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    std::vector<u8> row = f.Row(50, 101);
    for (i32 x = 0; x <= 100; x++) {
        EXPECT_NEAR(200.0 * x / 100, row[(size_t)x * 4 + 2], 1.0) << x;
        EXPECT_NEAR(50.0 * x / 100, row[(size_t)x * 4 + 0], 1.0) << x;
    }
    // Equal ends: one colour; translucent flag clear: alpha is the opacity.
    f.a.oa_rampTable[1] = f.a.oa_rampTable[0] = Colour(9, 8, 7, 30);
    f.a.oa_fillOpacity = 140;
    // The vertices carry their own colours, so a change in the ramp table needs a new build. The
    // translucent flag is read when a row is filled: it is set below and takes effect on this same
    // mesh.
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    row = f.Row(50, 101);
    for (i32 x = 0; x <= 100; x++) {
        EXPECT_EQ(9, row[(size_t)x * 4 + 2]);
        EXPECT_EQ(140, row[(size_t)x * 4 + 3]);
    }
    // Translucent: the colours' alpha times the opacity / 256.
    f.a.oa_fillTranslucent = 1;
    row = f.Row(50, 101);
    // 30 * 140 = 4200, and 4200 / 256 is cut to 16.
    EXPECT_EQ(30 * 140 / 256, row[50 * 4 + 3]);
}

TEST(ShadeRows, CircularRampsRunFromTheRimToTheCentre)
{
    for (i32 colours : { 2, 3 }) {
        SCOPED_TRACE(colours);
        Fill f(OBJ_FILL_CIRCULAR);
        f.a.oa_rampFirst = 4;
        f.a.oa_rampCount = colours;
        f.a.oa_rampTable[4] = Colour(0, 0, 0);
        f.a.oa_rampTable[5] = Colour(200, 0, 0);
        f.a.oa_rampTable[6] = Colour(0, 0, 200);
        const i32 box[4] = { 10, 10, 210, 210 };
        i32 n = 0;
        ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
        const i32 cx = f.V()[0].sv_x, cy = f.V()[0].sv_y;
        i32 rim = cx;
        for (i32 i = 1; i < n; i++) rim = std::max(rim, f.V()[i].sv_x);
        std::vector<u8> row = f.Row(cy, rim + 2);
        const u8 *centre = &row[(size_t)cx * 4];
        const u8 *half = &row[(size_t)(cx + (rim - cx) / 2) * 4];
        const u8 *edge = &row[(size_t)(rim - 1) * 4];
        // Entry 5 with two colours, entry 6 with three: the last colour lies at the centre and the
        // first at the rim.
        const ColorRec &last = f.a.oa_rampTable[4 + colours - 1];
        EXPECT_NEAR(last.cr_red, centre[2], 2);
        EXPECT_NEAR(last.cr_blue, centre[0], 2);
        EXPECT_NEAR(0, edge[2], 4);
        EXPECT_NEAR(0, edge[0], 4);
        if (colours == 3) {
            EXPECT_NEAR(200, half[2], 4);   // the second colour half-way
            EXPECT_NEAR(0, half[0], 4);
        } else {
            EXPECT_NEAR(100, half[2], 4);   // a plain blend
        }
    }
}

TEST(ShadeRows, CmykRowsStayInksOrAreConvertedForTheScreen)
{
    Fill f(OBJ_FILL_LINEAR);
    f.a.oa_rampTable[0] = f.a.oa_rampTable[1] = Colour(30, 60, 90);
    const i32 box[4] = { 4, 4, 96, 96 };
    i32 n = 0;
    ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
    const PolyRect clip = { 0, 10, 100, 10 };
    std::vector<u8> inks(101 * 5), screen(101 * 4);
    ASSERT_EQ(1, ShadeFillRow(10, &f.a, inks.data(), &clip, 5, 0));
    // Both calls ask for five-byte colours, but the last argument 1 turns the result into
    // four-byte pixels, so this buffer has a stride of 4.
    ASSERT_EQ(1, ShadeFillRow(10, &f.a, screen.data(), &clip, 5, 1));
    const ColorRec &c = f.a.oa_rampTable[0];
    // The inks lie in memory as yellow, magenta, cyan, black, alpha: here 165, 195, 225, 7, 255.
    const u8 expectInk[5] = { c.cr_yellow, c.cr_magenta, c.cr_cyan, c.cr_black, 255 };
    EXPECT_EQ(0, std::memcmp(&inks[50 * 5], expectInk, 5));
    u8 converted[5];
    std::memcpy(converted, expectInk, 5);
    CmykConvertRow(nullptr, converted, 1, 5, CMYK_TO_RGB);
    EXPECT_EQ(0, std::memcmp(&screen[50 * 4], converted, 4));
}

// Stored ranges reach past the table (older files, "RANGE=" up to 255):
// only entries inside it are read, a last index above 19 counts as 19.
TEST(ShadeRamp, RangesPastTheTableReadOnlyItsEntries)
{
    // The last index is start + count - 1, and both ends are held within 0..19. For { 1, 31 } the
    // last index 31 becomes 19, which leaves 19 entries; for { -3, 5 } it is 1, which leaves
    // entries 0 and 1. A start of 25 becomes 19, and a count of 0 or less still gives one entry.
    struct Case { i32 start, count, first, used; } cases[] = {
        { 1, 31, 1, 19 }, { 0, 255, 0, 20 }, { 25, 5, 19, 1 }, { 19, 3, 19, 1 },
        { -3, 5, 0, 2 }, { 5, 0, 5, 1 }, { 5, -40, 5, 1 }, { 3, 4, 3, 4 },
    };
    for (const Case &c : cases) {
        for (i32 kind : { OBJ_FILL_LINEAR, OBJ_FILL_CIRCULAR }) {
            SCOPED_TRACE(testing::Message() << c.start << "+" << c.count << " kind " << kind);
            Fill f(kind);
            f.a.oa_rampFirst = c.start;
            f.a.oa_rampCount = c.count;
            i32 first = -1, used = -1;
            ShadeRampRange(&f.a, &first, &used);
            EXPECT_EQ(c.first, first);
            EXPECT_EQ(c.used, used);
            const i32 box[4] = { 0, 0, 300, 300 };
            i32 n = 0;
            ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
            // The build uses the limited range but must not write it back into the attributes.
            EXPECT_EQ(f.a.oa_rampFirst, c.start);   // stored values stay
            EXPECT_EQ(f.a.oa_rampCount, c.count);
            for (i32 i = 0; i < n; i++) {
                if (kind == OBJ_FILL_CIRCULAR && i > 0) break;
                bool inRange = false;
                for (i32 e = first; e < first + used; e++) inRange |= SameColour(f.V()[i].sv_colour, f.a.oa_rampTable[e]);
                EXPECT_TRUE(inRange) << "vertex " << i;
            }
            for (i32 y = -20; y < 330; y += 7) f.Row(y, 320);
        }
    }
}

// Boxes near the 32-bit limits (deep zoom, far objects): products that
// grow with the coordinates are 64-bit, so nothing overflows (UBSan).
TEST(ShadeMesh, BoxesNearThe32BitLimitsBuildAndShadeWithoutOverflow)
{
    // This is 2147483632, 15 below the largest i32. The width of -big..big is about twice what an
    // i32 can hold, and a margin added to big passes the limit.
    const i32 big = 0x7FFFFFF0;
    const i32 boxes[][4] = { { -big, -big, big, big }, { -big, -big + 4000, big, big },
                             { big - 100, -big, big, -big + 50 }, { 0, 0, big, 3 } };
    for (i32 kind : { OBJ_FILL_4PT, OBJ_FILL_5PT, OBJ_FILL_LINEAR, OBJ_FILL_CIRCULAR })
    for (i32 angle : { 450, 1234 })
        for (const auto &b : boxes) {
            SCOPED_TRACE(testing::Message() << kind << " at " << angle);
            Fill f(kind);
            f.a.oa_rampCount = 5;
            f.a.oa_gradientAngle = angle;
            f.a.oa_gradientCentreX = 1000;
            i32 n = 0;
            ASSERT_EQ(1, ShadeBuildMesh(b, &f.a, &n, 0));
            for (i32 y : { -big, -big / 2, -1, 0, 1, big / 2, big - 9, big })
                f.Row(y, 64, { 0, y, 63, y });
        }
}

TEST(ShadeMesh, AFailedAllocationIsReportedAndLeavesNoMesh)
{
    MessageBoxSeamFn saved = MessageBoxSeam;
    // Static, so that the lambda can count without a capture. The value outlasts the test, so it
    // is cleared before use in case the test is repeated.
    static int boxes;
    boxes = 0;
    MessageBoxSeam = [](PvHandle, const char *, const char *, u32) -> int { boxes++; return PV_IDOK; };
    Fill f(OBJ_FILL_4PT);
    const i32 box[4] = { 0, 0, 50, 50 };
    i32 n = 0;
    ShadeSetAllocFailure(1);
    // EXPECT lets the test go on after a failed check, so the allocation switch and the message
    // box hook below are still set back for later tests.
    EXPECT_EQ(0, ShadeBuildMesh(box, &f.a, &n, 0));
    EXPECT_EQ(nullptr, f.a.oa_mesh);
    EXPECT_EQ(1, boxes);
    ShadeSetAllocFailure(0);
    MessageBoxSeam = saved;
}

// A gradient-filled square drawn by the object render: the mesh placed
// through the view's mapping, rows from the mesh under the coverage.
TEST(ShadeRender, ALinearRampFillsAnObjectFromLeftToRight)
{
    const i32 Side = 64;
    ObjDisplayServicesReset();
    VirtualImage vi = {};
    vi.vi_bytesPerPixel = 4;
    ObjWorld *w = DrawWorldOpen(&vi, Side, Side, VIWIN_DRAW);
    ObjRecord *o = ObjNew();
    o->or_kind = OBJ_CLOSED_PATH;
    ObjView v;
    ObjViewOf(&vi, &v);
    PolyPoint corners[5] = { { 8, 8 }, { 56, 8 }, { 56, 56 }, { 8, 56 }, { 8, 8 } };
    for (PolyPoint &p : corners) ImageToObj(&p.x, &p.y, &v);
    const ObjRect base = { corners[0].x, corners[0].y, corners[2].x, corners[2].y };
    std::memcpy(o->or_baseBox, &base, sizeof base);
    XformInit(o->or_transform, &base);
    // The entry with count 0 ends the list. The contour has five points because the first is
    // repeated at the end.
    ContourEntry list[2] = { { 5, corners }, { 0, nullptr } };
    ObjAttributes *a = o->or_attr;
    a->oa_nibShape = OBJ_NIB_NONE;
    a->oa_fillKind = OBJ_FILL_LINEAR;
    a->oa_fillOpacity = 255;
    a->oa_rampTable = (ColorRec *)MemAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
    std::memset(a->oa_rampTable, 0, sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
    a->oa_rampTable[0] = Colour(0, 0, 0);
    a->oa_rampTable[1] = Colour(250, 250, 250);
    a->oa_rampFirst = 0;
    a->oa_rampCount = 2;
    const PolyRect all = { 0, 0, Side - 1, Side - 1 };
    // The rows must exist before the render draws into them, and the pixels have to be read before
    // the rows are freed below.
    ASSERT_EQ(1, ObjDisplayRowsAlloc(&all));
    PolyRect clip = all;
    EXPECT_EQ(1, ObjRenderShadowed(list, a, 0, &clip, 0, 0, &vi, o, 0, o->or_transform));
    ASSERT_NE(nullptr, a->oa_mesh);
    int prev = -1;
    for (i32 x = 10; x < 54; x++) {
        const u8 *p = ObjDisplayPixel(x, 32);
        EXPECT_EQ(255, p[3]);
        EXPECT_GE((int)p[2], prev) << x;
        prev = p[2];
        EXPECT_EQ(p[0], p[2]);
    }
    // A ramp over exactly 8..56 would give 250 * 2 / 48 = 10 here and 250 * 45 / 48 = 234 at x =
    // 53. The mesh is wider than the object by its margin, which moves both towards the middle.
    EXPECT_LT(ObjDisplayPixel(10, 32)[2], 40);
    EXPECT_GT(ObjDisplayPixel(53, 32)[2], 210);
    ObjDisplayRowsFree();
    ObjFree(o);
    ObjWorldFree(w);
}

// Random gradients of every kind, angle, colour count, opacity, clip and
// row order: each row made as usual (channels stepped side by side, equal
// rows copied from the kept one) must match, byte for byte and in the
// bytes it leaves alone, the row made the plain way.
TEST(ShadeRows, RowsMatchThePlainWayOnRandomGradients)
{
    std::mt19937 rng(20261219);
    const i32 kinds[] = { OBJ_FILL_LINEAR, OBJ_FILL_LINEAR, OBJ_FILL_4PT, OBJ_FILL_5PT, OBJ_FILL_CIRCULAR };
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        Fill f(kinds[rng() % 5]);
        // At most 7 colours from entry 3 at the latest, so the last index is 9 or less and inside
        // the table.
        f.a.oa_rampCount = 2 + (i32)(rng() % 6);
        f.a.oa_rampFirst = (i32)(rng() % 4);
        // Upright ramps half the time: their rows repeat.
        f.a.oa_gradientAngle = rng() % 2 ? 0 : (i32)(rng() % 3600);
        f.a.oa_fillOpacity = rng() % 3 ? 255 : (i32)(rng() % 256);
        f.a.oa_fillTranslucent = (u8)(rng() % 2);
        for (int i = 0; i < 6; i++)
            f.a.oa_points[i].gp_colour = Colour((u8)rng(), (u8)rng(), (u8)rng(), (u8)(rng() % 2 ? 255 : rng()));
        const i32 x0 = (i32)(rng() % 40), y0 = (i32)(rng() % 40);
        const i32 box[4] = { x0, y0, x0 + 8 + (i32)(rng() % 120), y0 + 8 + (i32)(rng() % 120) };
        i32 n = 0;
        ASSERT_EQ(1, ShadeBuildMesh(box, &f.a, &n, 0));
        const i32 width = 200;
        PolyRect clip = { (i32)(rng() % 50), 0, 100 + (i32)(rng() % 100), 0 };
        // Rows in order or shuffled, on runs of one clip with another now
        // and then.
        std::vector<i32> ys;
        for (i32 y = -4; y < 180; y++) ys.push_back(y);
        if (rng() % 2) std::shuffle(ys.begin(), ys.end(), rng);
        // Now and then a row is drawn again at another opacity (a shadow,
        // then the fill): it differs in alpha only.
        std::vector<PolyRect> clips;
        std::vector<i32> opacities;
        const i32 opacity = f.a.oa_fillOpacity;
        for (i32 y : ys) {
            if (rng() % 16 == 0) clip.left = (i32)(rng() % 50);
            clip.top = clip.bottom = y;
            clips.push_back(clip);
            opacities.push_back(opacity);
            // The same row and clip follow at once with another opacity, so a kept row may serve
            // again only if its alpha is made anew.
            if (rng() % 8 == 0) {
                clips.push_back(clip);
                opacities.push_back((i32)(rng() % 256));
            }
        }
        std::vector<std::vector<u8>> plain;
        // All plain rows are made first, then the usual ones in the same order. What is kept from
        // one row to the next depends on the calls before it, so switching modes row by row would
        // disturb the copying under test.
        ShadeSetPlainRows(1);
        for (size_t i = 0; i < clips.size(); i++) {
            f.a.oa_fillOpacity = opacities[i];
            plain.push_back(f.Row(clips[i].top, width, clips[i]));
        }
        ShadeSetPlainRows(0);
        for (size_t i = 0; i < clips.size(); i++) {
            f.a.oa_fillOpacity = opacities[i];
            ASSERT_EQ(plain[i], f.Row(clips[i].top, width, clips[i])) << "row " << clips[i].top;
            // Every seventh row is asked for again with nothing changed, the simplest case for a
            // copy of the kept row.
            if (i % 7 == 0) {
                ASSERT_EQ(plain[i], f.Row(clips[i].top, width, clips[i])) << "row " << clips[i].top << " again";
            }
        }
    }
    ShadeSetPlainRows(0);
}

} // namespace
