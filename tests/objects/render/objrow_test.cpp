// Row compositing: spans from the scan converter laid into display rows,
// the coverage mask and image rows. Expected pixels are computed here from
// the compositing formulas, pixel by pixel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "imagestore/vitest_util.h"
#include "objects/render/objrow.h"
#include "objects/render/rowmerge.h"
#include "rastertools/blend.h"
#include "rastertools/cmykcalib.h"

namespace {

typedef std::vector<PolyPoint> Contour;

Contour Rect(i32 x0, i32 y0, i32 x1, i32 y1)
{
    return { { x0, y0 }, { x0, y1 }, { x1, y1 }, { x1, y0 }, { x0, y0 } };
}

void Identity(void *, i32 *, i32 *) {}

struct BoxCatcher {
    MessageBoxSeamFn saved;
    static std::vector<std::string> Texts;
    static int Box(PvHandle, const char *text, const char *, u32) { Texts.push_back(text); return PV_IDOK; }
    BoxCatcher() : saved(MessageBoxSeam) { MessageBoxSeam = Box; Texts.clear(); }
    ~BoxCatcher() { MessageBoxSeam = saved; }
};
std::vector<std::string> BoxCatcher::Texts;

ColorRec Colour(u8 b, u8 g, u8 r)
{
    ColorRec c{};
    c.cr_blue = b; c.cr_green = g; c.cr_red = r; c.cr_alpha = 255;
    c.cr_yellow = 11; c.cr_magenta = 22; c.cr_cyan = 33; c.cr_black = 44; c.cr_cmykAlpha = 255;
    return c;
}

PolyStyle Solid(u8 opacity, u8 blend)
{
    PolyStyle st{};
    st.ps_fillKind = POLY_FILL_SOLID;
    st.ps_opacity = opacity;
    st.ps_blend = blend;
    st.ps_edgeOverFill = 1;
    return st;
}

// Background pixel of the display rows at (x, y).
void Background(u8 px[4], i32 x, i32 y)
{
    px[0] = (u8)(x * 9 + y * 3); px[1] = (u8)(200 - x * 5); px[2] = (u8)(y * 11 + 7); px[3] = (u8)(x * 17 + y);
}

// Display rows over `clip` filled with the background; freed at the end.
struct Display {
    PolyRect clip;
    explicit Display(PolyRect c) : clip(c) {
        EXPECT_EQ(1, ObjDisplayRowsAlloc(&clip));
        for (i32 y = clip.top; y <= clip.bottom; y++)
            for (i32 x = clip.left; x <= clip.right; x++) Background(ObjDisplayPixel(x, y), x, y);
    }
    ~Display() { ObjDisplayRowsFree(); ObjCoverageMaskFree(); ObjRowState *s = ObjRowStateGet(); s->ors_maskBuilding = s->ors_masked = s->ors_maskInverted = 0; }
    std::vector<u8> Pixel(i32 x, i32 y) const { u8 *p = ObjDisplayPixel(x, y); return { p[0], p[1], p[2], p[3] }; }
};

// A render of one contour through the real writers.
struct Render {
    ObjRowRender rr{};
    PolyTarget t{};
    PolyStyle st;
    i32 result = 0;
    Render(const PolyStyle &style, PolyRect clip, bool intoImage = false, PvHandle window = nullptr, u8 bpp = 4)
        : st(style) {
        rr.rr_window = window;
        rr.rr_clip = clip;
        rr.rr_intoImage = intoImage;
        rr.rr_imageBpp = bpp;
        rr.rr_style = &st;
        rr.rr_fillColour = Colour(40, 120, 220);
        t.pt_map = Identity;
        t.pt_intoImage = intoImage;
        t.pt_pixelSize = ObjRowPixelSize(&rr);
        ObjRowSinkInit(&rr, &t.pt_sink);
    }
    // Contour in device units (sub-pixels when supersampling).
    i32 Draw(const Contour &c, int ss) {
        ContourEntry list[2] = { { (i32)c.size(), c.data() }, { 0, nullptr } };
        PolyRect clip = rr.rr_clip;
        if (ss) clip = { clip.left * 4, clip.top * 4, clip.right * 4 + 3, clip.bottom * 4 + 3 };
        return result = PolyRender(list, &st, ss, &clip, POLY_PASS_ALL, 0, &t);
    }
};

// Reference blends.
u8 Straight(u32 d, u32 s, u32 a) { return a == 255 ? (u8)s : (u8)((d * (255 - a) + s * a + 255) >> 8); }
u8 ScreenAlpha(u32 t, u32 a) { return t == 0 ? (u8)a : t == 255 ? 255 : (u8)(255 - (((255 - t) * (255 - a) + 128) >> 8)); }
std::vector<u8> OverStraight(const std::vector<u8> &d, const u8 s[3], u32 a)
{
    if (a == 0) return d;
    return { Straight(d[0], s[0], a), Straight(d[1], s[1], a), Straight(d[2], s[2], a),
             a == 255 ? (u8)255 : ScreenAlpha(d[3], a) };
}

// Coverage of pixel (px, py) by the sub-pixel rectangle [x0, x1] x [y0, y1].
int Coverage(i32 px, i32 py, i32 x0, i32 y0, i32 x1, i32 y1)
{
    i32 cx = std::max(0, std::min(x1, 4 * px + 3) - std::max(x0, 4 * px) + 1);
    i32 cy = std::max(0, std::min(y1, 4 * py + 3) - std::max(y0, 4 * py) + 1);
    return cx * cy;
}

// ==== display rows ============================================================

TEST(ObjRowDisplay, SolidFillsReplaceOrBlendThePixelsTheyCover)
{
    // Aliased fills: opaque unblended fills copy the colour exactly; blended
    // ones composite it at the opacity. The clip does not start at 0, so
    // the rows are addressed from the clip's corner.
    struct Case { u8 opacity, blend; } cases[] = { { 255, 0 }, { 255, 1 }, { 128, 1 }, { 37, 1 } };
    const u8 colour[3] = { 40, 120, 220 };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "opacity " << (int)c.opacity << " blend " << (int)c.blend);
        PolyRect clip = { 5, 3, 24, 18 };
        Display disp(clip);
        Render r(Solid(c.opacity, c.blend), clip);
        ASSERT_EQ(POLY_DONE, r.Draw(Rect(2, 6, 14, 40), 0));   // beyond the clip's left and bottom
        for (i32 y = clip.top; y <= clip.bottom; y++)
            for (i32 x = clip.left; x <= clip.right; x++) {
                u8 bg[4];
                Background(bg, x, y);
                std::vector<u8> old(bg, bg + 4);
                bool in = x <= 14 && y >= 6;
                std::vector<u8> want = in ? OverStraight(old, colour, c.opacity) : old;
                ASSERT_EQ(want, disp.Pixel(x, y)) << x << "," << y;
            }
    }
}

