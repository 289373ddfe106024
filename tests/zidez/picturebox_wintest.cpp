// Picture boxes: copying picture records of every row order and colour
// kind, refusing unusable ones, painting in row bands, and mouse reports
// with capture.
#include "zidez_testutil.h"

// Each test drives one picture box through window messages. Send packs pixels into a PictureImage
// record and hands it over, Render paints the control into memory, and single pixels are compared
// with the colours expected; the mouse tests instead read the notes the parent logged. SetUp gives
// every test a new 10 by 6 box without a picture. The row limit is passed to the library and not
// to the box, so it is the one setting that outlasts a test and has to be set again afterwards.
class PictureBoxTest : public ZidezTest {
protected:
    void SetUp() override
    {
        // The base creates the parent window the box becomes a child of, so it has to run first.
        ZidezTest::SetUp();
        box = CreateControl(ZCLASS_PICTUREBOX, "", parent, 7102, 0, 0, 10, 6);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        Zidez().zl_rows(50);
        ZidezTest::TearDown();
    }
    // Returns the control's answer, 1 for a picture taken and 0 for one refused. An empty vector
    // is sent as a null pixel pointer.
    LRESULT Send(uint32_t format, std::vector<uint32_t> &pixels, int w, int h, uint32_t bpp = 32)
    {
        PictureImage pic = {};
        pic.pi_format = format;
        pic.pi_pixels = pixels.empty() ? nullptr : pixels.data();
        pic.pi_bitsPerPixel = bpp;
        pic.pi_width = w;
        pic.pi_height = h;
        return SendMessageA(box, ZPM_SETPICTURE, 0, (LPARAM)&pic);
    }
    HWND box = nullptr;
};

// A 4 x 3 picture whose pixel (x, row) holds a colour made of both.
static std::vector<uint32_t> Numbered()
{
    // Pixel (2, 1) is entry 6 and holds 120 << 16 | 100 << 8 | 7, or 0x786407. The largest parts,
    // 180 and 200, still fit a byte.
    std::vector<uint32_t> p(12);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x)
            p[row * 4 + x] = (uint32_t)((x * 60) << 16 | (row * 100) << 8 | 7);
    return p;
}

// A COLORREF keeps red in its low byte while the record keeps it above green and blue, so the
// colour is rebuilt with RGB and not cast.
static COLORREF NumberedColor(int x, int row)
{
    return RGB(x * 60, row * 100, 7);
}

TEST_F(PictureBoxTest, RowOrderOfTheRecordIsHonoured)
{
    struct Case {
        uint32_t format;
        bool topFirst;
    } cases[] = { { 67, true }, { 3, true }, { 65, false } };
    for (const Case &c : cases) {
        // Against three rows these limits lie below the height, split it unevenly, and exceed it.
        // With format 65, y 0 must show row 2 whatever the limit.
        for (int band : { 1, 2, 50 }) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " band " << band);
            Zidez().zl_rows(band);
            std::vector<uint32_t> pixels = Numbered();
            ASSERT_EQ(Send(c.format, pixels, 4, 3), 1);
            std::fill(pixels.begin(), pixels.end(), 0xFFFFFFu);   // the box holds a copy
            Rendering r = Render(box);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(r.At(x, y), NumberedColor(x, c.topFirst ? y : 2 - y)) << x << "," << y;
            EXPECT_EQ(r.At(5, 1), GetSysColor(COLOR_BTNFACE)) << "right of the picture";
            EXPECT_EQ(r.At(1, 4), GetSysColor(COLOR_BTNFACE)) << "below it";
        }
    }
}

TEST_F(PictureBoxTest, CmykPicturesShowTheirInks)
{
    struct Case {
        uint32_t pixel;   // yellow, magenta, cyan, black from the low byte up
        COLORREF shown;
    } cases[] = {
        { 0x00000000u, RGB(255, 255, 255) },
        { 0x00FF0000u, RGB(0, 255, 255) },     // full cyan
        { 0x000000FFu, RGB(255, 255, 0) },     // full yellow
        { 0xFF000000u, RGB(0, 0, 0) },         // full black
    };
    // A full ink takes its colour away: in 0x00FF0000 the cyan byte is 255, so red drops to 0
    // while green and blue stay 255.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixel);
        std::vector<uint32_t> pixels(1, c.pixel);
        ASSERT_EQ(Send(83, pixels, 1, 1), 1);
        EXPECT_EQ(Render(box).At(0, 0), c.shown);
    }
}

