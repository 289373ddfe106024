// colorrec.h - ColorRec: one colour held in three models at once.
//
// Byte order is fixed: palette files store the record whole and queue
// parameters write single bytes of it. After ColorRecSyncModels the three
// alpha bytes agree and the other two models follow the source model.
#pragma once
#include "platform/pvbase.h"

struct ColorRec {
    u8 cr_blue;       // 0
    u8 cr_green;      // 1
    u8 cr_red;        // 2
    u8 cr_alpha;      // 3  alpha of the RGB and HLS models
    u8 cr_sat;        // 4
    u8 cr_light;      // 5
    u8 cr_hue;        // 6  hue circle (1536 steps) scaled to 0..255
    u8 cr_hlsAlpha;   // 7
    u8 cr_yellow;     // 8
    u8 cr_magenta;    // 9
    u8 cr_cyan;       // 10
    u8 cr_black;      // 11
    u8 cr_cmykAlpha;  // 12 alpha of the CMYK model
    u8 cr_reserved[3];
};
static_assert(sizeof(ColorRec) == 16, "ColorRec is 16 bytes in files");

// Colour model ids of images and of the colour-plane settings.
enum ColorModel {
    COLOR_MODEL_RGB  = 31001,
    COLOR_MODEL_HLS  = 31002,
    COLOR_MODEL_CMYK = 31003,
};

enum { PALETTE_SIZE = 256 };

// A palette: 256 colour records.
struct PaletteTable {
    ColorRec pt_colors[PALETTE_SIZE];
};

// ---- colour models -----------------------------------------------------------
// Hue is an integer on a circle of 1536 steps, 256 per sixth: 0 red,
// 256 yellow, 512 green, 768 cyan, 1024 blue, 1280 magenta. A grey has no
// hue and gets COLOR_HUE_GREY. The record keeps the hue as a byte 0..255.
enum {
    COLOR_HUE_STEPS = 1536,
    COLOR_HUE_SIXTH = 256,
    COLOR_HUE_GREY  = -1,
};

// Sources of ColorRecSyncModels.
enum ColorSyncSource {
    COLOR_SYNC_FROM_RGB  = 0,
    COLOR_SYNC_FROM_HLS  = 1,
    COLOR_SYNC_FROM_CMYK = 2,
};

// Directions of ColorRecRgbCmyk.
enum { COLOR_CMYK_TO_RGB = 1, COLOR_RGB_TO_CMYK = 0 };

// Hue (0..1535) to the record's hue byte, rounded to the nearest step, and
// back (255 gives 1535).
int  HueToByte(int hue);
int  HueFromByte(int hueByte);

// Integer RGB <-> HLS. Channels, lightness and saturation are 0..255;
// RgbToHls gives a hue of 0..1535, or COLOR_HUE_GREY. HlsToRgb accepts a
// hue up to one circle outside 0..1535.
void RgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation);
// The same as an inline function without a branch on the colour (row loops
// call it per pixel; random colours would mispredict every test).
inline void RgbToHlsInline(int red, int green, int blue, int *hue, int *lightness, int *saturation);
void HlsToRgb(int *red, int *green, int *blue, int hue, int lightness, int saturation);
// One channel of HlsToRgb (m1 <= m2).
int  HlsChannelValue(int m1, int m2, int hue);

// Plain (uncalibrated) CMYK of a record: COLOR_CMYK_TO_RGB computes bytes
// 0..3 from 8..12, any other direction bytes 8..12 from 0..3.
void ColorRecRgbCmyk(ColorRec *rec, int direction);

// Brings the other two models in step with the source model
// (ColorSyncSource); an unknown source changes nothing. Afterwards the three
// alpha bytes are equal.
void ColorRecSyncModels(ColorRec *rec, int source);

// Recomputes only the HLS bytes, from the RGB bytes or, when the colour
// model in force is CMYK, from the CMYK bytes. imageColorModel is the
// colour model of the image at hand (ColorModel), or 0 when there is none:
// then the colour-plane setting of the thread's SettingsBlock decides.
void ColorRecUpdateHls(ColorRec *rec, u32 imageColorModel);

// {==== RgbToHlsInline
// Quotients by a multiply: every numerator is below 2^16 and every divisor
// below 511, and for those x / d is exactly (x * (floor(2^32 / d) + 1)) >> 32
// (the reciprocal's error stays under 1 / d for such x). Entry 0 is 0, so a
// grey's zero divisors give 0 without a test.
struct HlsReciprocals {
    u64 hr_magic[511];
    constexpr HlsReciprocals() : hr_magic()
    {
        for (u32 d = 1; d < 511; d++)
            hr_magic[d] = ((u64)1 << 32) / d + 1;
    }
};
inline constexpr HlsReciprocals HlsReciprocal{};

inline int HlsDivSmall(int x, int d)
{
    return (int)(((u64)(u32)x * HlsReciprocal.hr_magic[d]) >> 32);
}

inline void RgbToHlsInline(int red, int green, int blue, int *hue, int *lightness, int *saturation)
{
    int mx = red > green ? red : green;
    mx = mx > blue ? mx : blue;
    int mn = red < green ? red : green;
    mn = mn < blue ? mn : blue;
    const int l = (mx + mn) / 2, d = mx - mn;
    *lightness = l;
    // With l >= 128 the sum is at most 509, so the second divisor is at
    // least 1 for a non-grey.
    int s = HlsDivSmall(d * 256, l < 128 ? mx + mn : 510 - mx - mn);
    *saturation = s > 255 ? 255 : s;
    const int rd = HlsDivSmall((mx - red) * 256, d);
    const int gd = HlsDivSmall((mx - green) * 256, d);
    const int bd = HlsDivSmall((mx - blue) * 256, d);
    int h = red == mx ? bd - gd : green == mx ? 2 * COLOR_HUE_SIXTH + rd - bd : 4 * COLOR_HUE_SIXTH + gd - rd;
    h += h < 0 ? COLOR_HUE_STEPS : 0;
    *hue = d == 0 ? (int)COLOR_HUE_GREY : h;
}
// }==== RgbToHlsInline
