// One object's render with its attributes: soft borders against the mean
// of the shape's mask, the cast shadow against the shape moved by the
// offset, the order of the back and objects passes, and the attributes
// kept through every return, failures included.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "common/drawimage.h"
#include "common/rgb.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/objrow.h"
#include "objects/render/objshadow.h"
#include "shell/report.h"

namespace {

// Width and height of the test image in pixels. The planes that Render hands back hold Side * Side
// entries in row order, so pixel (x, y) sits at y * Side + x, times 4 when all colour bytes are
// kept.
const i32 Side = 64;

int Boxes;
// Stands in for the message box during a test: it answers OK at once, so nothing waits for a user,
// and counts the calls so a test can tell whether a failure was reported.
int Box(PvHandle, const char *, const char *, u32) { Boxes++; return PV_IDOK; }

// Takes the channels in the order they lie in a display pixel, blue first, and swaps them for Rgb.
// Colour(0, 0, 255) is therefore pure red.
ColorRec Colour(u8 b, u8 g, u8 r) { return Rgb(r, g, b); }

// Holds one object on a small Draw image. A test sets the object's attributes, builds its contour
// with Shape and reads the pixels back through Render, which can be called repeatedly because each
// call allocates and frees its own display rows.
class Shadowed : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    ObjRecord *o = nullptr;
    MessageBoxSeamFn savedBox = nullptr;
    // Owns the points that list[0] refers to, so it must outlive each render and is only changed
    // through Shape.
    std::vector<PolyPoint> pts;
    ContourEntry list[2] = {};

    void SetUp() override {
        Boxes = 0;
        savedBox = MessageBoxSeam;
        MessageBoxSeam = Box;
        ObjDisplayServicesReset();
        vi.vi_bytesPerPixel = 4;
        w = DrawWorldOpen(&vi, Side, Side, VIWIN_DRAW);
        o = ObjNew();
        o->or_kind = OBJ_CLOSED_PATH;
        // Starts from a plain opaque white fill without shadow, edge or softness, so that the
        // alpha plane of a render is the mask of the shape alone. Tests switch on just what they
        // examine.
        ObjAttributes *a = o->or_attr;
        a->oa_shadowOn = 0;
        a->oa_nibShape = OBJ_NIB_NONE;
        a->oa_fillKind = OBJ_FILL_SOLID;
        a->oa_fillOpacity = 255;
        a->oa_fillSoftness = 0;
        a->oa_fillTranslucent = 0;
        a->oa_points[0].gp_colour = Colour(255, 255, 255);
    }
    // Runs even when an ASSERT leaves the test body early, so the allocation failures are disarmed
    // here as well and cannot reach the next test.
    void TearDown() override {
        ObjFree(o);
        ObjWorldFree(w);
        ObjDisplayRowsFree();
        ObjDisplayServicesReset();
        MessageBoxSeam = savedBox;
        ObjShadowSetAllocFailure(0);
        PolySetAllocFailure(0);
    }
    // Converts a length rather than a position: the mapped origin is subtracted, which cancels any
    // offset in the view's mapping.
    i32 Units(i32 pixels) {
        i32 x = pixels, y = 0;
        ObjView v;
        ObjViewOf(&vi, &v);
        ImageToObj(&x, &y, &v);
        i32 x0 = 0, y0 = 0;
        ImageToObj(&x0, &y0, &v);
        return x - x0;
    }
    // The closed contour of image-pixel points, moved by (dx, dy) object units.
    void Shape(const std::vector<PolyPoint> &pixels, i32 dx = 0, i32 dy = 0) {
        // The list must not be empty, since the first point is repeated to close the contour:
        // three corners give four points. The entry is filled in after the last push_back, because
        // growing the vector can move its storage, and a second entry with count 0 ends the list.
        ObjView v;
        ObjViewOf(&vi, &v);
        pts.clear();
        for (PolyPoint p : pixels) {
            ImageToObj(&p.x, &p.y, &v);
            // The shift is added after the mapping because it is already in object units.
            pts.push_back({ p.x + dx, p.y + dy });
        }
        pts.push_back(pts.front());
        list[0] = { (i32)pts.size(), pts.data() };
        list[1] = { 0, nullptr };
    }
    // Renders into fresh zeroed display rows of the whole view; the alpha plane.
    int Render(PolyRect clip, std::vector<u8> *alpha, std::vector<u8> *rgba = nullptr) {
        // The rows span the whole view whatever the clip, so a caller can also check that nothing
        // was drawn outside the clip.
        const PolyRect all = { 0, 0, Side - 1, Side - 1 };
        EXPECT_EQ(1, ObjDisplayRowsAlloc(&all));
        // The render gets a copy, which is then compared with the original: the clip rectangle
        // must come back unchanged.
        PolyRect c = clip;
        int r = ObjRenderShadowed(list, o->or_attr, 0, &c, 0, 0, &vi, o, 0, o->or_transform);
        EXPECT_EQ(0, std::memcmp(&c, &clip, sizeof c));
        if (alpha) alpha->assign((size_t)Side * Side, 0);
        if (rgba) rgba->assign((size_t)Side * Side * 4, 0);
        for (i32 y = 0; y < Side; y++)
            for (i32 x = 0; x < Side; x++) {
                const u8 *p = ObjDisplayPixel(x, y);
                if (alpha) (*alpha)[(size_t)y * Side + x] = p[3];
                if (rgba) std::memcpy(&(*rgba)[((size_t)y * Side + x) * 4], p, 4);
            }
        // The pixels have been copied out by now; the next call then starts from new rows instead
        // of compositing over this result.
        ObjDisplayRowsFree();
        return r;
    }
};

