// The glyph outline converter on hand-made native outlines (lines, splines,
// cuts, truncations, allocation failures), the space entry, and the scale
// from glyph units to object units.
#include <gtest/gtest.h>
#include <vector>
#include "objects/model/objtextglyph.h"
#include "shell/mem.h"

namespace {

// Builds native outline bytes. Points are in whole pixels (16.16 on the wire).
struct Outline {
    std::vector<u8> bytes;
    size_t polygonAt = 0;
    void U32(u32 v) { for (int i = 0; i < 4; ++i) bytes.push_back((u8)(v >> (8 * i))); }
    void U16(u32 v) { bytes.push_back((u8)v); bytes.push_back((u8)(v >> 8)); }
    // The cast goes through i32 because converting a negative double straight to an unsigned type
    // is undefined. One pixel is 65536 on the wire, so 0.5 becomes 32768.
    void Pt(double x, double y) { U32((u32)(i32)(x * 65536)); U32((u32)(i32)(y * 65536)); }
    // Closes the polygon before it, then writes a 16-byte header whose size field stays 0 until
    // End fills it in. polygonAt remembers where that field lies.
    void Polygon(double x, double y, u32 type = GLYPH_POLYGON_TYPE)
    {
        End();
        polygonAt = bytes.size();
        U32(0); U32(type); Pt(x, y);
    }
    void Curve(u32 type, std::vector<std::pair<double, double>> pts)
    {
        U16(type); U16((u32)pts.size());
        for (auto &p : pts) Pt(p.first, p.second);
    }
    // Writes the open polygon's byte size.
    void End()
    {
        if (bytes.size() <= polygonAt) return;
        const u32 cb = (u32)(bytes.size() - polygonAt);
        for (int i = 0; i < 4; ++i) bytes[polygonAt + i] = (u8)(cb >> (8 * i));
    }
    // Closes the last polygon first. End recomputes the same size when nothing was added, so one
    // outline can be converted again and again, as the allocation test does.
    int Convert(int entry = 'x', int ch = 'x')
    {
        End();
        return ObjTextGlyphToBeziers(bytes.data(), (u32)bytes.size(), entry, ch);
    }
};

class Glyph : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjTextFreeGlyphCache();
        // The box starts inside out, so the first point to reach it sets both its least and its
        // greatest sides, and nothing survives from an earlier test.
        TextWorkStyle.tsb_glyphBox[0] = TextWorkStyle.tsb_glyphBox[1] = GLYPH_BOX_EMPTY_LEAST;
        TextWorkStyle.tsb_glyphBox[2] = TextWorkStyle.tsb_glyphBox[3] = GLYPH_BOX_EMPTY_GREATEST;
        GlyphFirstChar = 0;
        GlyphCharCount = 256;
    }
    // The allocation failure is disarmed as well, since a test that stops early at an ASSERT would
    // otherwise leave it armed for the next one.
    void TearDown() override { ObjSetAllocFailure(0); ObjTextFreeGlyphCache(); }
};

struct NodeWant { i32 x, y, inX, inY, outX, outY; u32 flags; };

void ExpectNodes(const ObjPath &p, const std::vector<NodeWant> &want)
{
    // A wrong count returns here, before the loop could index past op_nodes. The return leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ((int)want.size(), p.op_count);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const ObjNode &n = p.op_nodes[i];
        const NodeWant &w = want[i];
        EXPECT_EQ(w.x, n.on_x); EXPECT_EQ(w.y, n.on_y);
        EXPECT_EQ(w.inX, n.on_inX); EXPECT_EQ(w.inY, n.on_inY);
        EXPECT_EQ(w.outX, n.on_outX); EXPECT_EQ(w.outY, n.on_outY);
        EXPECT_EQ(w.flags, n.on_flags);
    }
}

