// The strip share of a render into the image and the strips it makes.
#include <gtest/gtest.h>
#include "objects/render/objstrips.h"

namespace {

TEST(ObjStrips, ShareIsHalfTheBudgetOrAThirdWithUndoRows)
{
    struct Case { i64 budget; bool undo; i64 share; } cases[] = {
        { 1200, false, 600 }, { 1200, true, 400 }, { 1201, true, 400 }, { 0, false, 0 }, { -5, true, 0 },
        // Budgets beyond 32 bits keep their size.
        { (i64)12 << 32, false, (i64)6 << 32 }, { (i64)12 << 32, true, (i64)4 << 32 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.undo ? " with undo rows" : ""));
        EXPECT_EQ(c.share, ObjRenderShare(c.budget, c.undo));
    }
}

TEST(ObjStrips, RowsAreDividedByWhatFitsInAStrip)
{
    struct Case { i32 rows; i64 rowBytes, stripBytes; i32 perStrip, strips; } cases[] = {
        { 3000, 100, 120000, 1200, 3 },              // 1200, 1200 and 600 rows
        { 3000, 100, 119999, 1199, 3 },
        { 3000, 100, 300000, 3000, 1 },              // all rows fit
        { 3000, 100, 1 << 30, 3000, 1 },
        { 7, 10, 10, 1, 7 },                         // one row a strip
        { 7, 10, 9, 0, 0 },                          // not one row fits
        { 0, 10, 100, 0, 0 },
        { 40000, (i64)1 << 20, (i64)3 << 32, 12288, 4 },   // strip sizes beyond 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.rowBytes << " in " << c.stripBytes);
        const ObjStripLayout l = ObjStripPlan(c.rows, c.rowBytes, c.stripBytes);
        EXPECT_EQ(c.perStrip, l.sl_rowsPerStrip);
        EXPECT_EQ(c.strips, l.sl_strips);
    }
}

}  // namespace
