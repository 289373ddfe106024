// libFuzzer target: the resolution a JPEG, TIFF or PNG file stores, read
// from any bytes (the first byte picks the page); an answer of 1 comes
// with a resolution, an answer of 0 with none.
#include "imagefiles/libcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 1)
        return 0;
    u32 x = 1, y = 1;
    int r = LibStoredResolution(data + 1, size - 1, data[0] % 4, &x, &y);
    if ((r == 1) != (x != 0 && y != 0) || (r == 0 && (x || y)))
        __builtin_trap();
    return 0;
}