TEST_F(Glyph, LineContourEndsAtItsStartAndEveryNodeIsStraight)
{
    Outline o;
    o.Polygon(0, 0);
    o.Curve(GLYPH_PRIM_LINE, { { 10, 0 }, { 10, 20 }, { 0, 20 } });
    ASSERT_EQ(1, o.Convert());
    const GlyphCacheEntry &e = GlyphCache['x'];
    ASSERT_EQ(1, e.ge_contourCount);
    EXPECT_EQ('x', e.ge_char);
    // One pixel is 64 glyph units: 10 px gives 640 and 20 px gives 1280. A straight side has its
    // handle on the node itself, and flag 48 is 16 (straight coming in) plus 32 (straight going
    // out), which the spline test shows apart.
    ExpectNodes(e.ge_contours[0], { { 640, 0, 640, 0, 640, 0, 48 },
                                    { 640, 1280, 640, 1280, 640, 1280, 48 },
                                    { 0, 1280, 0, 1280, 0, 1280, 48 },
                                    { 0, 0, 0, 0, 0, 0, 48 } });
    // The start point is not a line point: the box holds only the three.
    EXPECT_EQ(640, e.ge_width);
    EXPECT_EQ(0, e.ge_box[0]); EXPECT_EQ(0, e.ge_box[1]);
    EXPECT_EQ(640, e.ge_box[2]); EXPECT_EQ(1280, e.ge_box[3]);
    EXPECT_EQ(1280, TextWorkStyle.tsb_glyphBox[3]);
}

TEST_F(Glyph, ThreePointSplineGivesTwoCubicsThroughTheMidpoint)
{
    // P (0,0); B0 (0,30), B1 (30,30), B2 (30,0): ends at mid(B0,B1) = (15,30), then B2.
    Outline o;
    o.Polygon(0, 0);
    o.Curve(GLYPH_PRIM_QSPLINE, { { 0, 30 }, { 30, 30 }, { 30, 0 } });
    o.Curve(GLYPH_PRIM_LINE, { { 0, 0 } });
    ASSERT_EQ(1, o.Convert());
    const GlyphCacheEntry &e = GlyphCache['x'];
    ASSERT_EQ(1, e.ge_contourCount);
    // Glyph units: 30 px = 1920, 15 px = 960. C1 = (P + 2Q) / 3, C2 = (E + 2Q) / 3.
    ExpectNodes(e.ge_contours[0], { { 0, 0, 0, 0, 0, 1280, 16 },
                                    { 960, 1920, 320, 1920, 1600, 1920, 0 },
                                    { 1920, 0, 1920, 1280, 1920, 0, 32 },
                                    { 0, 0, 0, 0, 0, 0, 48 } });
    // Controls do not extend the box; the pieces' start points and line points do.
    EXPECT_EQ(0, e.ge_box[0]); EXPECT_EQ(0, e.ge_box[1]);
    // The greatest x is 960, the start of the second piece. The spline's last point at 1920 starts
    // no further piece, and the line record adds only its own point (0, 0).
    EXPECT_EQ(960, e.ge_box[2]); EXPECT_EQ(1920, e.ge_box[3]);
}

TEST_F(Glyph, OddValuesTruncateTowardZero)
{
    Outline o;
    // A 64th of a pixel is one glyph unit, so start, control and end are -1, -2 and -3. Rounding
    // down would give -2 and -3 for the handles below, not -1 and -2.
    o.Polygon(-1.0 / 64, 0);
    o.Curve(GLYPH_PRIM_QSPLINE, { { -2.0 / 64, 0 }, { -3.0 / 64, 0 } });
    ASSERT_EQ(1, o.Convert());
    const ObjNode &n0 = GlyphCache['x'].ge_contours[0].op_nodes[0];
    const ObjNode &n1 = GlyphCache['x'].ge_contours[0].op_nodes[1];
    EXPECT_EQ(-1, n0.on_x);
    EXPECT_EQ(-5 / 3, n0.on_outX);      // (-1 - 4) / 3 truncates to -1
    EXPECT_EQ(-7 / 3, n1.on_inX);       // (-3 - 4) / 3 truncates to -2
}

TEST_F(Glyph, ContoursCutAtMaximaAndSkipWhatTheyCannotRead)
{
    struct Case { const char *what; int points; u32 polyType; u32 curveType; int contours; int nodes; };
    const Case cases[] = {
        { "long line is cut to 1023 nodes", 2000, GLYPH_POLYGON_TYPE, GLYPH_PRIM_LINE, 1, 1023 },
        { "cubic record skipped, nothing left", 3, GLYPH_POLYGON_TYPE, GLYPH_PRIM_CSPLINE, 0, 0 },
        { "polygon of another type skipped", 3, 7, GLYPH_PRIM_LINE, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outline o;
        o.Polygon(0, 0, c.polyType);
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < c.points; ++i) pts.push_back({ (double)(i + 1), (double)(i % 7) });
        o.Curve(c.curveType, pts);
        // Skipped records and polygons are not failures: the result is still 1, with an empty
        // entry when nothing usable is left.
        ASSERT_EQ(1, o.Convert());
        const GlyphCacheEntry &e = GlyphCache['x'];
        ASSERT_EQ(c.contours, e.ge_contourCount);
        if (c.contours) { EXPECT_EQ(c.nodes, e.ge_contours[0].op_count); }
        ObjTextFreeGlyphCache();
    }
}

