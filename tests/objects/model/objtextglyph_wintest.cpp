// The glyph cache from real TrueType fonts: every character's contours,
// filled here (nonzero winding, 16 x 16 samples per pixel), against the
// font's own grey bitmap of that character; and rebuilding the cache.
#include <gtest/gtest.h>
#include <windows.h>
#include <malloc.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "objects/model/objtextglyph.h"
#include "shell/frame.h"

namespace {

// Grey bitmaps of the format used here hold levels 0 to 64, so dividing by GRAY_FULL gives
// coverage from 0 to 1.
enum { SAMPLE_SHIFT = 4, SAMPLES = 1 << SAMPLE_SHIFT, GRAY_FULL = 64 };

struct Seg { double x0, y0, x1, y1; };      // pixels, y upward

// The entry's closed contours as line segments, cubics cut in 32 steps.
std::vector<Seg> Flatten(const GlyphCacheEntry &e)
{
    std::vector<Seg> segs;
    for (int c = 0; c < e.ge_contourCount; ++c) {
        const ObjPath &p = e.ge_contours[c];
        for (int i = 0; i < p.op_count; ++i) {
            // The index wraps, so the last node joins the first and the contour closes. Where both
            // are the same point with their handles on it, the pieces have no length and Fill
            // ignores them.
            const ObjNode &a = p.op_nodes[i], &b = p.op_nodes[(i + 1) % p.op_count];
            double px = a.on_x / 64.0, py = a.on_y / 64.0;
            for (int k = 1; k <= 32; ++k) {
                const double t = k / 32.0, s = 1 - t;
                // This is the cubic from a to b with a's outgoing and b's incoming handle. At k =
                // 32, s is 0 and the point is exactly b, so neighbouring pieces meet without gaps.
                const double x = s * s * s * a.on_x + 3 * s * s * t * a.on_outX + 3 * s * t * t * b.on_inX + t * t * t * b.on_x;
                const double y = s * s * s * a.on_y + 3 * s * s * t * a.on_outY + 3 * s * t * t * b.on_inY + t * t * t * b.on_y;
                segs.push_back({ px, py, x / 64.0, y / 64.0 });
                px = x / 64.0;
                py = y / 64.0;
            }
        }
    }
    return segs;
}

// Coverage 0..1 of pixels [x0, x0 + w) x rows from top yTop downward, h rows.
std::vector<double> Fill(const std::vector<Seg> &segs, int x0, int yTop, int w, int h)
{
    std::vector<double> cover((size_t)w * h, 0.0);
    std::vector<std::pair<double, int>> cross;
    for (int row = 0; row < h * SAMPLES; ++row) {
        const double y = yTop - (row + 0.5) / SAMPLES;
        cross.clear();
        for (const Seg &s : segs) {
            // An end exactly on the sample row counts as below it, so a row through the joint of
            // two rising pieces finds one crossing, not two. A level piece never crosses, which
            // also keeps the division below from dividing by zero.
            if ((s.y0 <= y) == (s.y1 <= y))
                continue;
            const double x = s.x0 + (y - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0);
            cross.push_back({ x, s.y1 > s.y0 ? 1 : -1 });
        }
        std::sort(cross.begin(), cross.end());
        size_t k = 0;
        int winding = 0;
        for (int col = 0; col < w * SAMPLES; ++col) {
            const double x = x0 + (col + 0.5) / SAMPLES;
            // Samples and crossings both run left to right, so k only moves forward. Crossings
            // left of the box are taken up at the first sample.
            while (k < cross.size() && cross[k].first < x)
                winding += cross[k++].second;
            // Nonzero winding keeps overlapping contours filled and leaves holes that run the
            // other way. Each of a pixel's 256 samples adds 1 / 256.
            if (winding)
                cover[(size_t)(row / SAMPLES) * w + col / SAMPLES] += 1.0 / (SAMPLES * SAMPLES);
        }
    }
    return cover;
}

struct Font {
    HFONT font;
    HDC dc;
    HGDIOBJ old;
};

// Returns how many characters were compared, so that the caller can tell a real pass from one
// where nothing was drawn. It uses EXPECT throughout because ASSERT needs a void function.
int CheckFont(const char *face)
{
    std::memset(&TextWorkStyle.tsb_font, 0, sizeof TextWorkStyle.tsb_font);
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, face);
    TextWorkStyle.tsb_font.tf_weight = 400;
    EXPECT_EQ(1, ObjTextBuildGlyphCache());
    EXPECT_EQ(1, GlyphCacheBuilt);
    EXPECT_EQ(1u, TextWorkStyle.tsb_fontRecordSet);
    EXPECT_STREQ(face, TextWorkStyle.tsb_glyphFace);

