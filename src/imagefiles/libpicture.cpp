// libpicture.cpp - the picture record the image-format library's own codecs
// share, and its small helpers.
#include "imagefiles/libcodecs.h"
#include <new>

u32 LibStride(u32 width, u32 bits)
{
    return (u32)(((u64)bits * width + 31) / 32 * 4);
}

int LibPictureAlloc(LibPicture *pic, u32 width, u32 height, u32 bits)
{
    if (!width || !height || (u64)width * height > LIB_MAX_PIXELS)
        return LIB_ERR_MEMORY;
    pic->lp_width = width;
    pic->lp_height = height;
    pic->lp_bits = bits;
    pic->lp_stride = LibStride(width, bits);
    try {
        pic->lp_pixels.assign((size_t)pic->lp_stride * height, 0);
    } catch (const std::bad_alloc &) {
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}

u32 LibIndexAt(const u8 *row, u32 x, u32 bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
    }
}

// An inch is 254 / 10000 metres; reckoned in whole numbers, rounded half up.
u32 LibDpiToDpm(u32 dpi)
{
    u64 dpm = ((u64)dpi * 10000 + 127) / 254;
    return dpm > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)dpm;
}

u32 LibDpmToDpi(u32 dpm)
{
    return (u32)(((u64)dpm * 254 + 5000) / 10000);
}
