// Turning a pixel buffer upside down in place.
#include <gtest/gtest.h>
#include "rastertools/viewbuf.h"
#include <vector>

namespace {

struct Buffer {
    std::vector<u8> mem;
    PixBuf b;
    Buffer(i32 w, i32 h, i32 bpp) : mem((size_t)w * h * bpp, 0) {
        // Rows lie packed, w * bpp bytes apart, and the view points into mem, so mem must keep its
        // size while b is in use.
        b = { w, h, 0, 0, w - 1, h - 1, { 0, 0 }, bpp, w * bpp, mem.data() };
    }
};

TEST(FlipBufferRows, TurnsRowsAndLeavesOneRowAlone)
{
    Buffer one(3, 1, 4);
    for (size_t i = 0; i < one.mem.size(); ++i)
        one.mem[i] = (u8)i;
    std::vector<u8> before = one.mem;
    FlipBufferRows(&one.b);
    EXPECT_EQ(before, one.mem);

    Buffer three(2, 3, 4);
    // Two pixels of 4 bytes make an 8-byte row, so bytes 0, 8 and 16 each open a row.
    for (size_t i = 0; i < three.mem.size(); ++i)
        three.mem[i] = (u8)(i / 8);   // row number in every byte
    FlipBufferRows(&three.b);
    EXPECT_EQ(2, three.mem[0]);
    EXPECT_EQ(1, three.mem[8]);
    EXPECT_EQ(0, three.mem[16]);
}

} // namespace
