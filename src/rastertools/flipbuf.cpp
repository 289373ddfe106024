// flipbuf.cpp - turning a pixel buffer upside down.
#include "rastertools/viewbuf.h"
#include "shell/mem.h"
#include <cstring>

// Swaps rows in pairs from the outer edges inward through one spare row, so an odd height's middle
// row stays put. A failed allocation leaves the buffer as it was.
void FlipBufferRows(const PixBuf *b)
{
    if (!b || !b->pb_base || b->pb_height < 2 || b->pb_rowBytes <= 0)
        return;
    size_t n = (size_t)b->pb_rowBytes;
    u8 *temp = (u8 *)MemAlloc(n);
    if (!temp)
        return;
    for (i32 top = 0, bottom = b->pb_height - 1; top < bottom; ++top, --bottom) {
        u8 *a = b->pb_base + (size_t)top * n, *z = b->pb_base + (size_t)bottom * n;
        std::memcpy(temp, a, n);
        std::memcpy(a, z, n);
        std::memcpy(z, temp, n);
    }
    MemFree(temp);
}