TEST(ObjRowDisplay, AntialiasedCoverageScalesTheAlpha)
{
    // Sub-pixel rectangles: each pixel's alpha is opacity x coverage / 16
    // ((a x c) >> 4 below full coverage), then blended straight.
    struct Case { i32 x0, y0, x1, y1; u8 opacity; } cases[] = {
        { 8, 8, 31, 31, 255 },     // pixel-aligned: full coverage only
        { 10, 8, 29, 31, 255 },    // edges at 4p + 2: coverage 8
        { 9, 11, 22, 26, 200 },    // ragged, translucent
        { 13, 13, 14, 14, 255 },   // inside one pixel
    };
    const u8 colour[3] = { 40, 120, 220 };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1);
        PolyRect clip = { 0, 0, 11, 11 };
        Display disp(clip);
        Render r(Solid(c.opacity, 1), clip);
        ASSERT_EQ(POLY_DONE, r.Draw(Rect(c.x0, c.y0, c.x1, c.y1), 1));
        for (i32 y = 0; y <= 11; y++)
            for (i32 x = 0; x <= 11; x++) {
                u8 bg[4];
                Background(bg, x, y);
                int cov = Coverage(x, y, c.x0, c.y0, c.x1, c.y1);
                u32 a = cov >= 16 ? c.opacity : (u32)(c.opacity * cov) >> 4;
                ASSERT_EQ(OverStraight(std::vector<u8>(bg, bg + 4), colour, a), disp.Pixel(x, y))
                    << x << "," << y << " coverage " << cov;
            }
    }
}

// Coverage spans of random cells (runs of partly covered cells of every
// length among full and empty ones) over random source alphas and display
// pixels (alpha 0 and 255 among them), through the writer: every pixel
// as the blend formulas lay it, one by one.
TEST(ObjRowDisplay, CoverageSpansBlendEveryPixelAsTheFormulasDo)
{
    std::srand(20261219);
    const PolyRect clip = { 0, 0, 99, 3 };
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(round);
        Display disp(clip);
        const i32 y = round % 4, x0 = std::rand() % 40, n = 1 + std::rand() % 60;
        std::vector<u8> cells((size_t)n + 16), src((size_t)n * 4 + 64), before;
        for (i32 i = 0; i < n;) {
            // A run of one kind of cell.
            const int kind = std::rand() % 4, len = 1 + std::rand() % 9;
            for (int k = 0; k < len && i < n; k++, i++)
                cells[(size_t)i] = (u8)(kind == 0 ? 0 : kind == 1 ? POLY_COVER_FULL : 1 + std::rand() % 15);
        }
        const int alphaKind = std::rand() % 3;
        for (i32 i = 0; i < n; i++) {
            for (int k = 0; k < 3; k++) src[(size_t)i * 4 + k] = (u8)std::rand();
            src[(size_t)i * 4 + 3] = (u8)(alphaKind == 0 ? 255 : alphaKind == 1 ? std::rand() % 256 : 200);
            u8 *p = ObjDisplayPixel(x0 + i, y);
            if (p && std::rand() % 4 == 0) p[3] = std::rand() % 2 ? 0 : 255;
        }
        std::vector<std::vector<u8>> old;
        for (i32 x = 0; x <= clip.right; x++) old.push_back(disp.Pixel(x, y));
        PolyStyle st = Solid(255, 1);
        ObjRowRender rr{};
        rr.rr_clip = clip;
        rr.rr_imageBpp = 4;
        rr.rr_style = &st;
        ASSERT_EQ(0, ObjRowCoverageSpan(&rr, src.data(), x0 * 4, (x0 + n - 1) * 4 + 3, y, cells.data()));
        for (i32 x = 0; x <= clip.right; x++) {
            const i32 i = x - x0;
            if (i < 0 || i >= n) {
                ASSERT_EQ(old[(size_t)x], disp.Pixel(x, y)) << x;
                continue;
            }
            const u32 c = cells[(size_t)i], sa = src[(size_t)i * 4 + 3];
            const u32 a = c >= POLY_COVER_FULL ? sa : (sa * c) >> 4;
            ASSERT_EQ(OverStraight(old[(size_t)x], &src[(size_t)i * 4], a), disp.Pixel(x, y))
                << x << " cell " << c << " alpha " << sa;
        }
    }
}

// Mode function of the merge modes, target d and source s.
int ModeRef(int mode, int d, int s)
{
    switch (mode) {
    case MERGE_MODE_ADD: return std::min(d + s, 255);
    case MERGE_MODE_DARKER: return std::min(d, s);
    case MERGE_MODE_DIFFERENCE: return std::abs(s - d);
    case MERGE_MODE_DOUBLE: return d + (((255 - d) * s + 255) >> 8);
    case MERGE_MODE_LIGHTER: return std::max(d, s);
    case MERGE_MODE_MULTIPLY: return d - (((255 - s) * d + 255) >> 8);
    case MERGE_MODE_SUB_SOURCE: return std::max(d - s, 0);
    case MERGE_MODE_SUB_TARGET: return std::max(s - d, 0);
    default: return s;
    }
}

// A 4-byte pixel merged by a mode (straight or premultiplied source with
// alpha a), then blended towards the old pixel below opacity 255.
std::vector<u8> CompositeRef(const u8 *bg, const u8 *src, u32 a, int mode, bool straight, u32 o)
{
    std::vector<u8> merged(bg, bg + 4);
    if (a) {
        for (int j = 0; j < 3; j++) {
            int d = bg[j], s = src[j];
            int rv = ModeRef(mode, d, s);
            if (mode == MERGE_MODE_NORMAL)
                merged[j] = straight ? Straight(d, s, a)
                                     : (u8)(a == 255 ? s : std::min(255, (int)((d * (256 - a) + 128) >> 8) + s));
            else
                merged[j] = straight ? (u8)(((255 - a) * d + a * rv + 255) >> 8)
                                     : (u8)std::min(255, (int)((((256 - a) * d + 128) >> 8) + rv));
        }
        merged[3] = ScreenAlpha(bg[3], a);
    }
    if (o < 255)
        for (int j = 0; j < 4; j++) merged[j] = (u8)((merged[j] * o + bg[j] * (255 - o) + 255) >> 8);
    return merged;
}

