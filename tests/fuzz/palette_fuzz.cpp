// Palette files of any content must read without faults; a refused file
// must leave the palette as it was, and .WPL bytes of any length parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "rastertools/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PaletteTable p, before;
    std::memset(&p, 0x5A, sizeof p);
    before = p;
    if (ReadPaletteBytes(data, size, &p) != 0 && std::memcmp(&p, &before, sizeof p) != 0)
        std::abort();
    u32 colors[WPL_COLORS];
    WplParse(data, size, colors);
    return 0;
}
