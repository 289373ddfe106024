// The rectangle and transform readouts in the rulers' unit of a window:
// pixels without rulers, inches and millimetres with them.
#include <gtest/gtest.h>
#include <string>
#include "imagestore/guideblock.h"
#include "imagestore/rulerunits.h"
#include "imagestore/vimage.h"
#include "shell/readout.h"

namespace {

// Formats the same 300 by 150 image at 300 dpi once per unit setting and compares the rectangle
// and transform texts. Each case builds a fresh image, attaches a guides block only when a unit is
// set, and runs both formatters into one buffer. After the loop come a call without an image and
// the number-format helper.
TEST(Readout, RectangleAndTransformInTheRulersUnit)
{
    struct Case { i32 units; const char *rect; const char *transform; };
    const Case cases[] = {
        { 0, "Llc=0,0 Urc=299,149 Siz=300,150", "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=300,150 Loc=0,0" },
        { RULER_UNIT_PIXELS, "Llc=0,0 Urc=299,149 Siz=300,150",
          "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=300,150 Loc=0,0" },
        // 300 dpi: hundredths of an inch, tenths of a millimetre.
        { RULER_UNIT_INCHES, "Llc=0.00,0.00 Urc=1.00,0.50 Siz=1.00,0.50",
          "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=1.00,0.50 Loc=0.00,0.00" },
        { RULER_UNIT_MM, "Llc=0.0,0.0 Urc=25.3,12.6 Siz=25.4,12.7",
          "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=25.4,12.7 Loc=0.0,0.0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units);
        VirtualImage vi = {};
        vi.vi_width = 300;
        vi.vi_height = 150;
        vi.vi_xResolution = vi.vi_yResolution = 300;
        GuidesBlock b;
        GuidesBlockDefaults(&b);
        // Unit 0 leaves both the guides pointer and the rulers flag unset, which must read as
        // plain pixels.
        if (c.units) {
            b.gd_rulerUnits = c.units;
            vi.vi_guidesCopy = &b;
            vi.vi_viewFlags |= VIVIEW_RULERS;
        }
        char text[200];
        const i32 dragged[4] = { 299, 149, 0, 0 };  // either corner order reads the same
        // Corners are inclusive, so the width is 299 - 0 + 1 = 300. In millimetres the corner is
        // 299 / 300 * 25.4 = 25.3 but the size is 300 / 300 * 25.4 = 25.4.
        StatusFormatRect(&vi, dragged, text, sizeof text);
        EXPECT_STREQ(c.rect, text);
        const i32 size[2] = { 300, 150 }, loc[2] = { 0, 0 };
        // Angle and skew are passed in tenths: 125 prints as 12.5 and -30 as -3.0.
        StatusFormatTransform(&vi, 150.0, 50.0, 125, -30, size, loc, text, sizeof text);
        EXPECT_STREQ(c.transform, text);
    }
    char one[64];
    const i32 pixel[4] = { 5, 5, 5, 5 };
    // A null image falls back to pixels, and equal corners still cover one pixel.
    StatusFormatRect(nullptr, pixel, one, sizeof one);
    EXPECT_STREQ("Llc=5,5 Urc=5,5 Siz=1,1", one);
    char formats[32] = "";
    AppendUnitFormats(formats, sizeof formats, 2, 2);
    EXPECT_EQ(std::string("%.2f,%.2f"), formats);
}

}  // namespace