TEST_F(Glyph, MoreThan255ContoursFailAndLeaveTheEntry)
{
    Outline o;
    for (int i = 0; i < 256; ++i) {
        o.Polygon(i, 0);
        o.Curve(GLYPH_PRIM_LINE, { { i + 1.0, 1 } });
    }
    // Too many contours refuse the whole glyph, unlike too many nodes, which are cut. The entry
    // was empty before and must still be empty; 255 contours then pass.
    EXPECT_EQ(0, o.Convert());
    EXPECT_EQ(0, GlyphCache['x'].ge_contourCount);
    Outline ok;
    for (int i = 0; i < 255; ++i) {
        ok.Polygon(i, 0);
        ok.Curve(GLYPH_PRIM_LINE, { { i + 1.0, 1 } });
    }
    EXPECT_EQ(1, ok.Convert());
    EXPECT_EQ(255, GlyphCache['x'].ge_contourCount);
}

// Every prefix of a two-polygon outline, and stated sizes that lie, are
// read within the bytes there are (ASan watches) and make whole contours.
TEST_F(Glyph, TruncatedAndLyingOutlinesStayInsideTheirBytes)
{
    Outline o;
    o.Polygon(0, 0);
    o.Curve(GLYPH_PRIM_QSPLINE, { { 0, 30 }, { 30, 30 }, { 30, 0 } });
    o.Polygon(5, 5);
    o.Curve(GLYPH_PRIM_LINE, { { 9, 5 }, { 9, 9 } });
    o.End();
    for (size_t len = 0; len <= o.bytes.size(); ++len) {
        SCOPED_TRACE(len);
        // The copy has exactly len bytes on the heap, so a read past the cut leaves the allocation
        // and ASan sees it. Passing o.bytes with a shorter length would hide such a read.
        std::vector<u8> cut(o.bytes.begin(), o.bytes.begin() + len);
        // For cuts from 4 to 43 bytes the first polygon's size field claims 44 bytes that are not
        // there. A cut anywhere, even at 0, must still return 1.
        ASSERT_EQ(1, ObjTextGlyphToBeziers(cut.data(), (u32)cut.size(), 'x', 'x'));
        const GlyphCacheEntry &e = GlyphCache['x'];
        EXPECT_LE(e.ge_contourCount, 2);
        for (int i = 0; i < e.ge_contourCount; ++i) EXPECT_GE(e.ge_contours[i].op_count, 1);
        if (len == o.bytes.size()) { EXPECT_EQ(2, e.ge_contourCount); }
    }
    struct Lie { const char *what; size_t at; u32 value; };
    // Offset 0 is the first polygon's size field and offset 16 its first record, just after the
    // header. There 0xFFFF0002 reads as type 2 with a count of 65535.
    const Lie lies[] = {
        { "polygon size past the buffer", 0, 0xFFFFFFF0u },
        { "polygon size below its header", 0, 3 },
        { "curve point count past the polygon", 16, 0xFFFF0002u },
    };
    for (const Lie &l : lies) {
        SCOPED_TRACE(l.what);
        std::vector<u8> bad = o.bytes;
        for (int i = 0; i < 4; ++i) bad[l.at + i] = (u8)(l.value >> (8 * i));
        EXPECT_EQ(1, ObjTextGlyphToBeziers(bad.data(), (u32)bad.size(), 'x', 'x'));
        EXPECT_LE(GlyphCache['x'].ge_contourCount, 2);
    }
    EXPECT_EQ(0, ObjTextGlyphToBeziers(o.bytes.data(), (u32)o.bytes.size(), GLYPH_CACHE_ENTRIES, 'x'));
}

TEST_F(Glyph, EachAllocationFailureFailsTheGlyphWithoutLeaking)
{
    Outline o;
    o.Polygon(0, 0);
    o.Curve(GLYPH_PRIM_LINE, { { 9, 0 }, { 9, 9 } });
    o.Polygon(1, 1);
    o.Curve(GLYPH_PRIM_LINE, { { 5, 1 }, { 5, 5 } });
    // list, work buffer, two contours, the entry's array
    for (int nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        ObjSetAllocFailure(nth);
        EXPECT_EQ(0, o.Convert());
        EXPECT_EQ(0, GlyphCache['x'].ge_contourCount);
    }
    ObjSetAllocFailure(0);
    EXPECT_EQ(1, o.Convert());
}

