// Colour record: integer RGB/HLS with the 1536-step hue, plain CMYK and
// keeping the three models in step.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "rastertools/colorrec.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

namespace {

ColorRec Rgb(int r, int g, int b, int a = 255)
{
    ColorRec c;
    memset(&c, 0, sizeof c);
    c.cr_red = (u8)r; c.cr_green = (u8)g; c.cr_blue = (u8)b; c.cr_alpha = (u8)a;
    return c;
}

TEST(ColorRec, RgbToHlsKnownColours)
{
    struct Case { int r, g, b, hue, light, sat; } cases[] = {
        { 255, 0, 0,       0, 127, 255 },   // saturation quotient 256 clamped
        { 0, 255, 0,     512, 127, 255 },
        { 0, 0, 255,    1024, 127, 255 },
        { 255, 255, 0,   256, 127, 255 },
        { 0, 255, 255,   768, 127, 255 },
        { 255, 0, 255,  1280, 127, 255 },   // red is tested before blue
        { 200, 100, 50,   86, 125, 153 },
        { 255, 128, 128,   0, 191, 255 },   // light half: 127*256/(510-383)
        { 0, 0, 0,        -1, 0, 0 },
        { 255, 255, 255,  -1, 255, 0 },
        { 77, 77, 77,     -1, 77, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        int h, l, s;
        RgbToHls(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.hue);
        EXPECT_EQ(l, c.light);
        EXPECT_EQ(s, c.sat);
    }
}

TEST(ColorRec, HlsToRgbKnownColours)
{
    struct Case { int hue, light, sat, r, g, b; } cases[] = {
        { 0, 127, 255,    254, 0, 0 },
        { 256, 127, 255,  253, 254, 0 },
        { 259, 127, 255,  250, 254, 0 },    // yellow through its hue byte 43
        { 1024, 127, 255, 0, 0, 254 },
        { 700, 90, 0,     90, 90, 90 },     // no saturation: grey, any hue
        { -1, 200, 0,     200, 200, 200 },
        { 1535, 255, 255, 255, 255, 255 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << "," << c.light << "," << c.sat);
        int r, g, b;
        HlsToRgb(&r, &g, &b, c.hue, c.light, c.sat);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST(ColorRec, ChannelValueWrapsOneCircle)
{
    for (int m1 : { 0, 40 }) {
        EXPECT_EQ(HlsChannelValue(m1, 200, 1536), HlsChannelValue(m1, 200, 0));
        EXPECT_EQ(HlsChannelValue(m1, 200, -1), HlsChannelValue(m1, 200, 1535));
        EXPECT_EQ(HlsChannelValue(m1, 200, 3000), HlsChannelValue(m1, 200, 1464));
    }
    // The ramps mirror each other: 255/256 of the way at both ends.
    EXPECT_EQ(HlsChannelValue(0, 256, 255), 255);
    EXPECT_EQ(HlsChannelValue(0, 256, 768), 255);
    EXPECT_EQ(HlsChannelValue(0, 256, 1023), 0);
}

TEST(ColorRec, HueByteRounding)
{
    struct Case { int hue, byte; } cases[] = {
        { 0, 0 }, { 3, 0 }, { 4, 1 }, { 86, 14 }, { 256, 43 }, { 512, 85 },
        { 1024, 170 }, { 1532, 254 }, { 1533, 255 }, { 1535, 255 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hue);
        EXPECT_EQ(HueToByte(c.hue), c.byte);
    }
    EXPECT_EQ(HueFromByte(0), 0);
    EXPECT_EQ(HueFromByte(43), 259);
    EXPECT_EQ(HueFromByte(255), 1535);
    // Every byte survives the trip to a hue and back; every hue comes back
    // within a byte step (the two directions scale by 1536 and by 1535).
    for (int b = 0; b < 256; b++)
        ASSERT_EQ(HueToByte(HueFromByte(b)), b) << b;
    for (int h = 0; h < COLOR_HUE_STEPS; h++)
        ASSERT_LE(std::abs(HueFromByte(HueToByte(h)) - h), 4) << h;
}

// Every colour of the cube gives what the conversion's divisions give,
// written out plainly here.
TEST(ColorRec, RgbToHlsMatchesPlainDivisionsOnEveryColour)
{
    for (int r = 0; r < 256; r++)
        for (int g = 0; g < 256; g++)
            for (int b = 0; b < 256; b++) {
                int mx = std::max({ r, g, b }), mn = std::min({ r, g, b }), l = (mx + mn) / 2;
                int wh = COLOR_HUE_GREY, ws = 0;
                if (mx != mn) {
                    int d = mx - mn;
                    ws = std::min(255, (l < 128) ? (d * 256) / (mx + mn) : (d * 256) / (510 - mx - mn));
                    int rd = ((mx - r) * 256) / d, gd = ((mx - g) * 256) / d, bd = ((mx - b) * 256) / d;
                    wh = r == mx ? bd - gd : g == mx ? 2 * COLOR_HUE_SIXTH + rd - bd : 4 * COLOR_HUE_SIXTH + gd - rd;
                    if (wh < 0)
                        wh += COLOR_HUE_STEPS;
                }
                int h, gotL, s;
                RgbToHls(r, g, b, &h, &gotL, &s);
                if (h != wh || gotL != l || s != ws)
                    FAIL() << r << "," << g << "," << b << ": " << h << " " << gotL << " " << s << " want " << wh
                           << " " << l << " " << ws;
            }
}

// Every colour of a grid goes to HLS and back within two steps per
// channel (the ramps reach 255/256 of the way, so 255 comes back as 254).
TEST(ColorRec, HlsRoundTripOverGrid)
{
    int worst = 0;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                int h, l, s, r2, g2, b2;
                RgbToHls(r, g, b, &h, &l, &s);
                ASSERT_GE(h, -1);
                ASSERT_LT(h, COLOR_HUE_STEPS);
                ASSERT_LE(s, 255);
                HlsToRgb(&r2, &g2, &b2, h, l, s);
                int d = std::max({ std::abs(r - r2), std::abs(g - g2), std::abs(b - b2) });
                worst = std::max(worst, d);
                ASSERT_LE(d, 2) << r << "," << g << "," << b;
            }
    EXPECT_GT(worst, 0);   // the conversion is not exact, by design
}

TEST(ColorRec, PlainCmyk)
{
    ColorRec c = Rgb(200, 100, 50, 77);
    ColorRecRgbCmyk(&c, COLOR_RGB_TO_CMYK);
    EXPECT_EQ(c.cr_cyan, 55);
    EXPECT_EQ(c.cr_magenta, 155);
    EXPECT_EQ(c.cr_yellow, 205);
    EXPECT_EQ(c.cr_black, 55);
    EXPECT_EQ(c.cr_cmykAlpha, 77);
    c.cr_red = c.cr_green = c.cr_blue = 0;
    c.cr_alpha = 0;
    ColorRecRgbCmyk(&c, COLOR_CMYK_TO_RGB);
    EXPECT_EQ(c.cr_red, 200);
    EXPECT_EQ(c.cr_green, 100);
    EXPECT_EQ(c.cr_blue, 50);
    EXPECT_EQ(c.cr_alpha, 77);

    // RGB -> CMYK -> RGB is exact: black never exceeds an ink.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3) {
                ColorRec x = Rgb(r, g, b, r ^ b);
                ColorRecRgbCmyk(&x, COLOR_RGB_TO_CMYK);
                ASSERT_EQ(x.cr_black, 255 - std::max({ r, g, b }));
                ColorRecRgbCmyk(&x, COLOR_CMYK_TO_RGB);
                ASSERT_EQ(x.cr_red, r);
                ASSERT_EQ(x.cr_green, g);
                ASSERT_EQ(x.cr_blue, b);
                ASSERT_EQ(x.cr_alpha, r ^ b);
            }

    ColorRec k = Rgb(0, 0, 0);
    k.cr_cyan = 0; k.cr_magenta = 30; k.cr_yellow = 200; k.cr_black = 100;
    ColorRecRgbCmyk(&k, COLOR_CMYK_TO_RGB);
    EXPECT_EQ(k.cr_red, 155);     // black wins over a weaker ink
    EXPECT_EQ(k.cr_green, 155);
    EXPECT_EQ(k.cr_blue, 55);
}

TEST(ColorRec, SyncFromEachModel)
{
    // From RGB: HLS bytes and CMYK follow, alpha copied to both.
    ColorRec c = Rgb(200, 100, 50, 90);
    ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
    EXPECT_EQ(c.cr_hue, 14);
    EXPECT_EQ(c.cr_light, 125);
    EXPECT_EQ(c.cr_sat, 153);
    EXPECT_EQ(c.cr_cyan, 55);
    EXPECT_EQ(c.cr_black, 55);
    EXPECT_EQ(c.cr_hlsAlpha, 90);
    EXPECT_EQ(c.cr_cmykAlpha, 90);

    // From HLS: yellow through the hue byte; the RGB alpha stays the one
    // that counts and the copies follow it.
    ColorRec y = Rgb(0, 0, 0, 60);
    y.cr_hue = 43; y.cr_light = 127; y.cr_sat = 255; y.cr_hlsAlpha = 200;
    ColorRecSyncModels(&y, COLOR_SYNC_FROM_HLS);
    EXPECT_EQ(y.cr_red, 250);
    EXPECT_EQ(y.cr_green, 254);
    EXPECT_EQ(y.cr_blue, 0);
    EXPECT_EQ(y.cr_alpha, 60);
    EXPECT_EQ(y.cr_hlsAlpha, 60);
    EXPECT_EQ(y.cr_cmykAlpha, 60);
    EXPECT_EQ(y.cr_yellow, 255);

    // From CMYK: RGB and HLS follow, the CMYK bytes stay as they were.
    ColorRec k = Rgb(1, 2, 3, 4);
    k.cr_cyan = 0; k.cr_magenta = 30; k.cr_yellow = 200; k.cr_black = 100;
    k.cr_cmykAlpha = 150;
    ColorRecSyncModels(&k, COLOR_SYNC_FROM_CMYK);
    EXPECT_EQ(k.cr_red, 155);
    EXPECT_EQ(k.cr_blue, 55);
    EXPECT_EQ(k.cr_alpha, 150);
    EXPECT_EQ(k.cr_hlsAlpha, 150);
    EXPECT_EQ(k.cr_cyan, 0);
    EXPECT_EQ(k.cr_magenta, 30);
    EXPECT_EQ(k.cr_black, 100);
    int h, l, s;
    RgbToHls(155, 155, 55, &h, &l, &s);
    EXPECT_EQ(k.cr_hue, HueToByte(h));

    // Unknown source: nothing changes.
    ColorRec u = Rgb(9, 8, 7, 6);
    u.cr_hue = 99;
    ColorRec before = u;
    ColorRecSyncModels(&u, 3);
    ColorRecSyncModels(&u, -1);
    EXPECT_EQ(memcmp(&u, &before, sizeof u), 0);
}

TEST(ColorRec, GreyKeepsHueByte)
{
    ColorRec c = Rgb(200, 100, 50);
    ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
    c.cr_red = c.cr_green = c.cr_blue = 128;     // slid to grey
    ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
    EXPECT_EQ(c.cr_hue, 14);
    EXPECT_EQ(c.cr_sat, 0);
    EXPECT_EQ(c.cr_light, 128);
}

TEST(ColorRec, UpdateHlsFollowsColourModel)
{
    ColorRec c = Rgb(255, 0, 0, 33);              // red in RGB ...
    c.cr_cyan = 255; c.cr_magenta = 255; c.cr_yellow = 0; c.cr_black = 0; // ... blue inks
    ColorRec rgbHls = c, cmykHls = c;
    ColorRecUpdateHls(&rgbHls, COLOR_MODEL_RGB);
    ColorRecUpdateHls(&cmykHls, COLOR_MODEL_CMYK);
    EXPECT_EQ(rgbHls.cr_hue, 0);
    EXPECT_EQ(cmykHls.cr_hue, 170);
    EXPECT_EQ(cmykHls.cr_hlsAlpha, 33);
    // Only the HLS bytes change.
    for (const ColorRec *r : { &rgbHls, &cmykHls }) {
        EXPECT_EQ(memcmp(r, &c, 4), 0);
        EXPECT_EQ(memcmp((const u8 *)r + 8, (const u8 *)&c + 8, 8), 0);
    }

    // Without an image the thread's colour-plane setting decides.
    ThreadData *td = ThreadDataGet();
    SettingsBlock *saved = td->td_settings;
    std::unique_ptr<SettingsBlock> sb(new SettingsBlock());
    sb->sb_colorPlane[0] = COLOR_MODEL_CMYK;
    td->td_settings = sb.get();
    ColorRec viaSettings = c;
    ColorRecUpdateHls(&viaSettings, 0);
    td->td_settings = saved;
    EXPECT_EQ(viaSettings.cr_hue, 170);
}

} // namespace
