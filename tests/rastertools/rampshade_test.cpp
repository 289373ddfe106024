// The ramp preview rendered through the gradient mesh: corner colours of a
// 4 Pt ramp, identical rows of a Line ramp at angle 0, the grid under a
// translucent ramp, and ranges past the strip read only inside it.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "common/rgb.h"
#include "rastertools/rampshade.h"
#include "shell/mem.h"

namespace {

struct Preview {
    i32 w, h;
    std::vector<u8> px;
    Preview(i32 width, i32 height) : w(width), h(height), px((size_t)width * height * 4, 128) {}
    const u8 *At(i32 x, i32 y) const { return &px[((size_t)y * w + x) * 4]; }
};

TEST(RampPreview, FourCornersLieAtTheirCorners)
{
    RampDescriptor d{};
    d.rd_type = RAMP_4PT;
    d.rd_records[0] = Rgb(255, 0, 0);     // top left
    d.rd_records[1] = Rgb(0, 255, 0);     // top right
    d.rd_records[2] = Rgb(0, 0, 255);     // bottom right
    d.rd_records[3] = Rgb(255, 255, 0);   // bottom left
    Preview p(100, 80);
    ASSERT_EQ(1, RampPreviewRender(p.px.data(), p.w, p.h, &d));
    // The mesh reaches 1/20 beyond the picture, so the corners are near,
    // not at, their colours.
    EXPECT_GT(p.At(0, 0)[2], 200);
    EXPECT_LT(p.At(0, 0)[1], 60);
    EXPECT_GT(p.At(99, 0)[1], 200);
    EXPECT_GT(p.At(99, 79)[0], 200);
    EXPECT_GT(p.At(0, 79)[2], 200);
    EXPECT_GT(p.At(0, 79)[1], 200);
}

TEST(RampPreview, ALineRampAtAngleZeroHasIdenticalRowsAndNoGridWhenOpaque)
{
    ColorRec strip[RAMP_TABLE_SIZE] = {};
    for (int i = 0; i < RAMP_TABLE_SIZE; i++) strip[i] = Rgb((u8)(i * 12), 0, (u8)(255 - i * 12));
    RampDescriptor d{};
    d.rd_type = RAMP_LINE;
    d.rd_first = 2;
    d.rd_last = 6;
    d.rd_strip = strip;
    Preview p(90, 40);
    ASSERT_EQ(1, RampPreviewRender(p.px.data(), p.w, p.h, &d));
    for (i32 y = 1; y < p.h; y++) EXPECT_EQ(0, std::memcmp(p.At(0, 0), p.At(0, y), (size_t)p.w * 4)) << y;
    // The colours run from entry 2 to entry 6 across.
    EXPECT_NEAR(24, p.At(4, 0)[2], 8);
    EXPECT_NEAR(72, p.At(85, 0)[2], 8);
    for (i32 x = 1; x < p.w; x++) EXPECT_GE(p.At(x, 0)[2], p.At(x - 1, 0)[2]);
}

TEST(RampPreview, ATranslucentRampShowsTheGridUnderIt)
{
    RampDescriptor d{};
    d.rd_type = RAMP_5PT;
    for (int i = 0; i < RAMP_RECORDS; i++) d.rd_records[i] = Rgb(200, 200, 200, 128);
    d.rd_centreX = d.rd_centreY = 500;
    Preview p(100, 100);
    ASSERT_EQ(1, RampPreviewRender(p.px.data(), p.w, p.h, &d));
    // Cuts at every tenth: black over white on rows, white then black on columns.
    const u8 *onBlack = p.At(55, 10), *onWhite = p.At(55, 11), *cell = p.At(55, 15);
    EXPECT_LT(onBlack[0], cell[0]);
    EXPECT_GT(onWhite[0], cell[0]);
    EXPECT_GT(p.At(10, 55)[0], cell[0]);
    EXPECT_LT(p.At(11, 55)[0], cell[0]);
    // Half alpha over grey 128.
    EXPECT_NEAR((200 + 128) / 2, cell[0], 2);
}

TEST(RampPreview, RangesPastTheStripReadOnlyItsEntries)
{
    // The strip is exactly 20 records on the heap: AddressSanitizer sees
    // any read beyond it.
    ColorRec *strip = (ColorRec *)MemAlloc(sizeof(ColorRec) * RAMP_TABLE_SIZE);
    for (int i = 0; i < RAMP_TABLE_SIZE; i++) strip[i] = Rgb((u8)i, (u8)i, (u8)i);
    const i32 ranges[][2] = { { 1, 31 }, { 0, 255 }, { 40, 60 }, { 19, 19 }, { 12, 3 } };
    for (i32 type : { RAMP_LINE, RAMP_CIRC }) {
        for (const auto &r : ranges) {
            SCOPED_TRACE(testing::Message() << type << ": " << r[0] << ".." << r[1]);
            RampDescriptor d{};
            d.rd_type = type;
            d.rd_first = r[0];
            d.rd_last = r[1];
            d.rd_angle = 30;
            d.rd_centreX = d.rd_centreY = 500;
            d.rd_strip = strip;
            Preview p(64, 48);
            ASSERT_EQ(1, RampPreviewRender(p.px.data(), p.w, p.h, &d));
            for (i32 y = 0; y < p.h; y++)
                for (i32 x = 0; x < p.w; x++) ASSERT_LE(p.At(x, y)[0], 19);
        }
    }
    MemFree(strip);
}

} // namespace
