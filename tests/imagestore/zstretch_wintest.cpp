// ZStretchDIBits: sources outside their bitmap are refused; deep rows are
// drawn through the shared DIB section or, without it, in converted bands
// with the same result; a negative destination height turns the rows.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "imagestore/display.h"
#include "imagestore/vimem.h"

namespace {

// Each test draws into a 16 x 12 bitmap in a memory DC and reads the result straight from the
// bitmap's memory.
class ZStretchTest : public ::testing::Test {
protected:
    void SetUp() override {
        VILockCreate();
        DisplayDibInit();
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO bmi = {};
        // The negative height makes the rows run from the top, so bits[y * W + x] is the pixel at
        // x, y. At 32 bits a row needs no padding.
        bmi.bmiHeader = { sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, target);
    }
    void TearDown() override {
        // The original bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        // The drawing test switches this flag, so it is cleared for the tests that follow.
        DisplayDibDisabled = 0;
    }
    void Clear() {
        // GDI may hold drawing calls back in a batch; they must finish before the program touches
        // the pixels itself.
        GdiFlush();
        for (int i = 0; i < W * H; ++i)
            bits[i] = 0x00ABCDEF;
    }
    u32 At(int x, int y) {
        GdiFlush();
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before
        // comparing.
        return bits[y * W + x] & 0xFFFFFF;
    }
    // A positive h describes a bottom-up bitmap, unlike the target. The image size may stay 0 for
    // BI_RGB.
    static BITMAPINFO Header(int w, int h, int bitCount) {
        BITMAPINFO b = {};
        b.bmiHeader = { sizeof(BITMAPINFOHEADER), w, h, 1, (WORD)bitCount, BI_RGB, 0, 0, 0, 0, 0 };
        return b;
    }
    enum { W = 16, H = 12 };
    HDC dc = nullptr;
    HBITMAP target = nullptr;
    HGDIOBJ old = nullptr;
    u32 *bits = nullptr;
};

// Source of 4 x 3 pixels, bottom-up: row r (from the bottom) column c.
static u32 Src(int c, int r) { return (u32)(0x10 * (c + 1)) | (u32)(0x20 * (r + 1)) << 8 | 0x5A0000u; }

TEST_F(ZStretchTest, RefusesSourcesOutsideTheirBitmap)
{
    // All zero, so anything drawn by mistake would be black and differ from the fill that Clear
    // leaves.
    std::vector<u32> src(4 * 3);
    BITMAPINFO ok = Header(4, 3, 32);
    BITMAPINFO small = ok;
    small.bmiHeader.biSize = 12;
    BITMAPINFO odd = Header(4, 3, 12);
    BITMAPINFO rle = Header(4, 3, 32);
    rle.bmiHeader.biCompression = BI_RLE8;
    struct Case { const BITMAPINFO *info; const void *bits; int xs, ys, ws, hs; };
    // Each case spoils one argument of a valid call. In the last, the column plus the width
    // exceeds a signed 32-bit int, so a plain sum would wrap negative and seem to fit.
    const Case cases[] = {
        { &ok, nullptr, 0, 0, 4, 3 },
        { nullptr, src.data(), 0, 0, 4, 3 },
        { &small, src.data(), 0, 0, 4, 3 },
        { &odd, src.data(), 0, 0, 4, 3 },
        { &rle, src.data(), 0, 0, 4, 3 },
        { &ok, src.data(), 1, 0, 4, 3 },    // one column past the right edge
        { &ok, src.data(), 0, 1, 4, 3 },    // one row past the top
        { &ok, src.data(), -1, 0, 2, 2 },
        { &ok, src.data(), 0, 0, 0, 3 },
        { &ok, src.data(), 0, 0, 4, -3 },
        { &ok, src.data(), 0x7FFFFFFF, 0, 4, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        Clear();
        EXPECT_EQ(0, ZStretchDIBits(dc, 0, 0, 4, 3, c.xs, c.ys, c.ws, c.hs, c.bits, c.info,
                                    DIB_RGB_COLORS, SRCCOPY, 0));
        EXPECT_EQ(0xABCDEFu, At(0, 0));
    }
    EXPECT_EQ(0, ZStretchDIBits(nullptr, 0, 0, 4, 3, 0, 0, 4, 3, src.data(), &ok, DIB_RGB_COLORS, SRCCOPY, 0));
}

TEST_F(ZStretchTest, SectionAndBandsDrawTheSameRowsBothWays)
{
    std::vector<u32> src32(4 * 3);
    std::vector<u8> src24(12 * 3);   // 4 pixels x 3 bytes: already a multiple of 4
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            u32 p = Src(c, r);
            src32[r * 4 + c] = p;
            // DIB pixels store blue, green, red: Src(0, 0) is 0x5A2010 and becomes the bytes 10 20
            // 5A.
            src24[r * 12 + c * 3 + 0] = (u8)p;
            src24[r * 12 + c * 3 + 1] = (u8)(p >> 8);
            src24[r * 12 + c * 3 + 2] = (u8)(p >> 16);
        }
    BITMAPINFO h32 = Header(4, 3, 32), h24 = Header(4, 3, 24);
    struct Case { const BITMAPINFO *info; const void *bits; int disabled; };
    const Case cases[] = { { &h32, src32.data(), 0 }, { &h32, src32.data(), 1 }, { &h24, src24.data(), 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.info->bmiHeader.biBitCount << " bands " << c.disabled);
        DisplayDibDisabled = c.disabled;
        // Upright: source row 0 (the bottom) at the destination's bottom.
        Clear();
        EXPECT_EQ(2, ZStretchDIBits(dc, 2, 1, 3, 2, 1, 1, 3, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY, 0));
        EXPECT_EQ(Src(1, 2), At(2, 1));
        EXPECT_EQ(Src(3, 1), At(4, 2));
        EXPECT_EQ(0xABCDEFu, At(5, 2));
        EXPECT_EQ(0xABCDEFu, At(2, 3));
        // A negative height turns it: row ys at the top, ending on row y.
        Clear();
        EXPECT_EQ(3, ZStretchDIBits(dc, 0, 5, 4, -3, 0, 0, 4, 3, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY, 0));
        EXPECT_EQ(Src(0, 0), At(0, 3));
        EXPECT_EQ(Src(2, 2), At(2, 5));
        EXPECT_EQ(0xABCDEFu, At(0, 2));
        EXPECT_EQ(0xABCDEFu, At(0, 6));
    }
}

TEST_F(ZStretchTest, EightBitSourcesPassUnchanged)
{
    // BITMAPINFO declares a single palette entry, so this struct places all 256 right behind the
    // header.
    struct { BITMAPINFOHEADER h; RGBQUAD c[256]; } bmi = {};
    bmi.h = { sizeof(BITMAPINFOHEADER), 4, 1, 1, 8, BI_RGB, 0, 0, 0, 256, 0 };
    // RGBQUAD starts with blue, so this entry reads back as 0x332211. The other entries stay
    // black, so a wrong index would show.
    bmi.c[7] = { 0x11, 0x22, 0x33, 0 };
    const u8 row[4] = { 7, 7, 7, 7 };
    Clear();
    EXPECT_EQ(1, ZStretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, row, (BITMAPINFO *)&bmi, DIB_RGB_COLORS, SRCCOPY, 0));
    EXPECT_EQ(0x332211u, At(3, 0));
}

} // namespace