std::vector<PolyPoint> RandomPolygon(std::mt19937 &rng)
{
    // Both ranges include their ends: 3 to 8 corners, each coordinate from -10 to 74. Corners can
    // lie outside the image, so shapes also get cut by its borders and by the clip.
    std::uniform_int_distribution<i32> pos(-10, Side + 10), count(3, 8);
    std::vector<PolyPoint> p((size_t)count(rng));
    for (PolyPoint &q : p) q = { pos(rng), pos(rng) };
    return p;
}

TEST_F(Shadowed, SoftEdgesAreTheMaskMeanOverTheSquare)
{
    // The mask is the sharp render over the clip grown by r (outside it
    // counts as empty); each blurred pixel is the mean of its (2r + 1)^2
    // square, laid as an alpha over an empty pixel.
    std::mt19937 rng(1717);
    // Leaves room for the largest radius: grown by 6 it becomes { 2, 0, 61, 63 }, still inside the
    // 64 pixel image, so no square of a clip pixel reaches past the mask.
    const PolyRect clip = { 8, 6, 55, 57 };
    for (int shape = 0; shape < 12; shape++) {
        Shape(RandomPolygon(rng));
        for (i32 r = 1; r <= 6; r++) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " radius " << r);
            std::vector<u8> mask, soft;
            o->or_attr->oa_fillSoftness = 0;
            // The sharp mask needs the larger clip because the mean of a pixel on the clip's
            // border takes in pixels up to r beyond it.
            ASSERT_EQ(1, Render({ clip.left - r, clip.top - r, clip.right + r, clip.bottom + r }, &mask));
            o->or_attr->oa_fillSoftness = Units(r);
            ASSERT_EQ(1, Render(clip, &soft));
            const i32 n = 2 * r + 1;
            for (i32 y = 0; y < Side; y++)
                for (i32 x = 0; x < Side; x++) {
                    u32 want = 0;
                    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom) {
                        u32 sum = 0;
                        for (i32 j = y - r; j <= y + r; j++)
                            for (i32 i = x - r; i <= x + r; i++)
                                if (i >= 0 && j >= 0 && i < Side && j < Side) sum += mask[(size_t)j * Side + i];
                        const u32 m = sum / (u32)(n * n);
                        // Laying the mean over an empty pixel scales it by 255 / 256 and
                        // truncates, so 128 becomes 127. A full 255 is a case of its own, as the
                        // formula would turn it into 254.
                        want = m == 0 ? 0 : m < 255 ? (255 * m) >> 8 : 255;
                    }
                    ASSERT_EQ(want, soft[(size_t)y * Side + x]) << x << "," << y;
                }
        }
    }
    // None of these renders may have raised a message.
    EXPECT_EQ(0, Boxes);
}