TEST(ObjRowDisplay, BitmapSpansMergeByModeAndOpacity)
{
    // The composite writer merges by the merge word's BlendFlags (straight
    // for None and Matte, premultiplied for Clear and Alpha) and, below
    // opacity 255, blends the display towards the merged copy.
    struct Case { int mode; u32 maskMode; u8 opacity; } cases[] = {
        { MERGE_MODE_NORMAL, MERGE_MASK_NONE, 255 },  { MERGE_MODE_NORMAL, MERGE_MASK_ALPHA, 255 },
        { MERGE_MODE_LIGHTER, MERGE_MASK_MATTE, 255 }, { MERGE_MODE_MULTIPLY, MERGE_MASK_NONE, 128 },
        { MERGE_MODE_DIFFERENCE, MERGE_MASK_CLEAR, 90 }, { MERGE_MODE_ADD, MERGE_MASK_NONE, 255 },
        { MERGE_MODE_DOUBLE, MERGE_MASK_ALPHA, 200 },
    };
    const i32 n = 16;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.maskMode << " opacity " << (int)c.opacity);
        PolyRect clip = { 0, 0, n - 1, 2 };
        Display disp(clip);
        PolyStyle st = Solid(c.opacity, 1);
        st.ps_fillKind = POLY_FILL_BITMAP;
        static const int controls[4] = { MASK_CONTROL_NONE, MASK_CONTROL_CLEAR, MASK_CONTROL_MATTE, MASK_CONTROL_ALPHA };
        st.ps_mergeWord = MergeWordFromControls(controls[c.maskMode], c.mode);
        Render r(st, clip);
        std::vector<u8> src((size_t)n * 4);
        for (i32 x = 0; x < n; x++) {
            u8 a = (u8)(x * 17);   // 0 .. 255
            src[4 * x] = (u8)(x * 13 % (a + 1)); src[4 * x + 1] = (u8)(a / 2); src[4 * x + 2] = a;
            src[4 * x + 3] = a;
        }
        std::vector<u8> keep = src;
        ASSERT_EQ(0, ObjRowCompositeSpan(&r.rr, src.data(), 0, n - 1, 1));
        EXPECT_EQ(keep, src) << "the source row is left as it was";
        const bool straight = c.maskMode == MERGE_MASK_NONE || c.maskMode == MERGE_MASK_MATTE;
        for (i32 x = 0; x < n; x++) {
            u8 bg[4];
            Background(bg, x, 1);
            ASSERT_EQ(CompositeRef(bg, &src[4 * x], src[4 * x + 3], c.mode, straight, c.opacity), disp.Pixel(x, 1))
                << "x " << x;
            u8 other[4];
            Background(other, x, 0);
            ASSERT_EQ(std::vector<u8>(other, other + 4), disp.Pixel(x, 0));
        }
    }
}


TEST(ObjRowDisplay, UnionFillCompositesOverlapsOnce)
{
    // Two overlapping squares with the union rule at opacity 128: the flag
    // writer lays each pixel once, so the overlap equals the rest.
    const u8 colour[3] = { 40, 120, 220 };
    PolyRect clip = { 0, 0, 15, 15 };
    Display disp(clip);
    Render r(Solid(128, 1), clip);
    Contour a = Rect(1, 1, 9, 9), b = Rect(5, 5, 13, 13);
    ContourEntry list[3] = { { (i32)a.size(), a.data() }, { (i32)b.size(), b.data() }, { 0, nullptr } };
    PolyRect c = clip;
    ASSERT_EQ(POLY_DONE, PolyRender(list, &r.st, 0, &c, POLY_PASS_ALL, 1, &r.t));
    for (i32 y = 0; y <= 15; y++)
        for (i32 x = 0; x <= 15; x++) {
            bool in = (x >= 1 && x <= 9 && y >= 1 && y <= 9) || (x >= 5 && x <= 13 && y >= 5 && y <= 13);
            u8 bg[4];
            Background(bg, x, y);
            std::vector<u8> old(bg, bg + 4);
            ASSERT_EQ(in ? OverStraight(old, colour, 128) : old, disp.Pixel(x, y)) << x << "," << y;
        }
}

// Bitmap-fill pixels over the clip for a render: a pattern with every alpha.
struct Bitmap {
    std::vector<u8> px;
    Bitmap(Render &r, u32 ps) {
        const PolyRect &c = r.rr.rr_clip;
        i32 w = c.right - c.left + 1, h = c.bottom - c.top + 1;
        px.resize((size_t)w * h * ps);
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) {
                u8 *p = &px[((size_t)y * w + x) * ps];
                for (u32 j = 0; j + 1 < ps; j++) p[j] = (u8)(x * 23 + y * 7 + j * 50);
                p[ps - 1] = (u8)(255 - (x * 29 + y * 13) % 256);
            }
        r.t.pt_bitmap.bp_pixels = px.data();
        r.t.pt_bitmap.bp_rect = c;
        r.t.pt_bitmap.bp_stride = (i32)(w * ps);
    }
    const u8 *At(const PolyRect &c, i32 x, i32 y, u32 ps) const {
        return &px[((size_t)(y - c.top) * (c.right - c.left + 1) + (x - c.left)) * ps];
    }
};

// ==== coverage mask ===========================================================

