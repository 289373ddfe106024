// The rectangle and transform readouts in each unit class.
#include <gtest/gtest.h>
#include <string>
#include "shell/readout.h"

namespace {

int Class;
// Pixels held in the class's fraction: x 10 for tenths, x 100 for hundredths.
int Units(VirtualImage *, i32 p[2], int)
{
    const i32 f = Class == 1 ? 10 : Class == 2 ? 100 : 1;
    p[0] *= f;
    p[1] *= f;
    return Class;
}

TEST(Readout, RectangleAndTransformPerUnitClass)
{
    RulerPixelsToUnitsHook = Units;
    struct Case { int unitClass; const char *rect; const char *transform; };
    const Case cases[] = {
        { 0, "Llc=3,4 Urc=10,20 Siz=8,17", "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=8,17 Loc=3,4" },
        { 1, "Llc=3.0,4.0 Urc=10.0,20.0 Siz=8.0,17.0", "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=8.0,17.0 Loc=3.0,4.0" },
        { 2, "Llc=3.00,4.00 Urc=10.00,20.00 Siz=8.00,17.00",
          "Sca=150.00,50.00 Ang=12.5 Skw=-3.0 Siz=8.00,17.00 Loc=3.00,4.00" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unitClass);
        Class = c.unitClass;
        char text[200];
        const i32 dragged[4] = { 10, 20, 3, 4 };    // either corner order reads the same
        StatusFormatRect(nullptr, dragged, text, sizeof text);
        EXPECT_STREQ(c.rect, text);
        const i32 size[2] = { 8, 17 }, loc[2] = { 3, 4 };
        StatusFormatTransform(nullptr, 150.0, 50.0, 125, -30, size, loc, text, sizeof text);
        EXPECT_STREQ(c.transform, text);
    }
    Class = 0;
    char one[64];
    const i32 pixel[4] = { 5, 5, 5, 5 };
    StatusFormatRect(nullptr, pixel, one, sizeof one);
    EXPECT_STREQ("Llc=5,5 Urc=5,5 Siz=1,1", one);
    char formats[32] = "";
    AppendUnitFormats(formats, sizeof formats, 2, 2);
    EXPECT_EQ(std::string("%.2f,%.2f"), formats);
}

}  // namespace
