// colorrec.cpp - the colour record's three models and the integer HLS
// conversion with its 1536-step hue circle.
#include "rastertools/colorrec.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

int HueToByte(int hue)
{
    return (hue * 255 + 768) / COLOR_HUE_STEPS;
}

int HueFromByte(int hueByte)
{
    return (hueByte * 1535 + 128) / 255;
}

void RgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation)
{
    RgbToHlsInline(red, green, blue, hue, lightness, saturation);
}

int HlsChannelValue(int m1, int m2, int hue)
{
    int h = hue;
    if (h >= COLOR_HUE_STEPS)
        h -= COLOR_HUE_STEPS;
    if (h < 0)
        h += COLOR_HUE_STEPS;
    if (h < COLOR_HUE_SIXTH)
        return m1 + ((m2 - m1) * h) / 256;
    if (h < 3 * COLOR_HUE_SIXTH)
        return m2;
    // The falling ramp mirrors the rising one exactly (1023 - h).
    if (h < 4 * COLOR_HUE_SIXTH)
        return m1 + ((m2 - m1) * (4 * COLOR_HUE_SIXTH - 1 - h)) / 256;
    return m1;
}

void HlsToRgb(int *red, int *green, int *blue, int hue, int lightness, int saturation)
{
    int m2 = (lightness <= 127) ? ((saturation + 255) * lightness + 255) / 256
                                : lightness + saturation - (lightness * saturation + 255) / 256;
    int m1 = 2 * lightness - m2;
    if (saturation == 0) {
        *red = *green = *blue = lightness;
        return;
    }
    *red   = HlsChannelValue(m1, m2, hue + 2 * COLOR_HUE_SIXTH);
    *green = HlsChannelValue(m1, m2, hue);
    *blue  = HlsChannelValue(m1, m2, hue - 2 * COLOR_HUE_SIXTH);
}

static int Max2(int a, int b) { return a > b ? a : b; }

void ColorRecRgbCmyk(ColorRec *rec, int direction)
{
    if (direction == COLOR_CMYK_TO_RGB) {
        rec->cr_red   = (u8)(255 - Max2(rec->cr_cyan, rec->cr_black));
        rec->cr_green = (u8)(255 - Max2(rec->cr_magenta, rec->cr_black));
        rec->cr_blue  = (u8)(255 - Max2(rec->cr_yellow, rec->cr_black));
        rec->cr_alpha = rec->cr_cmykAlpha;
        return;
    }
    rec->cr_cyan    = (u8)(255 - rec->cr_red);
    rec->cr_magenta = (u8)(255 - rec->cr_green);
    rec->cr_yellow  = (u8)(255 - rec->cr_blue);
    // Black is the smallest ink; the other inks are not reduced by it.
    int k = 255 - Max2(rec->cr_red, Max2(rec->cr_green, rec->cr_blue));
    rec->cr_black = (u8)k;
    rec->cr_cmykAlpha = rec->cr_alpha;
}

// HLS bytes of `rec` from the RGB bytes of `from`; a grey keeps the hue byte,
// so that a colour slid to grey and back keeps its hue.
static void HlsBytesFromRgb(ColorRec *rec, const ColorRec *from)
{
    int h, l, s;
    RgbToHls(from->cr_red, from->cr_green, from->cr_blue, &h, &l, &s);
    if (h != COLOR_HUE_GREY)
        rec->cr_hue = (u8)HueToByte(h);
    rec->cr_sat = (u8)s;
    rec->cr_light = (u8)l;
    rec->cr_hlsAlpha = rec->cr_alpha;
}

void ColorRecSyncModels(ColorRec *rec, int source)
{
    switch (source) {
    case COLOR_SYNC_FROM_RGB:
        HlsBytesFromRgb(rec, rec);
        ColorRecRgbCmyk(rec, COLOR_RGB_TO_CMYK);
        break;
    case COLOR_SYNC_FROM_HLS: {
        int r, g, b;
        HlsToRgb(&r, &g, &b, HueFromByte(rec->cr_hue), rec->cr_light, rec->cr_sat);
        rec->cr_red = (u8)r;
        rec->cr_green = (u8)g;
        rec->cr_blue = (u8)b;
        // The RGB alpha is the one that counts; the HLS copy follows it.
        rec->cr_hlsAlpha = rec->cr_alpha;
        ColorRecRgbCmyk(rec, COLOR_RGB_TO_CMYK);
        break;
    }
    case COLOR_SYNC_FROM_CMYK:
        ColorRecRgbCmyk(rec, COLOR_CMYK_TO_RGB);
        HlsBytesFromRgb(rec, rec);
        break;
    default:
        break;
    }
}

void ColorRecUpdateHls(ColorRec *rec, u32 imageColorModel)
{
    u32 model = imageColorModel;
    if (model == 0) {
        const SettingsBlock *sb = ThreadSettings();
        model = sb ? sb->sb_colorPlane[0] : (u32)COLOR_MODEL_RGB;
    }
    ColorRec copy = *rec;
    if (model == COLOR_MODEL_CMYK)
        ColorRecRgbCmyk(&copy, COLOR_CMYK_TO_RGB);
    HlsBytesFromRgb(rec, &copy);
}