TEST(ObjRowMask, CroppedShowsOnlyInsideAndDrilledOnlyOutside)
{
    // The cropping member (a square) builds the mask; the cropped member
    // (a larger opaque square) shows through it, or through its complement.
    const u8 colour[3] = { 40, 120, 220 };
    for (int drill = 0; drill < 2; drill++)
        for (int ss = 0; ss < 2; ss++) {
            SCOPED_TRACE(testing::Message() << (drill ? "drilled" : "cropped") << (ss ? " antialiased" : ""));
            PolyRect clip = { 0, 0, 19, 19 };
            Display disp(clip);
            ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
            ObjRowState *s = ObjRowStateGet();
            Render r(Solid(255, 0), clip);
            s->ors_maskBuilding = 1;
            // Sub-pixels when antialiased: edges at 4p + 2 give half-covered mask pixels.
            Contour crop = ss ? Rect(18, 18, 49, 49) : Rect(5, 5, 12, 12);
            ASSERT_EQ(POLY_DONE, r.Draw(crop, ss));
            s->ors_maskBuilding = 0;
            for (i32 y = 0; y <= 19; y++)
                for (i32 x = 0; x <= 19; x++) {
                    u8 bg[4];
                    Background(bg, x, y);
                    ASSERT_EQ(std::vector<u8>(bg, bg + 4), disp.Pixel(x, y)) << "mask building draws nothing";
                }
            s->ors_masked = 1;
            s->ors_maskInverted = (u8)drill;
            ASSERT_EQ(POLY_DONE, r.Draw(ss ? Rect(0, 0, 79, 79) : Rect(0, 0, 19, 19), ss));
            for (i32 y = 0; y <= 19; y++)
                for (i32 x = 0; x <= 19; x++) {
                    u32 m = ss ? (u32)Coverage(x, y, 18, 18, 49, 49) : (x >= 5 && x <= 12 && y >= 5 && y <= 12) * 16u;
                    m = m >= 16 ? 255 : m * 255 / 16;   // screened alpha of 255 x coverage / 16
                    if (ss && m && m < 255) m = (255 * Coverage(x, y, 18, 18, 49, 49)) >> 4;
                    u32 v = drill ? 255 - m : m;
                    u32 a = ss ? (v < 255 ? (255 * v) >> 8 : 255) : v;   // copy spans take the mask as alpha
                    u8 bg[4];
                    Background(bg, x, y);
                    ASSERT_EQ(OverStraight(std::vector<u8>(bg, bg + 4), colour, a), disp.Pixel(x, y))
                        << x << "," << y << " mask " << m;
                }
        }
}

TEST(ObjRowMask, BitmapSpansThroughTheMask)
{
    // The composite writer with the masked flag: the display span is merged
    // into a copy, the copy's alphas are scaled by the mask (or its
    // complement) and by the opacity, and the copy is alpha-merged back.
    // With the masked flag and no mask nothing is drawn.
    const i32 n = 8;
    const u8 maskRow[n] = { 0, 1, 64, 128, 191, 254, 255, 100 };
    struct Case { u8 opacity; u8 inverted; int mode; } cases[] = {
        { 255, 0, MERGE_MODE_NORMAL }, { 255, 1, MERGE_MODE_NORMAL }, { 100, 0, MERGE_MODE_LIGHTER },
        { 200, 1, MERGE_MODE_MULTIPLY },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "opacity " << (int)c.opacity << " inverted " << (int)c.inverted << " mode " << c.mode);
        PolyRect clip = { 0, 0, n - 1, 0 };
        Display disp(clip);
        PolyStyle st = Solid(c.opacity, 1);
        st.ps_fillKind = POLY_FILL_BITMAP;
        st.ps_mergeWord = MergeWordFromControls(MASK_CONTROL_NONE, c.mode);
        Render r(st, clip);
        std::vector<u8> src((size_t)n * 4);
        for (i32 x = 0; x < n; x++) { src[4 * x] = (u8)(30 * x); src[4 * x + 1] = 200; src[4 * x + 2] = (u8)(255 - 20 * x); src[4 * x + 3] = (u8)(x == 7 ? 90 : 255); }
        ObjRowState *s = ObjRowStateGet();
        s->ors_masked = 1;
        s->ors_maskInverted = c.inverted;
        ASSERT_EQ(0, ObjRowCompositeSpan(&r.rr, src.data(), 0, n - 1, 0));
        for (i32 x = 0; x < n; x++) {
            u8 bg[4];
            Background(bg, x, 0);
            ASSERT_EQ(std::vector<u8>(bg, bg + 4), disp.Pixel(x, 0)) << "no mask: nothing drawn";
        }
        ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
        std::memcpy(s->ors_mask.cm_bytes, maskRow, n);
        ASSERT_EQ(0, ObjRowCompositeSpan(&r.rr, src.data(), 0, n - 1, 0));
        for (i32 x = 0; x < n; x++) {
            u8 bg[4];
            Background(bg, x, 0);
            std::vector<u8> copy = CompositeRef(bg, &src[4 * x], src[4 * x + 3], c.mode, true, 255);
            u32 m = c.inverted ? 255 - maskRow[x] : maskRow[x];
            u32 a = copy[3];
            if (m < 255) a = (a * m) >> 8;
            if (c.opacity < 255) a = (a * c.opacity) >> 8;
            ASSERT_EQ(OverStraight(std::vector<u8>(bg, bg + 4), copy.data(), a), disp.Pixel(x, 0)) << "x " << x;
        }
    }
}

TEST(ObjRowMask, ScreeningAndPartialMaskValues)
{
    // Two half-covering spans screened into an empty mask pixel give 192;
    // with an opacity the empty-pixel shortcut is not taken.
    EXPECT_EQ(128, ObjMaskScreen(0, 128, 255));
    EXPECT_EQ(192, ObjMaskScreen(128, 128, 255));
    EXPECT_EQ(255, ObjMaskScreen(255, 3, 255));
    EXPECT_EQ(255 - (((255 - 64) * 255 + 128) >> 8), ObjMaskScreen(0, 128, 128));

    PolyRect clip = { 0, 0, 7, 0 };
    Display disp(clip);
    ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
    ObjRowState *s = ObjRowStateGet();
    Render r(Solid(255, 1), clip);
    std::vector<u8> half(8 * 4);
    for (int i = 0; i < 8; i++) { half[4 * i] = 100; half[4 * i + 1] = 150; half[4 * i + 2] = 200; half[4 * i + 3] = 128; }
    s->ors_maskBuilding = 1;
    ASSERT_EQ(0, ObjRowMaskSpan(&r.rr, half.data(), 0, 7, 0));
    ASSERT_EQ(0, ObjRowMaskSpan(&r.rr, half.data(), 2, 5, 0));
    s->ors_maskBuilding = 0;
    s->ors_masked = 1;
    std::vector<u8> full = half;
    for (int i = 0; i < 8; i++) full[4 * i + 3] = 255;
    ASSERT_EQ(0, ObjRowMaskSpan(&r.rr, full.data(), 0, 7, 0));
    const u8 colour[3] = { 100, 150, 200 };
    for (i32 x = 0; x < 8; x++) {
        u32 m = x >= 2 && x <= 5 ? 192 : 128;
        u8 bg[4];
        Background(bg, x, 0);
        ASSERT_EQ(OverStraight(std::vector<u8>(bg, bg + 4), colour, (255 * m) >> 8), disp.Pixel(x, 0)) << x;
    }
}