    LOGFONTA lf;
    // The reference font is made from the record as it stands after the build, so any change the
    // build makes to it carries over to this side.
    std::memcpy(&lf, &TextWorkStyle.tsb_font, sizeof lf);
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = GetDC(FrameWindow);
    HGDIOBJ old = SelectObject(dc, font);
    char actual[64] = {};
    GetTextFaceA(dc, sizeof actual, actual);
    // GDI substitutes another face without an error when the named one is not installed, and the
    // comparison would then be against the wrong font.
    EXPECT_STREQ(face, actual);
    MAT2 identity = {};
    identity.eM11.value = 1;
    identity.eM22.value = 1;
    int checked = 0;
    for (int c = GlyphFirstChar; c < GlyphFirstChar + GlyphCharCount && c < 256; ++c) {
        SCOPED_TRACE(c);
        GLYPHMETRICS gm;
        const DWORD native = GetGlyphOutlineA(dc, c, GGO_NATIVE, &gm, 0, nullptr, &identity);
        const GlyphCacheEntry &e = GlyphCache[c - GlyphFirstChar];
        // The space shows the contours of 'a', so it cannot match its own blank bitmap and only
        // the sharing is checked.
        if (c == ' ') {
            EXPECT_EQ(1, e.ge_sharesA);
            EXPECT_EQ(GlyphCache['a' - GlyphFirstChar].ge_width, e.ge_width);
            continue;
        }
        if (native == 0 || native == GDI_ERROR) {
            EXPECT_EQ(0, e.ge_contourCount);
            continue;
        }
        EXPECT_GT(e.ge_contourCount, 0);
        const DWORD size = GetGlyphOutlineA(dc, c, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR)
            continue;
        std::vector<u8> bits(size + 1);
        GetGlyphOutlineA(dc, c, GGO_GRAY8_BITMAP, &gm, size, bits.data(), &identity);
        // Rows of the bitmap are padded to 4 bytes: a box 5 pixels wide has a pitch of 8.
        const int bw = (int)gm.gmBlackBoxX, bh = (int)gm.gmBlackBoxY, pitch = (bw + 3) & ~3;
        // Compare over the bitmap's box with a margin of two pixels.
        const int m = 2, w = bw + 2 * m, h = bh + 2 * m;
        // The origin is the box's upper left corner with y upward, so the margin is taken from x
        // and added to y.
        const int x0 = gm.gmptGlyphOrigin.x - m, yTop = gm.gmptGlyphOrigin.y + m;
        std::vector<double> ref((size_t)w * h, 0.0);
        for (int y = 0; size && y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                ref[(size_t)(y + m) * w + x + m] = bits[(size_t)y * pitch + x] / (double)GRAY_FULL;
        const std::vector<double> ours = Fill(Flatten(e), x0, yTop, w, h);
        double inkRef = 0, inkOurs = 0;
        int farOff = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                inkRef += ref[(size_t)y * w + x];
                inkOurs += ours[(size_t)y * w + x];
                if (std::fabs(ref[(size_t)y * w + x] - ours[(size_t)y * w + x]) <= 0.25)
                    continue;
                // Within a pixel of an edge: the reference has both ink and
                // paper, or a partial pixel, in the 3 x 3 neighbourhood.
                bool inkSeen = false, paperSeen = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int yy = y + dy, xx = x + dx;
                        const double v = yy < 0 || yy >= h || xx < 0 || xx >= w ? 0.0 : ref[(size_t)yy * w + xx];
                        inkSeen |= v > 0;
                        paperSeen |= v < 1;
                    }
                // A large difference counts only where all nine reference pixels are full or all
                // nine are empty; at an edge the two rasterizers may differ.
                if (!(inkSeen && paperSeen))
                    ++farOff;
            }
        }
        EXPECT_EQ(0, farOff);
        // The sum catches a slight overall fattening or thinning that the edge rule above lets
        // through. For 1000 pixels of ink it allows a difference of 20.5.
        EXPECT_NEAR(inkRef, inkOurs, 0.02 * inkRef + 0.5);
        ++checked;
    }
    // The old font goes back first, because a font still selected into a DC must not be deleted.
    SelectObject(dc, old);
    ReleaseDC(FrameWindow, dc);
    DeleteObject(font);
    return checked;
}