TEST_F(Shadowed, SoftnessOfOnePixelAlongAStraightBorder)
{
    Shape({ { 10, 10 }, { 50, 10 }, { 50, 50 }, { 10, 50 } });
    o->or_attr->oa_fillSoftness = Units(1);
    std::vector<u8> soft, sharp;
    ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, &soft));
    o->or_attr->oa_fillSoftness = 0;
    ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, &sharp));
    // Find the sharp border on the middle row and look either side of it.
    const i32 y = 30;
    i32 left = 0;
    while (left < Side && sharp[(size_t)y * Side + left] == 0) left++;
    ASSERT_LT(left, Side);
    // Radius 1 averages 3 x 3 pixels. On the first covered column six of nine are 255, mean 170,
    // which gives 169. One column further out three of nine are covered, mean 85, giving 84. One
    // column further in all nine are covered and the pixel stays 255.
    EXPECT_EQ((255u * 170) >> 8, soft[(size_t)y * Side + left]);
    EXPECT_EQ((255u * 85) >> 8, soft[(size_t)y * Side + left - 1]);
    EXPECT_EQ(255, soft[(size_t)y * Side + left + 1]);
}

TEST_F(Shadowed, ShadowOfSoftnessZeroIsTheShapeMovedInTheShadowColour)
{
    // Fill opacity 0 leaves only the shadow; it must equal the shape
    // itself filled in the shadow colour at the offset.
    struct Case { i32 distance, angle; } cases[] = { { 5, 0 }, { 7, 450 }, { 9, 1350 }, { 4, 2700 }, { 6, 3150 } };
    const std::vector<PolyPoint> poly = { { 12, 14 }, { 40, 9 }, { 47, 38 }, { 20, 44 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.angle);
        ObjAttributes *a = o->or_attr;
        // Rebuilt for each case, because the end of the previous one left the contour moved.
        Shape(poly);
        a->oa_shadowOn = 1;
        a->oa_shadowOnBackground = 0;
        a->oa_shadowDistance = Units(c.distance);
        a->oa_shadowAngle = c.angle;
        a->oa_shadowSoftness = 0;
        a->oa_shadowOpacity = 255;
        a->oa_shadowColour = Colour(10, 20, 200);
        a->oa_fillOpacity = 0;
        std::vector<u8> shadow, moved;
        ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, nullptr, &shadow));
        // The offset as the device sees it (whole pixels, the mapping's
        // rounding), back in object units.
        i32 dx, dy;
        AngleOffset(c.angle, a->oa_shadowDistance, &dx, &dy);
        ObjView v;
        ObjViewOf(&vi, &v);
        ObjLengthToDevice(&dx, &dy, &v);
        // The offset is now a count of whole pixels, so multiplying by the length of one pixel
        // moves the contour by exact pixel steps.
        Shape(poly, dx * Units(1), dy * Units(1));
        a->oa_shadowOn = 0;
        a->oa_fillOpacity = 255;
        a->oa_points[0].gp_colour = Colour(10, 20, 200);
        ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, nullptr, &moved));
        a->oa_points[0].gp_colour = Colour(255, 255, 255);
        EXPECT_TRUE(shadow == moved);
        // Two empty renders would also be equal, so count the pixels with a nonzero alpha, which
        // is every fourth byte from index 3.
        size_t drawn = 0;
        for (size_t k = 3; k < moved.size(); k += 4) drawn += moved[k] != 0;
        EXPECT_GT(drawn, 200u);
    }
}

