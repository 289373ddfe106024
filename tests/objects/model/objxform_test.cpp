// Object transforms (apply, invert, compose) and the mappings between
// object space, image pixels, window pixels and the 4x render device.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "objects/model/objxform.h"

namespace {

ObjTransform Xf(i32 cx, i32 cy, i32 skew, i32 w0, i32 h0, i32 w, i32 h, i32 angle,
                i32 tx = 0, i32 ty = 0)
{
    return ObjTransform{ cx, cy, skew, w0, h0, w, h, angle, tx, ty };
}

void Apply(const ObjTransform &t, i32 *x, i32 *y)
{
    double s = 0, c = 1;
    AngleSinCos(t.ot_angle, &s, &c);
    XformApply(&t, x, y, s, c);
}

void Inverse(const ObjTransform &t, i32 *x, i32 *y)
{
    double s = 0, c = 1;
    AngleSinCos(t.ot_angle, &s, &c);
    XformInverse(&t, x, y, s, c);
}

// ==== angles ====================================================================

TEST(ObjXform, AngleSinCosWholeDegrees)
{
    double s = 7.0, c = 7.0;
    AngleSinCos(0, &s, &c);                 // 0 writes nothing
    EXPECT_EQ(s, 7.0);
    EXPECT_EQ(c, 7.0);

    double s45, c45, c2;
    AngleSinCos(450, &s45, &c45);
    AngleSinCos(455, &s, &c2);              // tenths below a degree drop
    EXPECT_EQ(s, s45);
    EXPECT_EQ(c2, c45);
    AngleSinCos(-455, &s, &c2);
    EXPECT_EQ(s, -s45);
    EXPECT_EQ(c2, c45);
    for (i32 a : { 3605, 5, -9, 7200, -3600 }) {
        AngleSinCos(a, &s, &c2);
        EXPECT_EQ(s, 0.0) << a;
        EXPECT_EQ(c2, 1.0) << a;
    }
    AngleSinCos(4050, &s, &c2);             // 405 degrees turn like 45
    EXPECT_EQ(s, s45);

    // The table holds sin and cos of d * 6.2831854 / 360 radians.
    for (int d = -359; d <= 359; d++) {
        AngleSinCos(d * 10 + (d < 0 ? -3 : 3), &s, &c2);
        double rad = (d * 6.2831854) * 0.002777777777777778;
        ASSERT_NEAR(s, std::sin(rad), 1e-15) << d;
        ASSERT_NEAR(c2, std::cos(rad), 1e-15) << d;
    }
}

TEST(ObjXform, RotateAndOffsetTruncate)
{
    // 2 pi is written 6.2831854, so a quarter turn has sin just below 1 and
    // a tiny negative cos: every result truncates toward zero.
    struct Case { i32 angle, x, y, wantX, wantY; } rot[] = {
        { 900, 1000, 0, 0, -999 },
        { 900, 0, 1000, 999, 0 },
        { -900, 1000, 0, 0, 999 },
        { 1800, 1000, 500, -1000, -499 },
        { 450, 1000, 0, 707, -707 },
        { 0, 123, 456, 123, 456 },
    };
    for (const Case &c : rot) {
        SCOPED_TRACE(c.angle);
        double s = 0, co = 1;
        AngleSinCos(c.angle, &s, &co);
        i32 x = c.x, y = c.y;
        RotatePoint(c.angle, &x, &y, s, co);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
    struct Off { i32 angle, length, x, y; } off[] = {
        { 0, 100, 0, 100 }, { 900, 100, 99, 0 }, { 1800, 100, 0, -99 },
        { 2700, 100, -99, 0 }, { 450, 100, 70, 70 }, { -450, 100, -70, 70 },
    };
    for (const Off &o : off) {
        SCOPED_TRACE(o.angle);
        i32 x = -1, y = -1;
        AngleOffset(o.angle, o.length, &x, &y);
        EXPECT_EQ(x, o.x);
        EXPECT_EQ(y, o.y);
    }
}

// ==== the transform ===========================================================

TEST(ObjXform, InitFromRectangle)
{
    struct Case { ObjRect r; i32 cx, cy, w, h; } cases[] = {
        { { 0, 0, 3, 3 }, 1, 1, 3, 3 },
        { { -3, -3, 0, 0 }, -2, -2, 3, 3 },
        { { 5, 9, 5, 2 }, 5, 5, 1, 1 },                 // no positive size
        { { -10000, -10000, 10000, 10000 }, 0, 0, 20000, 20000 },
        { { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, -1, -1, INT_MAX, INT_MAX },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r.left);
        ObjTransform t;
        memset(&t, 0x55, sizeof t);
        XformInit(&t, &c.r);
        EXPECT_EQ(t.ot_centreX, c.cx);
        EXPECT_EQ(t.ot_centreY, c.cy);
        EXPECT_EQ(t.ot_width0, c.w);
        EXPECT_EQ(t.ot_width, c.w);
        EXPECT_EQ(t.ot_height0, c.h);
        EXPECT_EQ(t.ot_height, c.h);
        EXPECT_EQ(t.ot_skew, 0);
        EXPECT_EQ(t.ot_angle, 0);
        EXPECT_EQ(t.ot_transX, 0);
        EXPECT_EQ(t.ot_transY, 0);
    }
}

TEST(ObjXform, ApplyHandCases)
{
    struct Case { const char *name; ObjTransform t; i32 x, y, wantX, wantY; } cases[] = {
        { "identity", Xf(100, 200, 0, 100, 100, 100, 100, 0), 37, -5, 37, -5 },
        { "scale and move", Xf(100, 200, 0, 100, 100, 200, 50, 0, 10, 20), 150, 250, 210, 245 },
        { "skew uses the unscaled y", Xf(100, 200, 50, 100, 100, 100, 200, 0), 100, 300, 150, 400 },
        { "skew truncates toward zero", Xf(0, 0, 50, 100, 100, 100, 100, 0), 0, -1, 0, -1 },
        { "quarter turn", Xf(100, 200, 0, 100, 100, 100, 100, 900), 200, 200, 100, 101 },
        { "half turn folded into sizes", Xf(0, 0, 0, 100, 100, -100, -100, 0), 30, 40, -30, -40 },
        { "zero creation size skips the steps", Xf(0, 0, 9, 0, 0, 50, 50, 0), 30, 40, 30, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        i32 x = c.x, y = c.y;
        Apply(c.t, &x, &y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

// Inverse after apply returns the point to within the truncation of each
// step (a unit or two, more where a scale shrinks).
TEST(ObjXform, InverseUndoesApply)
{
    const ObjTransform ts[] = {
        Xf(0, 0, 0, 100, 100, 100, 100, 0, 500, -300),
        Xf(1000, -2000, 0, 400, 300, 800, 600, 455),
        Xf(-5000, 5000, 120, 400, 300, 500, 350, -1234, 77, 88),
        Xf(0, 0, -300, 1000, 1000, -1000, -1000, 1800),
        Xf(20000, 10000, 40, 600, 900, 300, 450, 2705, -1000, 1000),
        Xf(0, 0, 0, 32768, 24576, 65536, 49152, 3599),
    };
    for (const ObjTransform &t : ts) {
        SCOPED_TRACE(testing::Message() << t.ot_angle << " " << t.ot_skew);
        int tol = 4 + (t.ot_width0 > std::abs(t.ot_width) || t.ot_height0 > std::abs(t.ot_height) ? 2 : 0);
        for (i32 px = -3000; px <= 3000; px += 750)
            for (i32 py = -3000; py <= 3000; py += 750) {
                i32 x = t.ot_centreX + px, y = t.ot_centreY + py;
                Apply(t, &x, &y);
                Inverse(t, &x, &y);
                ASSERT_NEAR(x, t.ot_centreX + px, tol) << px << "," << py;
                ASSERT_NEAR(y, t.ot_centreY + py, tol) << px << "," << py;
            }
    }
}

TEST(ObjXform, LargeScalesSaturate)
{
    ObjTransform t = Xf(0, 0, 0, 1, 1, INT_MAX, INT_MIN, 0, INT_MAX, 0);
    i32 x = 1000, y = 1000;
    Apply(t, &x, &y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MIN);
    ObjTransform r = Xf(INT_MAX, INT_MIN, 0, 100, 100, 100, 100, 450);
    x = INT_MIN; y = INT_MAX;
    Apply(r, &x, &y);                        // differences beyond 32 bits
    Inverse(r, &x, &y);
    SUCCEED();
    ObjTransform k = Xf(0, 0, INT_MAX, 1, 1, 1, 1, 0);
    x = 0; y = INT_MAX;
    Apply(k, &x, &y);
    EXPECT_EQ(x, INT_MAX);
}

// ==== composition ===============================================================

// Applying the composed transform places points where inner then outer
// would, to within `tol`.
void ExpectComposes(const ObjTransform &outer, ObjTransform inner, int tol)
{
    ObjTransform r;
    ObjTransform innerCopy = inner;
    XformCompose(&r, &outer, &innerCopy);
    i32 hw = inner.ot_width0 / 2, hh = inner.ot_height0 / 2;
    const i32 pts[][2] = { { 0, 0 }, { -hw, -hh }, { hw, -hh }, { -hw, hh }, { hw, hh }, { hw / 3, -hh / 2 } };
    for (const auto &p : pts) {
        i32 x1 = inner.ot_centreX + p[0], y1 = inner.ot_centreY + p[1];
        i32 x2 = x1, y2 = y1;
        Apply(inner, &x1, &y1);
        Apply(outer, &x1, &y1);
        Apply(r, &x2, &y2);
        EXPECT_NEAR(x2, x1, tol) << p[0] << "," << p[1];
        EXPECT_NEAR(y2, y1, tol) << p[0] << "," << p[1];
    }
}

TEST(ObjXform, ComposeMoveAndTurn)
{
    ObjTransform outer = Xf(0, 0, 0, 100, 100, 100, 100, 3000, 50, 0);
    ObjTransform inner = Xf(10, 20, 7, 40, 30, 80, -30, 4000, 5, 5);
    ObjTransform r, in2 = inner;
    XformCompose(&r, &outer, &in2);
    EXPECT_EQ(in2.ot_angle, 4000);             // not reduced in this case
    EXPECT_EQ(r.ot_angle, 7000);               // the sum, not reduced
    EXPECT_EQ(r.ot_centreX, 10);
    EXPECT_EQ(r.ot_skew, 7);
    EXPECT_EQ(r.ot_width0, 40);
    EXPECT_EQ(r.ot_width, 80);
    EXPECT_EQ(r.ot_height, -30);
    i32 px = 15, py = 25;
    Apply(outer, &px, &py);
    EXPECT_EQ(r.ot_transX, px - 10);
    EXPECT_EQ(r.ot_transY, py - 20);
    ExpectComposes(outer, inner, 3);
}

TEST(ObjXform, ComposeQuarterTurns)
{
    // Inner at 900, outer doubling the width: the height doubles.
    ObjTransform outer = Xf(0, 0, 0, 100, 100, 200, 100, 0, 30, -40);
    ObjTransform inner = Xf(500, 300, 0, 400, 200, 400, 200, 4500);   // 4500 reduces to 900
    ObjTransform r, in2 = inner;
    XformCompose(&r, &outer, &in2);
    EXPECT_EQ(in2.ot_angle, 900);              // reduced in place
    EXPECT_EQ(r.ot_width, 400);
    EXPECT_EQ(r.ot_height, 400);
    EXPECT_EQ(r.ot_angle, 900);
    inner.ot_angle = 900;
    ExpectComposes(outer, inner, 3);
    // 0 and 1800 scale each axis by its own factor.
    for (i32 a : { 0, 1800, 2700 }) {
        SCOPED_TRACE(a);
        ObjTransform o2 = Xf(-100, 50, 0, 100, 100, 300, 50, 1800);
        ObjTransform i2 = Xf(500, 300, 0, 400, 200, 600, 100, a, 10, 10);
        ExpectComposes(o2, i2, 3);
    }
}

TEST(ObjXform, ComposeThroughCorners)
{
    struct Case { const char *name; ObjTransform outer, inner; } cases[] = {
        { "turned, scaled, mirrored", Xf(0, 0, 10, 100, 100, 130, 70, -450),
          Xf(1000, 500, 0, 800, 400, 1200, -400, 300) },
        { "inner skew", Xf(200, 200, 0, 100, 100, 150, 100, 0),
          Xf(0, 0, 200, 1000, 600, 1000, 600, 900) },
        { "outer skew", Xf(0, 0, 30, 100, 100, 100, 100, 1200, 100, 100),
          Xf(-400, 0, 0, 600, 600, 600, 600, 100) },
        { "negative inner angle", Xf(0, 0, 0, 100, 100, 80, 120, 650),
          Xf(300, 300, 50, 900, 500, 900, 500, -1300) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ObjTransform r, in2 = c.inner;
        XformCompose(&r, &c.outer, &in2);
        EXPECT_EQ(r.ot_angle % 10, 0);          // whole degrees
        EXPECT_EQ(r.ot_width0, c.inner.ot_width0);
        EXPECT_EQ(r.ot_height0, c.inner.ot_height0);
        // Whole-degree angles: allow about a degree's worth at the corners.
        ExpectComposes(c.outer, c.inner, 25);
    }
}

// When the corners come out level and the angles add up to a half turn,
// width, height and skew all take the half turn's sign: the result turns
// the object round, it does not mirror it.
TEST(ObjXform, ComposeLevelHalfTurn)
{
    ObjTransform outer = Xf(-5000, 0, 0, 100, 100, 150, 100, 1800);
    ObjTransform inner = Xf(0, 0, 200, 1000, 600, 1000, 600, 0);
    ObjTransform r, in2 = inner;
    XformCompose(&r, &outer, &in2);
    EXPECT_EQ(r.ot_angle, 1800);
    EXPECT_EQ(r.ot_width, 1500);
    EXPECT_GT(r.ot_height, 590);
    ExpectComposes(outer, inner, 3);
}

TEST(ObjXform, ComposeZeroWidthAndAliasing)
{
    ObjTransform outer = Xf(0, 0, 0, 100, 100, 200, 100, 0);
    ObjTransform thin = Xf(0, 0, 0, 1, 400, 1, 400, 450);
    ObjTransform r, in2 = thin;
    XformCompose(&r, &outer, &in2);
    EXPECT_EQ(r.ot_width, 0);
    EXPECT_EQ(r.ot_skew, 1);

    // The result may be the inner or the outer record itself.
    ObjTransform o = Xf(10, 10, 5, 100, 100, 120, 90, 333);
    ObjTransform i = Xf(300, -200, 0, 500, 300, 500, 300, 4321, 7, 7);
    ObjTransform iCopy = i, want;
    XformCompose(&want, &o, &iCopy);
    ObjTransform same = i;
    XformCompose(&same, &o, &same);
    EXPECT_EQ(memcmp(&same, &want, sizeof want), 0);
    ObjTransform o2 = o, i2 = i;
    XformCompose(&o2, &o2, &i2);
    EXPECT_EQ(memcmp(&o2, &want, sizeof want), 0);
}

// ==== mappings ==================================================================

struct ViewFixture : public ::testing::Test {
    ObjMapping map;
    ObjView view;
    void SetUp() override {
        memset(&map, 0, sizeof map);
        ObjViewInit(&view);
        view.ov_width = 1024;
        view.ov_height = 768;
        view.ov_scrollX = 5;
        view.ov_scrollY = 7;
        view.ov_viewRect = { 0, 0, 800, 600 };
        view.ov_windowFlags = OBJ_WINDOW_DRAW;
        view.ov_map = &map;
        ObjSetViewMapping(&view);
    }
    void Map(void (*fn)(i32 *, i32 *, const ObjView *), i32 x, i32 y, i32 wx, i32 wy) {
        fn(&x, &y, &view);
        EXPECT_EQ(x, wx);
        EXPECT_EQ(y, wy);
    }
};

TEST_F(ViewFixture, ObjectSpaceOfAnImage)
{
    EXPECT_EQ(map.om_scale, 131072);
    EXPECT_EQ(map.om_unitsPerPixel, 32);
    Map(ImageToObj, 10, 10, 320, 320);
    Map(ImageToObj, 1024, 768, 32768, 24576);
    Map(ImageToObj, -1, 0, -31, 0);            // -31.5 truncates toward zero
    Map(ObjToImage, 15, 15, 0, 0);             // 0.97
    Map(ObjToImage, 16, -48, 1, -1);
    Map(ObjToImage, -47, 0, 0, 0);
    Map(ObjImageCentre, 0, 0, 16384, 12288);
    // The taller side sets the scale.
    view.ov_width = 100;
    view.ov_height = 4096;
    ObjSetViewMapping(&view);
    EXPECT_EQ(map.om_scale, 32768);
}

TEST_F(ViewFixture, WindowMappingsOfADrawWindow)
{
    EXPECT_EQ(map.om_clip.right, 800);
    EXPECT_EQ(map.om_viewXNum, 4096);
    EXPECT_EQ(map.om_viewXDen, 131072);
    Map(ObjToWindow, 320, 320, 15, 583);
    Map(WindowToObj, 15, 583, 320, 320);
    Map(ObjToDevice, 320, 320, 15, 583);       // no supersampling: the window
    Map(ObjLengthToView, 320, 640, 10, 20);
    Map(ViewLengthToObj, 10, 20, 320, 640);
    Map(ObjLengthToDevice, 320, 640, 10, 20);

    // Zoom 2:1 on x, 1:2 on y.
    view.ov_zoomXNum = 2;
    view.ov_zoomYDen = 2;
    ObjSetViewMapping(&view);
    Map(ObjToWindow, 320, 320, 25, 600 - 12);
    Map(WindowToObj, 25, 588, 320, 320);
    Map(ObjLengthToView, 32, 32, 2, 1);        // 0.5 rounds up to 1

    // Supersampled preview: device pixels are 4x, y turned within
    // 4 x bottom + 3, so that each window row keeps its four sub-rows.
    view.ov_zoomXNum = 1;
    view.ov_zoomYDen = 1;
    ObjSetViewMapping(&view);
    ObjMapSupersample(&view);
    EXPECT_EQ(map.om_devXDen, 32768);
    EXPECT_EQ(map.om_devOriginX, 20);
    Map(ObjToDevice, 320, 320, 60, 2400 + 3 - 68);
    Map(ObjLengthToDevice, 32, 64, 4, 8);
    Map(ObjToWindow, 320, 320, 15, 583);       // the window mapping is unchanged
    ObjMapReset(&view);
    Map(ObjToDevice, 320, 320, 15, 583);
    // A supersampling flag survives a new view mapping.
    map.om_supersample = 1;
    ObjSetViewMapping(&view);
    EXPECT_EQ(map.om_devXDen, 32768);
}

TEST_F(ViewFixture, RenderIntoImage)
{
    // The render sequence: flag on, 4x, image mapping; afterwards back.
    map.om_renderIntoImage = 1;
    ObjMapSupersample(&view);
    ObjSetImageMapping(&view);
    EXPECT_EQ(map.om_clip.left, 0);
    EXPECT_EQ(map.om_clip.right, 1023);
    EXPECT_EQ(map.om_clip.bottom, 767);
    EXPECT_EQ(map.om_viewOriginX, 0);
    EXPECT_EQ(map.om_supersample, 1);
    Map(ObjToDevice, 320, 320, 40, 40);        // 4 x pixel 10, no flip
    Map(ObjToWindow, 320, 320, 10, 10);        // no flip while rendering
    ObjSetViewMapping(&view);                  // ignored while rendering
    EXPECT_EQ(map.om_clip.right, 1023);
    map.om_renderIntoImage = 0;
    ObjMapReset(&view);
    ObjSetViewMapping(&view);
    EXPECT_EQ(map.om_clip.right, 800);
    Map(ObjToWindow, 320, 320, 15, 583);
}

int CalledImageToWindow;
int OffsetImageToWindow(const ObjView *v, const i32 in[2], i32 out[2])
{
    CalledImageToWindow++;
    out[0] = in[0] + 1000;
    out[1] = in[1] + 2000;
    return 1;
}
int OffsetWindowToImage(const ObjView *, const i32 in[2], i32 out[2])
{
    out[0] = in[0] - 1000;
    out[1] = in[1] - 2000;
    return 1;
}

TEST_F(ViewFixture, OtherWindowsGoThroughTheViewMaps)
{
    view.ov_windowFlags = 0;                   // a lasso window
    view.ov_viewRect.bottom = 5000;
    view.ov_imageToWindow = OffsetImageToWindow;
    view.ov_windowToImage = OffsetWindowToImage;
    CalledImageToWindow = 0;
    Map(ObjToWindow, 320, 640, 1010, 5000 - 2020);
    EXPECT_EQ(CalledImageToWindow, 1);
    Map(WindowToObj, 1010, 5000 - 2020, 320, 640);
    Map(ImageToViewPoint, 10, 20, 1010, 5000 - 2020);
    // Magnified on either axis: both axes by the zoom, not the maps.
    view.ov_zoomXNum = 3;
    view.ov_zoomYNum = 1;
    view.ov_zoomYDen = 2;
    Map(ImageToViewPoint, 10, 21, 35, 5000 - 17);
    EXPECT_EQ(CalledImageToWindow, 2);
    // The device of another window is image pixels, 4x while supersampling.
    view.ov_zoomXNum = 1;
    view.ov_zoomYDen = 1;
    Map(ObjToDevice, 320, 640, 10, 20);
    map.om_supersample = 1;
    Map(ObjToDevice, 320, 640, 40, 80);
    // The stand-in maps by the zoom ratio alone.
    ObjViewInit(&view);
    view.ov_zoomXNum = 1; view.ov_zoomXDen = 3; view.ov_scrollX = 4;
    i32 in[2] = { 30, 0 }, out[2];
    EXPECT_EQ(ObjViewImageToWindowByZoom(&view, in, out), 0);
    EXPECT_EQ(out[0], 14);
    in[0] = 14;
    ObjViewWindowToImageByZoom(&view, in, out);
    EXPECT_EQ(out[0], 30);
}

// Small images and large zooms take the numerators and denominators past
// 32 bits; mapped points that do not fit are held at the limits.
TEST_F(ViewFixture, LargeScalesAndZooms)
{
    view.ov_width = view.ov_height = 1;        // scale 2^27
    view.ov_zoomXDen = view.ov_zoomYDen = 65535;
    view.ov_scrollX = view.ov_scrollY = 0;
    ObjSetViewMapping(&view);
    EXPECT_EQ(map.om_viewXDen, (i64)65535 << 27);
    Map(ObjToWindow, 1 << 30, 0, 1, 600);
    Map(ImageToObj, INT_MAX, INT_MIN, INT_MAX, INT_MIN);

    view.ov_width = 4096;
    view.ov_zoomXNum = view.ov_zoomYNum = 65535;
    view.ov_zoomXDen = view.ov_zoomYDen = 1;
    view.ov_scrollX = 5;
    ObjSetViewMapping(&view);
    Map(ObjToWindow, INT_MAX, INT_MIN, INT_MAX, INT_MAX);
    Map(WindowToObj, 5 + 65535, 600 - 65535, 8, 8);

    // An image without pixels maps as one pixel wide.
    view.ov_width = view.ov_height = 0;
    ObjSetViewMapping(&view);
    EXPECT_EQ(map.om_scale, 1 << 27);
    // Without a world the set-up does nothing.
    view.ov_map = nullptr;
    ObjSetViewMapping(&view);
    ObjSetImageMapping(&view);
    ObjMapSupersample(&view);
}

} // namespace

namespace {

// Both builds must place every point on the same pixel. A digest of many
// rotations, placements and compositions is compared with the value the
// native build computed; the Windows build runs the same test.
u64 Fnv(u64 h, i32 v)
{
    for (int i = 0; i < 4; i++) {
        h ^= (u8)(v >> (8 * i));
        h *= 1099511628211ull;
    }
    return h;
}

TEST(ObjXform, SameResultsInEveryBuild)
{
    u64 h = 14695981039346656037ull;
    for (i32 angle = -3650; angle <= 3650; angle += 37) {
        ObjTransform t = Xf(1234, -567, angle / 7, 3000, 2000, 4100, -1900, angle, 89, -12);
        for (i32 px = -20000; px <= 20000; px += 3333)
            for (i32 py = -15000; py <= 15000; py += 2999) {
                i32 x = px, y = py;
                Apply(t, &x, &y);
                h = Fnv(Fnv(h, x), y);
                Inverse(t, &x, &y);
                h = Fnv(Fnv(h, x), y);
            }
        i32 ox, oy;
        AngleOffset(angle, 123457, &ox, &oy);
        h = Fnv(Fnv(h, ox), oy);
        ObjTransform outer = Xf(-300, 700, angle % 50, 100, 100, 100 + angle % 77, 100 - angle % 33,
                                -2 * angle + 5, 40, 40);
        ObjTransform r, in2 = t;
        XformCompose(&r, &outer, &in2);
        for (i32 v : { r.ot_centreX, r.ot_centreY, r.ot_skew, r.ot_width, r.ot_height, r.ot_angle,
                       r.ot_transX, r.ot_transY })
            h = Fnv(h, v);
    }
    EXPECT_EQ(h, 8798181629025944379ull) << h;
}

} // namespace
