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