TEST_F(Shadowed, BackPassDrawsOnlyShadowsCastOnTheBackground)
{
    // Shadow on the back: nothing in the objects pass but the object; in
    // the back pass only the shadow. Open paths cast none.
    Shape({ { 10, 10 }, { 30, 10 }, { 30, 30 }, { 10, 30 } });
    ObjAttributes *a = o->or_attr;
    a->oa_shadowOn = 1;
    a->oa_shadowOnBackground = 1;
    a->oa_shadowDistance = Units(20);
    a->oa_shadowAngle = 900;
    a->oa_shadowOpacity = 255;
    a->oa_shadowColour = Colour(0, 0, 255);
    // Each case gives the pass, the object's kind, and whether white object pixels and red shadow
    // pixels must appear.
    struct Case { int back; u8 kind; bool object, shadow; } cases[] = {
        { 0, OBJ_CLOSED_PATH, true, false }, { 1, OBJ_CLOSED_PATH, false, true }, { 1, OBJ_OPEN_PATH, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "back " << c.back << " kind " << (int)c.kind);
        o->or_kind = c.kind;
        // The pass is read from shared display state, not from an argument of Render, so it is set
        // just for this render and put back to the objects pass afterwards.
        ObjDisplayStateGet()->ds_shadowPass = c.back;
        std::vector<u8> px;
        ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, nullptr, &px));
        ObjDisplayStateGet()->ds_shadowPass = 0;
        bool white = false, red = false;
        for (size_t k = 0; k < px.size(); k += 4) {
            // Untouched pixels are all zeros and match neither test, since both ask for 255 in the
            // red byte.
            white |= px[k] == 255 && px[k + 1] == 255 && px[k + 2] == 255;
            red |= px[k] == 0 && px[k + 1] == 0 && px[k + 2] == 255 && px[k + 3] == 255;
        }
        EXPECT_EQ(c.object, white);
        EXPECT_EQ(c.shadow, red);
    }
}

TEST_F(Shadowed, AttributesComeBackAfterEveryReturnAndFailure)
{
    Shape({ { 5, 5 }, { 50, 8 }, { 40, 55 } });
    ObjAttributes *a = o->or_attr;
    a->oa_shadowOn = 1;
    a->oa_shadowDistance = Units(3);
    a->oa_shadowSoftness = Units(2);
    a->oa_shadowOpacity = 140;
    a->oa_fillSoftness = Units(3);
    a->oa_nibShape = OBJ_NIB_RECT;
    a->oa_nibWidth = a->oa_nibHeight = Units(2);
    a->oa_edgeSoftness = Units(1);
    a->oa_edgeOpacity = 255;
    a->oa_edgePaintKind = OBJ_FILL_SOLID;
    // A full copy by value, so the byte comparisons below catch a change in any attribute, not
    // just in those set above.
    const ObjAttributes before = *a;
    ASSERT_EQ(1, Render({ 0, 0, Side - 1, Side - 1 }, nullptr));
    EXPECT_EQ(0, std::memcmp(&before, a, sizeof before));
    // Each allocation of the soft borders and of the scan converter in turn.
    for (int nth = 1; nth <= 8; nth++) {
        SCOPED_TRACE(nth);
        ObjShadowSetAllocFailure(nth);
        // Must fail for all eight values of nth, so the shadow, the soft fill and the soft edge
        // set above are all needed: with fewer soft parts the later values might never be reached.
        EXPECT_EQ(0, Render({ 0, 0, Side - 1, Side - 1 }, nullptr));
        ObjShadowSetAllocFailure(0);
        EXPECT_EQ(0, std::memcmp(&before, a, sizeof before));
        PolySetAllocFailure(nth);
        // The result is left unchecked here; only the attributes have to survive.
        Render({ 0, 0, Side - 1, Side - 1 }, nullptr);
        PolySetAllocFailure(0);
        EXPECT_EQ(0, std::memcmp(&before, a, sizeof before));
    }
    EXPECT_GT(Boxes, 0);
    // A bitmap fill cancelled while its shadow is prepared returns 0.
    a->oa_fillKind = OBJ_FILL_BITMAP;
    a->oa_maskWord = 1;
    // A new snapshot, because the fill kind and mask word now differ from the first one.
    const ObjAttributes bitmap = *a;
    ObjDisplay.ds_bitmapFill = [](ObjRecord *, VirtualImage *, i32, i32) {
        ObjDisplayStateGet()->ds_cancelCode = 1;
        return 1;
    };
    EXPECT_EQ(0, Render({ 0, 0, Side - 1, Side - 1 }, nullptr));
    ObjDisplayStateGet()->ds_cancelCode = 0;
    EXPECT_EQ(0, std::memcmp(&bitmap, a, sizeof bitmap));
}

