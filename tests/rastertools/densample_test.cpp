// Densitometer sampling under a view point: single pixels, the square cut
// by the image's edges, average, median and most frequent, CMYK images,
// points outside the view, and the readout texts.
#include "imagestore/vitest_util.h"
#include <algorithm>
#include "imagestore/viewgeom.h"
#include "rastertools/densample.h"
#include "rastertools/densreadout.h"

using namespace vitest;

namespace {

// A test image whose view maps go with it.
struct ViewImage : TestImage {
    using TestImage::TestImage;
    ~ViewImage() { ViewMapsFree(&vi); }
};

class SampleTest : public StoreTest {
protected:
    // A 1:1 view of the whole image in a view of the same size.
    void View(TestImage &img) {
        VirtualImage &vi = img.vi;
        ASSERT_EQ(1, ViewMapsAlloc(&vi));
        vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
        vi.vi_pixelAspect = { 100, 100 };
        vi.vi_viewRight = (i32)vi.vi_width - 1;
        vi.vi_viewTop = (i32)vi.vi_height - 1;
        vi.vi_origin = { 0, 0 };
        vi.vi_extent = { (i32)vi.vi_width - 1, (i32)vi.vi_height - 1 };
        BuildDisplayMaps(&vi);
    }
    void Put(TestImage &img, u32 x, u32 y, std::initializer_list<int> bytes) {
        u8 px[8] = { 0 };
        int i = 0;
        for (int b : bytes)
            px[i++] = (u8)b;
        ASSERT_EQ(0, VIRecordPutRow(&img.vi, nullptr, px, x, x, y, VIPUT_NODISPLAY));
    }
    // Samples at image pixel (x, y) through its client point.
    int At(TestImage &img, DensitometerSettings &s, i32 x, i32 y, ColorRec *c, PvPoint *out = nullptr) {
        PvPoint p = { x, img.vi.vi_viewTop - y };
        int r = DensitometerSample(&img.vi, &s, c, &p);
        if (out)
            *out = p;
        return r;
    }
    void TearDown() override {
        DensitometerSampleBufferFree(&s);
        StoreTest::TearDown();
    }
    DensitometerSettings s = { 0, DENS_TOP_RGB, DENS_BOTTOM_OFF, DENS_COORDS_PIXELS, DENS_METHOD_AVERAGE, nullptr, 0 };
};

TEST_F(SampleTest, RadiusZeroTakesThePixelWhateverTheMethod)
{
    ViewImage img(20, 10);
    View(img);
    Put(img, 4, 3, { 1, 2, 3, 4 });
    Put(img, 5, 3, { 100, 100, 100, 100 });
    for (i32 method : { (i32)DENS_METHOD_AVERAGE, (i32)DENS_METHOD_MEDIAN, (i32)DENS_METHOD_FREQUENT, 7 }) {
        SCOPED_TRACE(method);
        s.ds_method = method;
        ColorRec c = {};
        PvPoint p;
        ASSERT_EQ(1, At(img, s, 4, 3, &c, &p));
        EXPECT_EQ(4, p.x);
        EXPECT_EQ(3, p.y);   // rows counted from the bottom
        EXPECT_EQ(1, c.cr_blue);
        EXPECT_EQ(3, c.cr_red);
        EXPECT_EQ(4, c.cr_alpha);
    }
    // A method the settings do not know samples one pixel at any radius.
    s.ds_radius = 3;
    ColorRec c = {};
    ASSERT_EQ(1, At(img, s, 4, 3, &c));
    EXPECT_EQ(1, c.cr_blue);
}

TEST_F(SampleTest, TheSquareStopsAtTheImageEdges)
{
    ViewImage img(12, 12);
    View(img);
    // The 3 x 3 corner inside: blue 0..8 (sum 36, n 9), green all 9.
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 3; ++x)
            Put(img, x, y, { (int)(y * 3 + x), 9, 0, 0 });
    s.ds_radius = 2;
    ColorRec c = {};
    ASSERT_EQ(1, At(img, s, 0, 0, &c));
    EXPECT_EQ((36 + 4) / 9, c.cr_blue);   // the 9 pixels, not 25
    EXPECT_EQ(9, c.cr_green);