// ==== clipping and failures ===================================================

TEST(ObjRowClip, SpansAreCutAtTheClipAndRowEnds)
{
    // Writers called with spans that run past the rows' ends write only the
    // pixels inside, each from its own source pixel; rows outside the clip
    // are left alone. ASan catches any write past the buffers.
    PolyRect clip = { 10, 20, 17, 23 };
    struct Case { i32 x0, x1, y; } cases[] = {
        { 4, 12, 21 }, { 15, 40, 22 }, { 0, 100, 20 }, { 10, 17, 23 }, { 3, 9, 21 }, { 18, 30, 21 },
        { 10, 17, 19 }, { 10, 17, 24 },
    };
    for (int writer = 0; writer < 4; writer++)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "writer " << writer << " span " << c.x0 << ".." << c.x1 << " row " << c.y);
            Display disp(clip);
            Render r(Solid(255, 1), clip);
            std::vector<u8> src((size_t)(c.x1 - c.x0 + 1) * 4), cells(src.size() / 4, 16), flags(src.size() / 4, 1);
            for (size_t i = 0; i < src.size() / 4; i++) { src[4 * i] = (u8)(c.x0 + i); src[4 * i + 3] = 255; }
            int e = writer == 0 ? ObjRowCopySpan(&r.rr, src.data(), c.x0, c.x1, c.y)
                  : writer == 1 ? ObjRowMaskSpan(&r.rr, src.data(), c.x0, c.x1, c.y)
                  : writer == 2 ? ObjRowFlagMaskSpan(&r.rr, src.data(), c.x0, c.x1, c.y, flags.data())
                                : ObjRowCoverageSpan(&r.rr, src.data(), c.x0 * 4, c.x1 * 4 + 3, c.y, cells.data());
            ASSERT_EQ(0, e);
            for (i32 y = clip.top; y <= clip.bottom; y++)
                for (i32 x = clip.left; x <= clip.right; x++) {
                    bool in = y == c.y && x >= c.x0 && x <= c.x1;
                    u8 bg[4];
                    Background(bg, x, y);
                    ASSERT_EQ(in ? (u8)x : bg[0], disp.Pixel(x, y)[0]) << x << "," << y;
                }
        }
}

TEST(ObjRowFail, AllocationFailuresAreReportedAndHaltTheFill)
{
    BoxCatcher boxes;
    PolyRect clip = { 0, 0, 9, 9 };
    ObjRowSetAllocFailure(1);
    EXPECT_EQ(0, ObjDisplayRowsAlloc(&clip));
    ObjRowSetAllocFailure(1);
    EXPECT_EQ(0, ObjCoverageMaskAlloc(&clip));
    ASSERT_EQ(2u, BoxCatcher::Texts.size());
    EXPECT_EQ("File: 'objrow.c', Line: 211", BoxCatcher::Texts[0]);
    EXPECT_EQ("File: 'objrow.c', Line: 316", BoxCatcher::Texts[1]);

    // Without display rows a writer draws nothing and succeeds.
    Render none(Solid(255, 1), clip);
    EXPECT_EQ(POLY_DONE, none.Draw(Rect(0, 0, 39, 39), 1));

    // The coverage writer's copy (made when the span goes through a mask;
    // the plain display merges without one) fails: the fill halts with
    // one report.
    BoxCatcher::Texts.clear();
    {
        Display disp(clip);
        ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
        ObjRowStateGet()->ors_masked = 1;
        Render r(Solid(255, 1), clip);
        ObjRowSetAllocFailure(1);
        EXPECT_EQ(POLY_FAILED, r.Draw(Rect(2, 2, 30, 30), 1));
        ObjRowSetAllocFailure(0);
        ASSERT_EQ(1u, BoxCatcher::Texts.size());
        EXPECT_EQ("File: 'objrow.c', Line: 1133", BoxCatcher::Texts[0]);
    }
}

// ==== source rows =============================================================

TEST(ObjRowSolid, SolidRowsByTarget)
{
    ColorRec c = Colour(1, 2, 3);
    u8 row[3 * 5];
    PolySolidRow(row, 3, &c, 77, 4, 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::vector<u8>({ 1, 2, 3, 77 }), std::vector<u8>(row + 4 * i, row + 4 * i + 4));
    // A CMYK image on the display: the inks through the CMYK table.
    u8 ink[5] = { c.cr_yellow, c.cr_magenta, c.cr_cyan, c.cr_black, c.cr_cmykAlpha };
    CmykConvertRow(nullptr, ink, 1, 5, CMYK_TO_RGB);
    PolySolidRow(row, 3, &c, 77, 4, 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::vector<u8>({ ink[0], ink[1], ink[2], 77 }), std::vector<u8>(row + 4 * i, row + 4 * i + 4));
    // Rendering into a CMYK image: the four inks and the opacity.
    PolySolidRow(row, 3, &c, 77, 5, 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::vector<u8>({ 11, 22, 33, 44, 77 }), std::vector<u8>(row + 5 * i, row + 5 * i + 5));
}

// ==== into the image ==========================================================

class ObjRowImage : public vitest::StoreTest {};

