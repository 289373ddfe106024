// Hover tips: when a tip is due, and where it goes on the screen.
#include <gtest/gtest.h>
#include "shell/tipplace.h"

namespace {

// The delay is in seconds and the clock in milliseconds, and the rest must exceed the delay.
// Across the wrap, unsigned subtraction still works: from 0xFFFFFF00 to 2000 is 256 + 2000 = 2256
// ms, which is due, while to 1000 it is 1256.
TEST(TipPlace, DueAfterTheDelay)
{
    struct Row { u32 last, now; i32 delay; int due; };
    const Row rows[] = {
        { 1000, 3000, 2, 0 },              // exactly the delay: not yet
        { 1000, 3001, 2, 1 },
        { 1000, 1500, 2, 0 },
        { 0xFFFFFF00u, 2000, 2, 1 },       // the message clock wrapped
        { 0xFFFFFF00u, 1000, 2, 0 },
        { 1000, 1001, 0, 1 },
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.due, TipDue(r.last, r.now, r.delay)) << r.last << " " << r.now;
}

// On a 1024 x 768 screen the tip goes 22 below the cursor: 300 + 22 = 322. At 740 it would end at
// 792, so it moves above, to 740 - 30 = 710.
TEST(TipPlace, StaysOnTheScreen)
{
    struct Row { const char *what; i32 cx, cy, w, h; i32 x, y; };
    const Row rows[] = {
        { "below the cursor", 100, 300, 80, 30, 100, 322 },
        { "near the bottom: above", 100, 740, 80, 30, 100, 710 },
        { "bottom edge exactly reached", 100, 768 - 30 - 22, 80, 30, 100, 768 - 30 - 22 - 30 },
        { "near the right: 10 inside", 1000, 300, 80, 30, 1024 - 10 - 80, 322 },
        { "near the top: moves down", 100, 2, 80, 30, 100, 2 + 22 + 30 + 10 },
        { "wider than the screen", 500, 300, 2000, 30, 0, 322 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        i32 x, y;
        TipPlace(r.cx, r.cy, r.w, r.h, 1024, 768, &x, &y);
        EXPECT_EQ(r.x, x);
        EXPECT_EQ(r.y, y);
    }
}

} // namespace
