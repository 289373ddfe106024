// densreadout.cpp - the densitometer's readout texts.
#include "rastertools/densreadout.h"
#include <cstdio>
#include <cstring>

// Turns a sampled colour and its image point into finished texts. DensitometerFormatTexts clears
// the readout, maps the top and bottom settings to model numbers, has FormatBlock write labels and
// values for them, and then writes the coordinates in the chosen unit. Ink bytes become rounded
// percentages: 2 gives (200 + 127) / 255 = 1, and 255 gives 100.
static int Percent(u8 v)
{
    return (v * 100 + 127) / 255;
}

static void FormatBlock(DensitometerReadout *out, int block, int model, const ColorRec *c)
{
    static const char *const Labels[3][DENS_FIELDS] = {
        { "Red", "Grn", "Blu", "Alpha", "" },
        { "Hue", "Lit", "Sat", "Alpha", "" },
        { "Cya", "Mag", "Yel", "Blk", "Alpha" },
    };
    int values[DENS_FIELDS] = { 0 };
    int fields = 4;
    switch (model) {
    case 1: values[0] = c->cr_red; values[1] = c->cr_green; values[2] = c->cr_blue; values[3] = c->cr_alpha; break;
    case 2: values[0] = c->cr_hue; values[1] = c->cr_light; values[2] = c->cr_sat; values[3] = c->cr_alpha; break;
    case 3:
        values[0] = Percent(c->cr_cyan);
        values[1] = Percent(c->cr_magenta);
        values[2] = Percent(c->cr_yellow);
        values[3] = Percent(c->cr_black);
        // Alpha stays in 0..255 beside the ink percentages.
        values[4] = c->cr_alpha;
        fields = 5;
        break;
    // An unknown model leaves the block cleared, with dr_model 0.
    default: return;
    }
    out->dr_model[block] = model;
    for (int f = 0; f < fields; ++f) {
        std::snprintf(out->dr_label[block][f], sizeof out->dr_label[block][f], "%s", Labels[model - 1][f]);
        std::snprintf(out->dr_value[block][f], sizeof out->dr_value[block][f], "%d", values[f]);
    }
}

void DensitometerFormatTexts(const DensitometerSettings *s, const ColorRec *color, i32 x, i32 yShown,
                             u32 xResolution, u32 yResolution, DensitometerReadout *out)
{
    std::memset(out, 0, sizeof *out);
    // The distance from the OFF id is the model number: HLS gives 2933 - 2931 = 2. OFF and values
    // outside the group give 0.
    int top = s->ds_top >= DENS_TOP_RGB && s->ds_top <= DENS_TOP_CMYK ? s->ds_top - DENS_TOP_OFF : 0;
    int bottom = s->ds_bottom >= DENS_BOTTOM_RGB && s->ds_bottom <= DENS_BOTTOM_CMYK
               ? s->ds_bottom - DENS_BOTTOM_OFF : 0;
    if (top)
        FormatBlock(out, 0, top, color);
    // With the top readout off, the bottom one moves up into block 0, so a single readout stands
    // first.
    if (bottom)
        FormatBlock(out, top ? 1 : 0, bottom, color);

    // Doubles keep the divisions below from truncating: x 150 at 300 dots per inch gives 0.50
    // inches, 12.7 mm or 36.0 points.
    double dx = xResolution ? xResolution : 72, dy = yResolution ? yResolution : 72;
    switch (s->ds_coords) {
    case DENS_COORDS_PIXELS:
        std::snprintf(out->dr_x, sizeof out->dr_x, "%d", (int)x);
        std::snprintf(out->dr_y, sizeof out->dr_y, "%d", (int)yShown);
        std::snprintf(out->dr_unit, sizeof out->dr_unit, "Pixels");
        break;
    case DENS_COORDS_INCHES:
        std::snprintf(out->dr_x, sizeof out->dr_x, "%.2f", x / dx);
        std::snprintf(out->dr_y, sizeof out->dr_y, "%.2f", yShown / dy);
        std::snprintf(out->dr_unit, sizeof out->dr_unit, "Inches");
        break;
    case DENS_COORDS_MM:
        std::snprintf(out->dr_x, sizeof out->dr_x, "%.1f", x / dx * 25.4);
        std::snprintf(out->dr_y, sizeof out->dr_y, "%.1f", yShown / dy * 25.4);
        std::snprintf(out->dr_unit, sizeof out->dr_unit, "Millim");
        break;
    case DENS_COORDS_POINTS:
        std::snprintf(out->dr_x, sizeof out->dr_x, "%.1f", x / dx * 72);
        std::snprintf(out->dr_y, sizeof out->dr_y, "%.1f", yShown / dy * 72);
        std::snprintf(out->dr_unit, sizeof out->dr_unit, "Points");
        break;
    default:
        // The coordinate texts stay empty from the memset.
        break;
    }
}