TEST_F(ObjRowImage, SupersampledFillsMergeIntoImageRows)
{
    // RGB and CMYK images: the fill merges straight at opacity x coverage
    // over the canvas (read back as alpha 0); CMYK rows receive the inks.
    struct Case { u32 bpp; u8 opacity; } cases[] = { { 4, 255 }, { 4, 160 }, { 5, 255 }, { 5, 90 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bytes, opacity " << (int)c.opacity);
        const u32 w = 12, h = 9;
        vitest::TestImage img(w, h, c.bpp);
        std::vector<u8> before((size_t)w * c.bpp);
        ASSERT_EQ(0, VIRecordGetRow(&img.vi, before.data(), 0, w - 1, 4, 0));
        PolyRect clip = { 0, 0, (i32)w - 1, (i32)h - 1 };
        Render r(Solid(c.opacity, 1), clip, true, (PvHandle)&img.vi, (u8)c.bpp);
        const i32 x0 = 6, y0 = 8, x1 = 29, y1 = 21;   // sub-pixels: ragged left, whole rows 2..5
        ASSERT_EQ(POLY_DONE, r.Draw(Rect(x0, y0, x1, y1), 1));
        EXPECT_TRUE(vitest::Boxes().empty());
        const u8 rgb[3] = { 40, 120, 220 }, inks[3] = { 11, 22, 33 };
        for (u32 y = 0; y < h; y++) {
            std::vector<u8> row((size_t)w * c.bpp);
            ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, w - 1, y, 0));
            for (u32 x = 0; x < w; x++) {
                int cov = Coverage((i32)x, (i32)y, x0, y0, x1, y1);
                u32 a = cov >= 16 ? c.opacity : (u32)(c.opacity * cov) >> 4;
                const u8 *got = &row[(size_t)x * c.bpp], *old = &before[(size_t)x * c.bpp];
                const u8 *s = c.bpp == 5 ? inks : rgb;
                for (int j = 0; j < 3; j++)
                    ASSERT_EQ(a ? Straight(old[j], s[j], a) : old[j], got[j]) << x << "," << y << " byte " << j;
                ASSERT_EQ(a ? ScreenAlpha(old[c.bpp - 1], a) : old[c.bpp - 1], got[c.bpp - 1]) << x << "," << y;
            }
        }
    }
}

TEST_F(ObjRowImage, CroppedRenderIntoTheImage)
{
    // The mask works the same way while rendering into the image: only the
    // cropping member's pixels receive the cropped member.
    const u32 w = 10, h = 6;
    vitest::TestImage img(w, h, 4);
    PolyRect clip = { 0, 0, (i32)w - 1, (i32)h - 1 };
    ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
    ObjRowState *s = ObjRowStateGet();
    Render r(Solid(255, 1), clip, true, (PvHandle)&img.vi, 4);
    s->ors_maskBuilding = 1;
    ASSERT_EQ(POLY_DONE, r.Draw(Rect(8, 4, 23, 15), 1));   // pixels 2..5 x 1..3
    s->ors_maskBuilding = 0;
    s->ors_masked = 1;
    ASSERT_EQ(POLY_DONE, r.Draw(Rect(0, 0, 39, 23), 1));
    s->ors_masked = 0;
    ObjCoverageMaskFree();
    for (u32 y = 0; y < h; y++) {
        std::vector<u8> row((size_t)w * 4);
        ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, w - 1, y, 0));
        for (u32 x = 0; x < w; x++) {
            bool in = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            std::vector<u8> want = in ? std::vector<u8>{ 40, 120, 220, 255 } : std::vector<u8>{ 10, 20, 30, 0 };
            ASSERT_EQ(want, std::vector<u8>(&row[4 * x], &row[4 * x + 4])) << x << "," << y;
        }
    }
}

TEST_F(ObjRowImage, AntialiasedBitmapFillsOnTheDisplayAndIntoTheImage)
{
    // Supersampled bitmap fills: alpha x coverage in the row, then merged by
    // the merge word at the opacity - composited on the display, through
    // MergeRow into the image. Both targets give the same pixels.
    struct Case { int mode; int maskControl; u8 opacity; } cases[] = {
        { MERGE_MODE_NORMAL, MASK_CONTROL_NONE, 255 }, { MERGE_MODE_NORMAL, MASK_CONTROL_ALPHA, 140 },
        { MERGE_MODE_DARKER, MASK_CONTROL_MATTE, 255 }, { MERGE_MODE_SUB_TARGET, MASK_CONTROL_NONE, 77 },
    };
    const i32 x0 = 3, y0 = 6, x1 = 30, y1 = 25;   // sub-pixels, ragged on every side
    for (const Case &c : cases)
        for (int intoImage = 0; intoImage < 2; intoImage++) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.maskControl << " opacity "
                                            << (int)c.opacity << (intoImage ? " into the image" : " on the display"));
            const u32 w = 9, h = 8;
            vitest::TestImage img(w, h, 4);
            for (u32 y = 0; y < h; y++) ASSERT_EQ(0, img.PutPattern(3, y));
            PolyRect clip = { 0, 0, (i32)w - 1, (i32)h - 1 };
            PolyStyle st = Solid(c.opacity, 1);
            st.ps_fillKind = POLY_FILL_BITMAP;
            st.ps_mergeWord = MergeWordFromControls(c.maskControl, c.mode);
            Render r(st, clip, intoImage != 0, (PvHandle)&img.vi, 4);
            Bitmap bm(r, 4);
            std::vector<std::vector<u8>> before(h);
            {
                Display disp(clip);
                for (u32 y = 0; y < h; y++) {
                    before[y] = img.Row(3, y);
                    if (!intoImage)
                        for (u32 x = 0; x < w; x++) std::memcpy(ObjDisplayPixel(x, y), &before[y][4 * x], 4);
                }
                ASSERT_EQ(POLY_DONE, r.Draw(Rect(x0, y0, x1, y1), 1));
                for (u32 y = 0; y < h; y++) {
                    std::vector<u8> row((size_t)w * 4);
                    ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, w - 1, y, 0));
                    for (u32 x = 0; x < w; x++) {
                        const u8 *s = bm.At(clip, x, y, 4);
                        int cov = Coverage((i32)x, (i32)y, x0, y0, x1, y1);
                        u32 a = cov >= 16 ? s[3] : (u32)(s[3] * cov) >> 4;
                        bool straight = c.maskControl == MASK_CONTROL_NONE || c.maskControl == MASK_CONTROL_MATTE;
                        std::vector<u8> want = CompositeRef(&before[y][4 * x], s, a, c.mode, straight, c.opacity);
                        if (!cov) want.assign(&before[y][4 * x], &before[y][4 * x] + 4);
                        std::vector<u8> got = intoImage ? std::vector<u8>(&row[4 * x], &row[4 * x] + 4) : disp.Pixel(x, y);
                        ASSERT_EQ(want, got) << x << "," << y << " coverage " << cov;
                    }
                    if (!intoImage) {
                        ASSERT_EQ(before[y], row) << "a display render leaves the image alone";
                    }
                }
            }
        }
}


// ==== the exact bytes of whole scenes =========================================

