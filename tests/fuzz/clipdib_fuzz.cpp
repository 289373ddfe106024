// Clipboard bitmaps of any shape must be checked without reading past
// their block; every row of one that passes must read.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "imagestore/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<u8> block(data, data + size);    // exact size: reads past it fault
    DibInfo d;
    if (DibParse(block.data(), block.size(), &d) != DIB_OK)
        return 0;
    if (d.di_width > 4096 || d.di_height > 4096)
        return 0;
    std::vector<u8> row((size_t)d.di_width * 4);
    for (i32 y = 0; y < d.di_height; ++y)
        DibRowTo32(block.data(), &d, y, 0, d.di_width - 1, row.data());
    return 0;
}