size_t HeapInUse()
{
    // The zeroed entry pointer makes the walk start at the first heap block.
    _HEAPINFO info = {};
    size_t used = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY)
            used += info._size;
    return used;
}

class GlyphCacheWin : public ::testing::Test {
protected:
    HWND window = nullptr, savedFrame = nullptr;
    void SetUp() override
    {
        savedFrame = FrameWindow;
        window = CreateWindowA("STATIC", "glyphs", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        FrameWindow = window;
    }
    void TearDown() override
    {
        FrameWindow = savedFrame;
        DestroyWindow(window);
    }
};

TEST_F(GlyphCacheWin, EveryCharacterFillsLikeTheFontsOwnBitmap)
{
    for (const char *face : { "Liberation Sans", "Liberation Serif" }) {
        SCOPED_TRACE(face);
        EXPECT_GT(CheckFont(face), 150);
        // The font box holds the glyph boxes; 120-pixel fonts are about 7680 units high.
        const i32 *b = TextWorkStyle.tsb_glyphBox;
        const i32 *g = GlyphCache['g' - GlyphFirstChar].ge_box;
        EXPECT_LE(b[1], g[1]);
        EXPECT_GE(b[3], GlyphCache['A' - GlyphFirstChar].ge_box[3]);
        EXPECT_GT(b[3] - b[1], 5000);
        EXPECT_LT(b[3] - b[1], 12000);
    }
}

TEST_F(GlyphCacheWin, RebuildingLeavesOneSetOfContours)
{
    std::memset(&TextWorkStyle.tsb_font, 0, sizeof TextWorkStyle.tsb_font);
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Liberation Serif");
    ASSERT_EQ(1, ObjTextBuildGlyphCache());
    std::vector<int> counts;
    for (const GlyphCacheEntry &e : GlyphCache)
        counts.push_back(e.ge_contourCount);
    const size_t first = HeapInUse();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(1, ObjTextBuildGlyphCache());
    std::vector<int> again;
    for (const GlyphCacheEntry &e : GlyphCache)
        again.push_back(e.ge_contourCount);
    EXPECT_EQ(counts, again);
    EXPECT_EQ(GlyphCache['a' - GlyphFirstChar].ge_contours, GlyphCache[' ' - GlyphFirstChar].ge_contours);
    // Four rebuilds of a cache of well over 100 KB: the heap holds one.
    const size_t after = HeapInUse();
    // A heap walk that failed at once would return 0 and make the comparison below meaningless.
    ASSERT_GT(first, 0u);
    // The second list of counts is allocated between the two measurements, and its few bytes fit
    // in the 16 KB of slack, while even one leaked cache would overrun it.
    EXPECT_LT(after, first + 16384) << first;
}

} // namespace