// Random scenes through the scan converter and the real writers: solid and
// gradient fills at several opacities, copied and blended, even-odd and
// union, aliased and antialiased, with and without an edge, over a
// patterned display, through a crop and a drill mask, on a CMYK display
// and into RGB and CMYK image rows. The hashes pin every byte: the fast
// paths of the solid and coverage writers must lay exactly what the
// plain copy, scale and merge steps lay.
struct SceneRng {
    u32 s;
    explicit SceneRng(u32 seed) : s(seed) {}
    u32 next() { s = s * 1664525u + 1013904223u; return s >> 8; }
    i32 range(i32 lo, i32 hi) { return lo + (i32)(next() % (u32)(hi - lo + 1)); }
};

struct SceneGradient { u32 ps; };
int SceneGradientRow(void *ctx, i32 y, u8 *row, i32 origin, i32 count, const PolyRect *, int edge)
{
    const u32 ps = ((SceneGradient *)ctx)->ps;
    if (y % 7 == 3) return 0;   // a row that cannot be built shows grey
    for (i32 i = 0; i < count; i++) {
        const i32 x = origin + i;
        u8 *p = row + (size_t)i * ps;
        for (u32 j = 0; j + 1 < ps; j++) p[j] = (u8)(x * 5 + y * 3 + (i32)j * 40 + edge * 90);
        p[ps - 1] = (u8)(x * 13 + y * 7 < 400 ? 255 : x * 13 + y * 7);
    }
    return 1;
}

u64 SceneHash(u64 h, const u8 *p, size_t n)
{
    for (size_t i = 0; i < n; i++) { h ^= p[i]; h *= 1099511628211ull; }
    return h;
}

// Draws `count` random objects into the current target of `r`.
void DrawScene(SceneRng &rng, const PolyRect &clip, ObjRowRender &rr, PolyTarget &t, int count, bool alwaysSs)
{
    static const PolyPenRow thin[1] = { { 0, 0 } };
    static const PolyPenRow wide[5] = { { 1, 1 }, { 3, 2 }, { 4, 4 }, { 2, 3 }, { 1, 1 } };
    static const PolyPen pens[2] = { { 1, 0, thin }, { 5, 4, wide } };
    static const u8 opacities[] = { 255, 255, 255, 200, 128, 1 };
    for (int k = 0; k < count; k++) {
        const int ss = alwaysSs ? 1 : rng.range(0, 3) != 0;
        const i32 scale = ss ? 4 : 1;
        PolyStyle st{};
        st.ps_fillKind = rng.range(0, 3) ? (u8)POLY_FILL_SOLID : (u8)2;
        st.ps_opacity = opacities[rng.range(0, 5)];
        st.ps_blend = (u8)rng.range(0, 1);
        st.ps_edgeOverFill = (u8)rng.range(0, 1);
        st.ps_noFill = rng.range(0, 9) == 0;
        if (rng.range(0, 2) == 0) {
            st.ps_nibShape = 1;
            st.ps_pen = &pens[rng.range(0, 1)];
            st.ps_edgeFillKind = rng.range(0, 3) ? (u8)POLY_FILL_SOLID : (u8)2;
            st.ps_edgeOpacity = opacities[rng.range(0, 5)];
        }
        rr.rr_style = &st;
        rr.rr_fillColour = Colour((u8)rng.next(), (u8)rng.next(), (u8)rng.next());
        rr.rr_edgeColour = Colour((u8)rng.next(), (u8)rng.next(), (u8)rng.next());
        // Shapes from a few pixels to larger than the clip, some contours
        // two, some axis-aligned rectangles.
        std::vector<Contour> shape;
        const int kind = rng.range(0, 5);
        const i32 size = kind == 0 ? 2 : kind == 1 ? std::max<i32>(70, (clip.right - clip.left) / 2) : rng.range(3, 30);
        const i32 cx = rng.range(clip.left - 5, clip.right + 5) * scale, cy = rng.range(clip.top - 5, clip.bottom + 5) * scale;
        const int contours = rng.range(0, 3) == 0 ? 2 : 1;
        for (int c = 0; c < contours; c++) {
            if (kind == 2) {
                const i32 w = rng.range(1, size * scale), h = rng.range(1, size * scale);
                shape.push_back(Rect(cx, cy, cx + w, cy + h));
                continue;
            }
            Contour pts;
            const int n = rng.range(3, 9);
            for (int i = 0; i < n; i++)
                pts.push_back({ cx + rng.range(-size * scale, size * scale), cy + rng.range(-size * scale, size * scale) });
            pts.push_back(pts[0]);
            shape.push_back(pts);
        }
        std::vector<ContourEntry> list;
        for (const Contour &c : shape) list.push_back({ (i32)c.size(), c.data() });
        list.push_back({ 0, nullptr });
        PolyRect c = clip;
        if (ss) c = { clip.left * 4, clip.top * 4, clip.right * 4 + 3, clip.bottom * 4 + 3 };
        ASSERT_NE(POLY_FAILED, PolyRender(list.data(), &st, ss, &c, POLY_PASS_ALL, rng.range(0, 2) == 0, &t));
    }
}

TEST(ObjRowScene, DisplayScenesKeepTheirBytes)
{
    struct Case { const char *name; u8 cmyk; int mask; u64 hash; PolyRect clip = { 3, 2, 90, 61 }; } cases[] = {
        { "display", 0, 0, 10814344406888085634ull },
        { "cropped", 0, 1, 14368958289929012383ull },
        { "drilled", 0, 2, 13191691139122964536ull },
        { "CMYK display", 1, 0, 1607747118844217926ull },
        { "wide display", 0, 0, 11080179119128015296ull, { -7, 1, 1400, 80 } },
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        SceneRng rng(20261219u + (u32)cs.mask * 7 + cs.cmyk);
        const PolyRect clip = cs.clip;
        Display disp(clip);
        ObjRowRender rr{};
        rr.rr_clip = clip;
        rr.rr_imageBpp = cs.cmyk ? 5 : 4;
        SceneGradient grad = { 4 };
        rr.rr_gradientRow = SceneGradientRow;
        rr.rr_gradientCtx = &grad;
        PolyTarget t{};
        t.pt_map = Identity;
        t.pt_pixelSize = ObjRowPixelSize(&rr);
        ObjRowSinkInit(&rr, &t.pt_sink);
        ObjRowState *s = ObjRowStateGet();
        if (cs.mask) {
            ASSERT_EQ(1, ObjCoverageMaskAlloc(&clip));
            s->ors_maskBuilding = 1;
            DrawScene(rng, clip, rr, t, 6, false);
            s->ors_maskBuilding = 0;
            s->ors_masked = 1;
            s->ors_maskInverted = cs.mask == 2;
        }
        DrawScene(rng, clip, rr, t, 150, false);
        u64 h = 1469598103934665603ull;
        for (i32 y = clip.top; y <= clip.bottom; y++)
            h = SceneHash(h, ObjDisplayPixel(clip.left, y), (size_t)(clip.right - clip.left + 1) * 4);
        EXPECT_EQ(cs.hash, h) << h;
    }
}