TEST(BoxBlur, SlidingSumsEqualTheSquareMeanAtAnyRadius)
{
    std::mt19937 rng(7);
    // The side of the square, from a single pixel, where the output equals the input, to 65, wider
    // than the 40 pixels of output.
    for (i32 n : { 1, 3, 5, 13, 65 }) {
        SCOPED_TRACE(n);
        // The square for output x covers columns x to x + n - 1, so 40 outputs need n - 1 extra
        // columns: 44 for n = 5. The n + 20 rows allow 21 vertical positions.
        const i32 outWidth = 40, cols = outWidth + n - 1, rows = n + 20;
        std::vector<std::vector<u8>> mask((size_t)rows, std::vector<u8>((size_t)cols));
        for (auto &row : mask)
            for (u8 &v : row) v = (u8)(rng() % 3 == 0 ? 255 : rng() % 256);
        // The ring holds the n mask rows under the square. The running sums are declared outside
        // the row loop because the same array is passed to every call, with y == 0 marking the
        // first.
        std::vector<std::vector<u8>> ring((size_t)n);
        std::vector<u8 *> ringPtr((size_t)n);
        std::vector<const u8 *> ordered((size_t)n);
        std::vector<u32> sums((size_t)cols + 1, 0);
        std::vector<u8> out((size_t)outWidth);
        for (i32 i = 0; i < n; i++) { ring[i] = mask[i]; ringPtr[i] = ring[i].data(); }
        i32 oldest = 0;
        for (i32 y = 0; y + n <= rows; y++) {
            if (y > 0) {
                // The newest row overwrites the one that just left the square. With n = 3 and y =
                // 1, oldest is 1, so slot (1 + 2) % 3 = 0 drops row 0 and takes row 3. Rows have
                // equal length, so the copy reuses the slot's storage and ringPtr stays valid.
                ring[(size_t)((oldest + n - 1) % n)] = mask[(size_t)(y + n - 1)];
            }
            BoxBlurRows(out.data(), ringPtr.data(), ordered.data(), sums.data(), outWidth, oldest, y == 0, n);
            for (i32 x = 0; x < outWidth; x++) {
                // The expected value is summed afresh from the full mask, independent of the ring,
                // and the division truncates.
                u32 s = 0;
                for (i32 j = 0; j < n; j++)
                    for (i32 i = 0; i < n; i++) s += mask[(size_t)(y + j)][(size_t)(x + i)];
                ASSERT_EQ(s / (u32)(n * n), out[(size_t)x]) << x << "," << y;
            }
            // Keeps oldest equal to y % n for the next y, the slot that holds the top row of the
            // square.
            oldest = (oldest + 1) % n;
        }
    }
}

} // namespace
