// Pixel-buffer primitives: lines, fills, raster operations and the grid.
#include <gtest/gtest.h>
#include "imagestore/pixbuf.h"
#include <set>
#include <utility>
#include <vector>

namespace {

// Checks the drawing primitives on small in-memory buffers whose contents can be worked out by
// hand. The helper type joins zeroed storage to a pixel buffer header and can report the non-zero
// pixels as a set of coordinates, so a drawn shape compares with an expected one regardless of
// drawing order. The grid test passes raw memory instead.
struct Buffer {
    std::vector<u8> mem;
    PixBuf b;
    Buffer(i32 w, i32 h, i32 bpp = 1) : mem((size_t)w * h * bpp, 0) {
        // The bounds are inclusive, hence w - 1 and h - 1, and rows are packed without padding.
        // The header points into mem, so a copied Buffer would still draw into the original's
        // storage.
        b = { w, h, 0, 0, w - 1, h - 1, { 0, 0 }, bpp, w * bpp, mem.data() };
    }
    std::set<std::pair<int, int>> Set() const {
        std::set<std::pair<int, int>> s;
        for (i32 y = 0; y < b.pb_height; ++y)
            for (i32 x = 0; x < b.pb_width; ++x)
                if (mem[(size_t)(y * b.pb_width + x) * b.pb_bytesPerPixel])
                    s.insert({ x, y });
        return s;
    }
};

TEST(PixLine, PixelsOfEachCase)
{
    typedef std::set<std::pair<int, int>> Pts;
    struct Case { i32 x0, y0, x1, y1; Pts pts; };
    // Minor coordinates round to the nearest pixel: from (0,0) to (6,2), x = 2 gives y = 0.67 and
    // so row 1. The same line drawn from its other end must cover identical pixels.
    const Case cases[] = {
        { 5, 2, 5, 2, { { 5, 2 } } },
        { 7, 3, 2, 3, { { 2, 3 }, { 3, 3 }, { 4, 3 }, { 5, 3 }, { 6, 3 }, { 7, 3 } } },
        { 0, 0, 4, 4, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } } },
        { 0, 0, 6, 2, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 } } },
        { 6, 2, 0, 0, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 } } },
        { 1, 0, 2, 3, { { 1, 0 }, { 1, 1 }, { 2, 2 }, { 2, 3 } } },
    };
    const u8 on = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        Buffer buf(10, 6);
        PixLine(&buf.b, &on, c.x0, c.y0, c.x1, c.y1, PIX_COPY);
        EXPECT_EQ(c.pts, buf.Set());
    }
}

TEST(PixPut, OperationsAndFills)
{
    Buffer buf(4, 4, 4);
    const u8 a[4] = { 0xF0, 0x0F, 0xFF, 0x00 }, m[4] = { 0x3C, 0x3C, 0x3C, 0x3C };
    PixPut(&buf.b, a, 1, 1, PIX_COPY);
    PixPut(&buf.b, m, 1, 1, PIX_XOR);
    // A second XOR with the same value restores the pixel: F0 becomes CC, then F0 again.
    PixPut(&buf.b, m, 1, 1, PIX_XOR);
    u8 got[4];
    PixGet(&buf.b, got, 1, 1);
    EXPECT_EQ(0, memcmp(got, a, 4));
    // F0 AND 3C leaves 30, and the OR below turns that into 3C.
    PixPut(&buf.b, m, 1, 1, PIX_AND);
    PixGet(&buf.b, got, 1, 1);
    EXPECT_EQ(0x30, got[0]);
    EXPECT_EQ(0x00, got[3]);
    PixPut(&buf.b, m, 1, 1, PIX_OR);
    PixGet(&buf.b, got, 1, 1);
    EXPECT_EQ(0x3C, got[0]);

    Buffer f1(6, 5), f2(6, 5);
    const u8 v = 7;
    PixFillRect(&f1.b, &v, 1, 1, 3, 2);
    // The same rectangle with its corners swapped; both corners are included, so it covers 3 * 2 =
    // 6 pixels.
    PixFillRect(&f2.b, &v, 3, 2, 1, 1);
    EXPECT_EQ(f1.mem, f2.mem);
    EXPECT_EQ(6u, f1.Set().size());
}

TEST(PixDrawGrid, LinePairPositions)
{
    struct Case { i32 w; std::vector<int> xs; };
    // Lines stand at tenths of the width, rounded down: for 105 the third is at 31.5, so column
    // 31.
    const Case cases[] = {
        { 100, { 10, 20, 30, 40, 50, 60, 70, 80, 90 } },
        { 105, { 10, 21, 31, 42, 52, 63, 73, 84, 94 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        std::vector<u8> mem((size_t)c.w * 100 * 4, 0);
        PixDrawGrid(mem.data(), c.w, 100, 4);
        // Along row 5 (between horizontal lines): light then dark columns.
        std::vector<int> light;
        for (int x = 0; x < c.w; ++x) {
            const u8 *p = &mem[((size_t)5 * c.w + x) * 4];
            if (p[0] == 0xBF) {
                light.push_back(x);
                // Offset 4 is the first byte of the next pixel, where the dark half of the pair
                // must be.
                EXPECT_EQ(0x9F, p[4]) << x;
            }
        }
        EXPECT_EQ(c.xs, light);
    }
}

} // namespace
