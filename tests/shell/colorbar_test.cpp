// The colour bar's arithmetic: patches per box width, the strip pulled
// back when widened, scroll limits, and the patch under a click.
#include <gtest/gtest.h>
#include "shell/colorbar.h"

namespace {

TEST(ColorBar, FitScrollAndPick)
{
    struct Fit { i32 first, width; i32 wantFirst, wantVisible; } fits[] = {
        { 0, 18 * 256 + 100, 0, 256 },   // wider than all 256: all from 0
        { 0, 180, 0, 10 },               // exactly ten patches
        { 0, 181, 0, 11 },               // an eleventh, cut
        { 0, 198, 0, 11 },
        { 0, 199, 0, 12 },
        { 250, 180, 246, 10 },           // scrolled to the end: pulled back to fill
        { 100, 181, 100, 11 },
    };
    for (const Fit &f : fits) {
        SCOPED_TRACE(f.width);
        i32 first = f.first;
        EXPECT_EQ(f.wantVisible, PaletteBarFit(&first, f.width, 18));
        EXPECT_EQ(f.wantFirst, first);
    }
    struct Scroll { i32 first, visible, direction; i32 want; } scrolls[] = {
        { 0, 10, -1, 0 }, { 5, 10, -1, 0 }, { 20, 10, 0, 12 },
        { 0, 10, 1, 8 }, { 244, 10, 1, 246 }, { 246, 10, 1, 246 }, { 0, 256, 1, 0 },
    };
    for (const Scroll &s : scrolls)
        EXPECT_EQ(s.want, PaletteBarScroll(s.first, s.visible, s.direction, 8)) << s.first << " " << s.direction;
    struct Pick { i32 first, x; i32 want; } picks[] = {
        { 0, 0, 0 }, { 0, 17, 0 }, { 0, 18, 1 }, { 10, 190, 20 }, { 246, 179, 255 }, { 246, 400, 255 },
    };
    for (const Pick &p : picks)
        EXPECT_EQ(p.want, PaletteBarIndexAt(p.first, p.x, 18)) << p.first << " " << p.x;
}

}  // namespace