TEST_F(PictureBoxTest, UnusableRecordsAreRefusedAndTheOldPictureStays)
{
    std::vector<uint32_t> good = Numbered();
    // A picture is loaded first, so that a refused record can be told from one that clears the
    // box.
    ASSERT_EQ(Send(67, good, 4, 3), 1);
    std::vector<uint32_t> none, one(1, 0);
    struct Case {
        const char *name;
        std::vector<uint32_t> *pixels;
        int w, h;
        uint32_t bpp;
    } cases[] = {
        { "no pixels", &none, 4, 3, 32 },
        { "16 bits", &one, 1, 1, 16 },
        { "zero width", &one, 0, 1, 32 },
        { "negative height", &one, 1, -1, 32 },
        { "too many pixels", &one, 65536, 65536, 32 },
    };
    // The last case multiplies to 2 to the power of 32, which wraps to 0 in 32-bit arithmetic, so
    // the size has to be judged in a wider type. Its vector holds a single pixel, so refusal must
    // come before any copying.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(67, *c.pixels, c.w, c.h, c.bpp), 0);
        EXPECT_EQ(Render(box).At(3, 2), NumberedColor(3, 2));
    }
    EXPECT_EQ(SendMessageA(box, ZPM_SETPICTURE, 0, 0), 0);
}

TEST_F(PictureBoxTest, MouseEventsCarryThePointAndHoldTheCapture)
{
    Mouse(box, WM_LBUTTONDOWN, 3, 2);
    EXPECT_EQ(GetCapture(), box);
    // The point lies outside the box on both axes and is expected back as it is, not clipped.
    Mouse(box, WM_MOUSEMOVE, -5, 40);
    Mouse(box, WM_RBUTTONDOWN, 1, 1);
    Mouse(box, WM_LBUTTONUP, 2, 2);
    EXPECT_EQ(GetCapture(), box) << "the right button is still down";
    Mouse(box, WM_RBUTTONUP, 4, 4);
    EXPECT_NE(GetCapture(), box);
    struct Expect { int code; int x, y; } expect[] = {
        { ZN_PICLDOWN, 3, 2 }, { ZN_PICMOVE, -5, 40 }, { ZN_PICRDOWN, 1, 1 },
        { ZN_PICLUP, 2, 2 }, { ZN_PICRUP, 4, 4 },
    };
    // A wrong count ends the test here, before the loop could index past the end of expect.
    ASSERT_EQ(log.pl_notes.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < log.pl_notes.size(); ++i) {
        SCOPED_TRACE(i);
        const Note &n = log.pl_notes[i];
        EXPECT_EQ(n.n_id, 7102);
        EXPECT_EQ(n.n_code, expect[i].code);
        // The words are signed: -5 travels as 0xFFFB and would read as 65531 without the cast.
        EXPECT_EQ((short)LOWORD(n.n_lParam), expect[i].x);
        EXPECT_EQ((short)HIWORD(n.n_lParam), expect[i].y);
    }
}

TEST_F(PictureBoxTest, LosingTheCaptureWhileHeldIsReported)
{
    HWND other = CreateControl("STATIC", "", parent, 1, 20, 20, 10, 10);
    Mouse(box, WM_LBUTTONDOWN, 1, 1);
    SetCapture(other);
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PICLDOWN, ZN_PICCAPTURELOST }));
    // Letting go of the capture also sends WM_CAPTURECHANGED, so after the click below the control
    // has to tell its own release from a loss.
    ReleaseCapture();
    log.Clear();
    // A normal press and release reports no loss.
    Click(box, 1, 1);
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PICLDOWN, ZN_PICLUP }));
}

TEST_F(PictureBoxTest, WithoutAPictureItShowsItsText)
{
    HWND b = CreateControl(ZCLASS_PICTUREBOX, "", parent, 9, 0, 10, 60, 20);
    RECT all = { 0, 0, 60, 20 };
    EXPECT_EQ(Render(b).CountColor(GetSysColor(COLOR_BTNTEXT), all), 0);
    SendMessageA(b, ZCM_SETVALUETEXT, 0, (LPARAM)"Wait");
    EXPECT_GT(Render(b).CountColor(GetSysColor(COLOR_BTNTEXT), all), 10);
}