TEST_F(Glyph, SpaceSharesTheContoursOfAAndIsFreedOnce)
{
    Outline o;
    o.Polygon(0, 0);
    o.Curve(GLYPH_PRIM_LINE, { { 9, 0 }, { 9, 9 } });
    // The entry index is 'a' - 32 = 65 because the range set below starts at 32, which also puts
    // the space at index 0.
    ASSERT_EQ(1, o.Convert('a' - 32, 'a'));
    GlyphFirstChar = 32;
    GlyphCharCount = 224;
    ObjTextShareSpace();
    const GlyphCacheEntry &s = GlyphCache[0], &a = GlyphCache['a' - 32];
    EXPECT_EQ(' ', s.ge_char);
    EXPECT_EQ(a.ge_contours, s.ge_contours);
    EXPECT_EQ(a.ge_width, s.ge_width);
    EXPECT_EQ(1, s.ge_sharesA);
    // Both entries hold the same pointer here, so the free has to release it once yet clear both.
    ObjTextFreeGlyphCache();            // ASan reports a double free
    EXPECT_EQ(nullptr, GlyphCache[0].ge_contours);
    EXPECT_EQ(0, GlyphCache[0].ge_sharesA);
}

TEST(ObjTextScale, FullFontHeightIsThePointSizeAtTheResolution)
{
    struct Case { i32 box[4]; i32 size, width; u32 dpi; i32 upp; i32 x, y, wantX, wantY; };
    // The wanted y is y * size * dpi / 72 * upp / box height, and x takes the width percentage on
    // top. Third row: 12 * 300 / 72 = 50 px for the full 8000, so -4000 gives -25. In the last row
    // 999 * 999 * 4800 alone is 4790404800, past 32 bits.
    const Case cases[] = {
        { { 0, -2000, 500, 6000 }, 72, 100, 72, 10, 8000, 8000, 720, 720 },     // 72 px high
        { { 0, -2000, 500, 6000 }, 72, 50, 72, 10, 8000, 8000, 360, 720 },      // half width
        { { 0, 0, 10, 8000 }, 12, 100, 300, 1, 8000, -4000, 50, -25 },          // 12 pt at 300 dpi
        { { 0, 5, 10, 5 }, 24, 100, 72, 10, 8000, 8000, 0, 0 },                 // box of no height
        { { 0, 0, 10, 3 }, 999, 999, 4800, 1, 3, 3, 665334, 66600 },            // large sizes in floating point
    };
    const TextStyleBlock saved = TextWorkStyle;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        for (int i = 0; i < 4; ++i) TextWorkStyle.tsb_glyphBox[i] = c.box[i];
        TextWorkStyle.tsb_style.ts_pointSize = c.size;
        TextWorkStyle.tsb_style.ts_width = c.width;
        i32 x = c.x, y = c.y;
        ObjTextScaleBy(&x, &y, c.dpi, c.upp);
        EXPECT_EQ(c.wantX, x);
        EXPECT_EQ(c.wantY, y);
    }
    TextWorkStyle = saved;
    // Swapping the sides changes nothing because the longer one decides: 1024 pixels at 32 units
    // each span 32768 units.
    EXPECT_EQ(ObjTextUnitsPerPixel(2048, 100), ObjTextUnitsPerPixel(100, 2048));
    EXPECT_EQ(32, ObjTextUnitsPerPixel(1024, 768));
}

TEST(TextStyle, DefaultsAndWordOffsetsTheQueueUses)
{
    TextStyle s;
    TextStyleSetDefaults(&s);
    EXPECT_STREQ("(none)", s.ts_face);
    const u32 want[] = { 40, 24, 100, TEXT_ALIGN_LEFT, 0, 0, 0 };
    for (int w = 10; w < 17; ++w) EXPECT_EQ(want[w - 10], s.ts_words[w]) << w;
    TextStyleBlock b;
    // These pin the layout: code that addresses the block by word number breaks if a field is
    // added or resized. The origin starts at word 82 and the box fills words 84 to 87.
    EXPECT_EQ((void *)&b.tsb_words[17], (void *)b.tsb_glyphFace);
    EXPECT_EQ((void *)&b.tsb_words[82], (void *)b.tsb_origin);
    EXPECT_EQ((void *)&b.tsb_words[84], (void *)b.tsb_glyphBox);
    EXPECT_EQ((void *)&b.tsb_words[88], (void *)&b.tsb_fontRecordSet);
    EXPECT_EQ((void *)&b.tsb_words[89], (void *)&b.tsb_font);
}

} // namespace
