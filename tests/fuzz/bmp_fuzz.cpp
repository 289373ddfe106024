// libFuzzer target: the BMP reader of the image-format library on any
// bytes. The facts alone must agree with the whole read; every picture it
// accepts is whole, and written back and read again gives its size.
#include <cstring>
#include <vector>
#include "imagefiles/libcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    LibPicture facts;
    int f = BmpReadFacts(data, size, &facts);
    // A few bytes of run-length codes may stand for a picture of 64
    // million pixels; reading such a one whole only slows the search.
    if (f == LIB_OK && (u64)facts.lp_width * facts.lp_height > 1u << 18)
        return 0;
    LibPicture pic;
    int e = BmpDecode(data, size, &pic);
    if (f != e && e != LIB_ERR_MEMORY)
        __builtin_trap();
    if (e != LIB_OK)
        return 0;
    if (!facts.lp_pixels.empty() || facts.lp_width != pic.lp_width || facts.lp_height != pic.lp_height
        || facts.lp_bits != pic.lp_bits || facts.lp_colors != pic.lp_colors
        || pic.lp_pixels.size() != (size_t)pic.lp_stride * pic.lp_height || pic.lp_colors > LIB_PALETTE_MAX)
        __builtin_trap();
    if ((u64)pic.lp_width * pic.lp_height > 1u << 20)
        return 0;
    std::vector<u8> out;
    if (BmpEncode(pic, pic.lp_bits == 8, &out) == LIB_OK) {
        LibPicture back;
        if (BmpDecode(out.data(), out.size(), &back) != LIB_OK || back.lp_width != pic.lp_width
            || back.lp_height != pic.lp_height)
            __builtin_trap();
    }
    out.clear();
    PcxEncode(pic, &out);
    return 0;
}