TEST_F(ObjRowImage, ImageScenesKeepTheirBytes)
{
    struct Case { u32 bpp; u64 hash; } cases[] = { { 4, 631875755074827057ull }, { 5, 2456213435976359376ull } };
    for (const Case &cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.bpp << " bytes");
        const u32 w = 71, h = 53;
        vitest::TestImage img(w, h, cs.bpp);
        for (u32 y = 0; y < h; y++) ASSERT_EQ(0, img.PutPattern(5, y));
        SceneRng rng(77u + cs.bpp);
        const PolyRect clip = { 0, 0, (i32)w - 1, (i32)h - 1 };
        ObjRowRender rr{};
        rr.rr_window = (PvHandle)&img.vi;
        rr.rr_clip = clip;
        rr.rr_intoImage = 1;
        rr.rr_imageBpp = (u8)cs.bpp;
        SceneGradient grad = { cs.bpp };
        rr.rr_gradientRow = SceneGradientRow;
        rr.rr_gradientCtx = &grad;
        PolyTarget t{};
        t.pt_map = Identity;
        t.pt_intoImage = 1;
        t.pt_pixelSize = ObjRowPixelSize(&rr);
        ObjRowSinkInit(&rr, &t.pt_sink);
        DrawScene(rng, clip, rr, t, 120, true);
        EXPECT_TRUE(vitest::Boxes().empty());
        u64 hash = 1469598103934665603ull;
        for (u32 y = 0; y < h; y++) {
            std::vector<u8> row((size_t)w * cs.bpp);
            ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, w - 1, y, 0));
            hash = SceneHash(hash, row.data(), row.size());
        }
        EXPECT_EQ(cs.hash, hash) << hash;
    }
}

// Solid even-odd fills hand their rows' full runs to the full-run writer
// without cells: large random polygons (stars, some of two contours, some
// crossing the clip) must lay the same bytes as through the cells alone,
// on the display, through a crop mask and into image rows.
TEST_F(ObjRowImage, FullRunsLayWhatTheCellsLay)
{
    const PolyRect clip = { -3, 0, 300, 70 };
    const PolyRect imageClip = { 0, 0, 300, 70 };
    struct Case { const char *name; int target; } cases[] = { { "display", 0 }, { "cropped", 1 }, { "image", 2 } };
    static const u8 opacities[] = { 255, 255, 200, 60 };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        std::vector<u8> laid[2];
        for (int withRuns = 0; withRuns < 2; withRuns++) {
            const PolyRect &c = cs.target == 2 ? imageClip : clip;
            vitest::TestImage img(301, 71, 4);
            // Image pixels of alpha 0 (every third) take the source alpha.
            for (u32 y = 0; y < 71; y++) {
                std::vector<u8> row = img.Row(3, y);
                for (size_t x = 0; x < 301; x += 3) row[x * 4 + 3] = 0;
                ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, row.data(), 0, 300, y, VIPUT_NODISPLAY));
            }
            Display disp(c);
            if (cs.target == 1) {
                ASSERT_EQ(1, ObjCoverageMaskAlloc(&c));
                ObjRowStateGet()->ors_maskBuilding = 1;
                Render m(Solid(255, 1), c);
                ASSERT_EQ(POLY_DONE, m.Draw(Rect(40, 20, 900, 200), 1));
                ObjRowStateGet()->ors_maskBuilding = 0;
                ObjRowStateGet()->ors_masked = 1;
            }
            SceneRng rng(4242u + (u32)cs.target);
            for (int k = 0; k < 30; k++) {
                Render r(Solid(opacities[rng.range(0, 3)], (u8)rng.range(0, 1)), c, cs.target == 2,
                         (PvHandle)&img.vi, 4);
                r.rr.rr_fillColour = Colour((u8)rng.next(), (u8)rng.next(), (u8)rng.next());
                if (!withRuns) r.t.pt_sink.sk_fullCoverageSpan = nullptr;
                const i32 cx = rng.range(-20, 320) * 4, cy = rng.range(-10, 80) * 4, size = rng.range(20, 160) * 4;
                std::vector<Contour> shape;
                for (int n = rng.range(1, 2); n > 0; n--) {
                    Contour pts;
                    const int points = rng.range(3, 12);
                    for (int i = 0; i < points; i++)
                        pts.push_back({ cx + rng.range(-size, size), cy + rng.range(-size / 2, size / 2) });
                    pts.push_back(pts[0]);
                    shape.push_back(pts);
                }
                std::vector<ContourEntry> list;
                for (const Contour &ct : shape) list.push_back({ (i32)ct.size(), ct.data() });
                list.push_back({ 0, nullptr });
                PolyRect sc = { c.left * 4, c.top * 4, c.right * 4 + 3, c.bottom * 4 + 3 };
                ASSERT_NE(POLY_FAILED, PolyRender(list.data(), &r.st, 1, &sc, POLY_PASS_ALL, 0, &r.t));
                // Every shape's pixels, before later ones cover them.
                for (i32 y = c.top; y <= c.bottom; y++) {
                    if (cs.target == 2) {
                        std::vector<u8> row(301 * 4);
                        ASSERT_EQ(0, VIRecordGetRow(&img.vi, row.data(), 0, 300, (u32)y, 0));
                        laid[withRuns].insert(laid[withRuns].end(), row.begin(), row.end());
                    } else {
                        const u8 *p = ObjDisplayPixel(c.left, y);
                        laid[withRuns].insert(laid[withRuns].end(), p, p + (size_t)(c.right - c.left + 1) * 4);
                    }
                }
            }
        }
        EXPECT_TRUE(laid[0] == laid[1]);
    }
}

}  // namespace