    // Median of the 2 x 2 corner at radius 1: red 10, 20, 30, 40 gives 30;
    // each byte on its own, from different pixels.
    Put(img, 0, 0, { 5, 0, 10, 0 });
    Put(img, 1, 0, { 1, 0, 40, 0 });
    Put(img, 0, 1, { 9, 0, 30, 0 });
    Put(img, 1, 1, { 7, 0, 20, 0 });
    s.ds_radius = 1;
    s.ds_method = DENS_METHOD_MEDIAN;   // no buffer yet: taken on first need
    ASSERT_EQ(1, At(img, s, 0, 0, &c));
    EXPECT_EQ(30, c.cr_red);
    EXPECT_EQ(7, c.cr_blue);
    EXPECT_EQ(9u, s.ds_sampleSlots);
}

TEST_F(SampleTest, SettingsNewerThanTheBufferSampleTheirWholeSquare)
{
    // A queue line sets the method and radius before its options command
    // takes the buffer for them: the mouse moves in between sample with
    // the buffer of the old settings (3 x 3) in place.
    ViewImage img(20, 20);
    View(img);
    for (u32 y = 6; y <= 14; ++y)
        for (u32 x = 6; x <= 14; ++x)
            Put(img, x, y, { 90, 90, 90, 90 });
    Put(img, 10, 10, { 0, 0, 0, 0 });
    struct Case { i32 method; int blue; } cases[] = {
        { DENS_METHOD_AVERAGE, (80 * 90 + 40) / 81 },   // 81 pixels, one of them 0
        { DENS_METHOD_MEDIAN, 90 },
        { DENS_METHOD_FREQUENT, 90 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        s.ds_radius = 1;
        s.ds_method = DENS_METHOD_MEDIAN;
        ASSERT_EQ(1, DensitometerSampleBuffer(&s));
        ASSERT_EQ(9u, s.ds_sampleSlots);
        s.ds_radius = 4;
        s.ds_method = c.method;
        ColorRec color = {};
        ASSERT_EQ(1, At(img, s, 10, 10, &color));
        EXPECT_EQ(c.blue, color.cr_blue);
        EXPECT_EQ(c.blue, color.cr_alpha);
    }
}

TEST_F(SampleTest, MostFrequentTakesTheLongestRunAndTheSmallerOfEqualRuns)
{
    // A, B, B, C, C with A < B < C.
    u8 slots[5 * DENS_SLOT_BYTES] = { 0 };
    const u8 values[5] = { 1, 2, 2, 3, 3 };
    for (int i = 0; i < 5; ++i)
        slots[i * DENS_SLOT_BYTES + 1] = values[i];   // differ in byte 1 only
    u8 out[4] = { 0 };
    DensitometerReduce(slots, 5, 4, DENS_METHOD_FREQUENT, out);
    EXPECT_EQ(2, out[1]);

    // Through an image: 9 pixels, three of P and three of Q (P < Q by
    // byte 0 though Q's later bytes are smaller), the rest single.
    ViewImage img(5, 5);
    View(img);
    int n = 0;
    for (u32 y = 1; y <= 3; ++y)
        for (u32 x = 1; x <= 3; ++x, ++n) {
            if (n < 3) Put(img, x, y, { 8, 200, 200, 1 });        // Q
            else if (n < 6) Put(img, x, y, { 7, 250, 250, 1 });   // P
            else Put(img, x, y, { (int)(n * 20), 0, 0, 0 });
        }
    s.ds_radius = 1;
    s.ds_method = DENS_METHOD_FREQUENT;
    ASSERT_EQ(1, DensitometerSampleBuffer(&s));
    ColorRec c = {};
    ASSERT_EQ(1, At(img, s, 2, 2, &c));
    EXPECT_EQ(7, c.cr_blue);
    EXPECT_EQ(250, c.cr_green);
}

TEST_F(SampleTest, CmykImagesFillTheInksAndDeriveRgb)
{
    ViewImage img(8, 8, 5);
    View(img);
    Put(img, 2, 5, { 30, 60, 90, 20, 200 });   // yellow, magenta, cyan, black, alpha
    ColorRec c = {};
    ASSERT_EQ(1, At(img, s, 2, 5, &c));
    EXPECT_EQ(30, c.cr_yellow);
    EXPECT_EQ(60, c.cr_magenta);
    EXPECT_EQ(90, c.cr_cyan);
    EXPECT_EQ(20, c.cr_black);
    ColorRec want = {};
    want.cr_yellow = 30, want.cr_magenta = 60, want.cr_cyan = 90, want.cr_black = 20, want.cr_cmykAlpha = 200;
    ColorRecSyncModels(&want, COLOR_SYNC_FROM_CMYK);
    EXPECT_EQ(0, std::memcmp(&want, &c, 13));
}

TEST_F(SampleTest, PointsOutsideTheViewSampleNothing)
{
    ViewImage img(10, 10);
    View(img);
    ColorRec c = {}, before = c;
    before.cr_red = c.cr_red = 77;
    for (PvPoint p : { PvPoint{ -1, 0 }, PvPoint{ 10, 0 }, PvPoint{ 0, -1 }, PvPoint{ 0, 10 } }) {
        PvPoint q = p;
        EXPECT_EQ(0, DensitometerSample(&img.vi, &s, &c, &q)) << p.x << "," << p.y;
        EXPECT_EQ(0, std::memcmp(&before, &c, sizeof c));
    }
    PvPoint q = { 0, 0 };
    EXPECT_EQ(0, DensitometerSample(nullptr, &s, &c, &q));
    // Out-of-range radii from the configuration are limited.
    EXPECT_EQ(0, DensitometerClampRadius(-1));
    EXPECT_EQ(255, DensitometerClampRadius(1 << 30));
}

TEST(DensitometerReadout, ModelsBlocksAndUnits)
{
    ColorRec c = {};
    c.cr_blue = 1, c.cr_green = 2, c.cr_red = 3, c.cr_alpha = 4;
    c.cr_sat = 5, c.cr_light = 6, c.cr_hue = 7;
    c.cr_yellow = 255, c.cr_magenta = 128, c.cr_cyan = 1, c.cr_black = 0;
    struct Case { i32 top, bottom, coords; const char *first0, *firstValues, *second0, *secondValues,
                  *x, *y, *unit; };
    const Case cases[] = {
        { DENS_TOP_RGB, DENS_BOTTOM_OFF, DENS_COORDS_PIXELS, "Red", "3 2 1 4", "", "", "150", "75", "Pixels" },
        { DENS_TOP_HLS, DENS_BOTTOM_CMYK, DENS_COORDS_INCHES, "Hue", "7 6 5 4", "Cya", "0 50 100 0 4",
          "0.50", "0.25", "Inches" },
        { DENS_TOP_OFF, DENS_BOTTOM_RGB, DENS_COORDS_MM, "Red", "3 2 1 4", "", "", "12.7", "6.3", "Millim" },
        { DENS_TOP_CMYK, DENS_BOTTOM_OFF, DENS_COORDS_POINTS, "Cya", "0 50 100 0 4", "", "", "36.0", "18.0",
          "Points" },
        { DENS_TOP_OFF, DENS_BOTTOM_OFF, DENS_COORDS_OFF, "", "", "", "", "", "", "" },
    };
    auto joined = [](const DensitometerReadout &r, int b) {
        std::string s;
        for (int f = 0; f < DENS_FIELDS; ++f)
            if (r.dr_value[b][f][0])
                s += (s.empty() ? "" : " ") + std::string(r.dr_value[b][f]);
        return s;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.top << " " << k.bottom << " " << k.coords);
        DensitometerSettings s = { 0, k.top, k.bottom, k.coords, DENS_METHOD_AVERAGE, nullptr, 0 };
        DensitometerReadout r;
        DensitometerFormatTexts(&s, &c, 150, 75, 300, 300, &r);
        EXPECT_STREQ(k.first0, r.dr_label[0][0]);
        EXPECT_EQ(k.firstValues, joined(r, 0));
        EXPECT_STREQ(k.second0, r.dr_label[1][0]);
        EXPECT_EQ(k.secondValues, joined(r, 1));
        EXPECT_STREQ(k.x, r.dr_x);
        EXPECT_STREQ(k.y, r.dr_y);
        EXPECT_STREQ(k.unit, r.dr_unit);
    }
}

} // namespace
