// libFuzzer target: the PCX reader of the image-format library on any
// bytes, and every picture it accepts written back and read again.
#include <cstring>
#include <vector>
#include "imagefiles/libcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    LibPicture pic;
    if (PcxDecode(data, size, &pic) != LIB_OK || pic.lp_width * pic.lp_height > 1u << 20)
        return 0;
    std::vector<u8> out;
    if (PcxEncode(pic, &out) == LIB_OK) {
        LibPicture back;
        if (PcxDecode(out.data(), out.size(), &back) != LIB_OK || back.lp_width != pic.lp_width
            || back.lp_height != pic.lp_height)
            __builtin_trap();
    }
    out.clear();
    BmpEncode(pic, true, &out);
    out.clear();
    TiffLibEncode(pic, true, &out);
    out.clear();
    TgaMappedEncode(pic, &out);
    return 0;
}
