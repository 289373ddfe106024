// tiffprobe.cpp - the facts of a TIFF file from its directory alone.
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/tiffdir.h"
#include "imagefiles/tiffstrip.h"

// Reads a TIFF's directory and reports size, depth, resolution and capability flags without
// touching pixel data. TiffProbe collects the tags, frees the directory, then derives the flags
// from depth, photometric, compression and orientation. For the resolution it calls
// TiffReadResolution, which loads the directory again for itself and leaves 0 for an axis it
// cannot use.
int TiffReadResolution(ImgIo *io, u32 kind, u32 *x, u32 *y)
{
    TiffDir dir;
    *x = *y = 0;
    if (!TiffLoadDirectory(io, kind, &dir, 0))
        return TiffLastStatus();
    u32 unit = 2;
    TiffDirInt(io, &dir, TIFFTAG_RESOLUTIONUNIT, 2, &unit);
    const u32 tags[2] = { TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION };
    u32 *outs[2] = { x, y };
    for (int i = 0; i < 2; i++) {
        const TiffEntry *e = TiffDirFind(&dir, tags[i]);
        u32 r[2];
        if (!e || e->te_type != TIFF_RATIONAL || TiffEntryGet(io, e, r, sizeof r) != 8)
            continue;
        if (r[0] == 0 || r[1] == 0)
            continue;
        // Whole units only, the fraction is dropped. For centimetres, 118 gives (118 * 254 + 50) /
        // 100 = 300 per inch.
        u64 v = r[0] / r[1];
        if (unit == 3)
            v = (v * 254 + 50) / 100;     // per centimetre to per inch, rounded
        *outs[i] = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)v;   // saturates, as the other fields do
    }
    TiffDirFree(&dir);
    return CODEC_OK;
}

int TiffProbe(ImgIo *io, ImageFileInfo *info)
{
    TiffDir dir;
    // A directory load that ends in CODEC_ERR_MISSING means the file is no TIFF of this kind, so
    // it is reported as a wrong format.
    if (!TiffLoadDirectory(io, TIFF_KIND_FULL, &dir, 0))
        return TiffLastStatus() == CODEC_ERR_MISSING ? CODEC_ERR_NOTFORMAT : TiffLastStatus();
    u32 width, length, spp, photometric, compression, orientation;
    u32 bits = 1;
    // The two size tags are looked up first because TiffDirInt is given 0 as their default, which
    // would hide their absence.
    int ok = TiffDirFind(&dir, TIFFTAG_IMAGEWIDTH) && TiffDirFind(&dir, TIFFTAG_IMAGELENGTH)
        && TiffDirInt(io, &dir, TIFFTAG_IMAGEWIDTH, 0, &width)
        && TiffDirInt(io, &dir, TIFFTAG_IMAGELENGTH, 0, &length)
        && TiffDirInt(io, &dir, TIFFTAG_BITSPERSAMPLE, 1, &bits)
        && TiffDirInt(io, &dir, TIFFTAG_SAMPLESPERPIXEL, 1, &spp)
        && TiffDirInt(io, &dir, TIFFTAG_PHOTOMETRIC, 1, &photometric)
        && TiffDirInt(io, &dir, TIFFTAG_COMPRESSION, 1, &compression)
        && TiffDirInt(io, &dir, TIFFTAG_ORIENTATION, 1, &orientation);
    TiffDirFree(&dir);
    if (!ok)
        return CODEC_ERR_MISSING;
    // Multiplied in 64 bits, as both factors come straight from the file; the stored value
    // saturates below.
    u64 bpp = (u64)bits * spp;
    u32 f = 0;
    if (bpp < 8)
        f |= IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    if (photometric == 0 || photometric == 1 || photometric == 4)
        f |= IMGF_MONOCHROME;
    else if (photometric == 3)
        f |= IMGF_COLORMAPPED | IMGF_NO_REWRITE;
    else if (photometric == 5)
        f |= IMGF_CMYK | IMGF_NO_REWRITE;
    // Eight-bit pixels without a palette swap the monochrome flag for the grey one, so 8-bit
    // black-is-zero ends with IMGF_GREY8 alone of the two.
    if (bpp == 8 && photometric != 3)
        f = (f & ~(u32)IMGF_MONOCHROME) | IMGF_GREY8;
    if (compression == TIFF_COMPRESSION_LZW)
        f |= IMGF_COMPRESSED | IMGF_LZW | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    else if (compression != TIFF_COMPRESSION_NONE)
        f |= IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    // Orientations other than 1, 2 and 3 add no direction flag.
    if (orientation == 1)
        f |= IMGF_TOP_DOWN;
    else if (orientation == 2)
        f |= IMGF_TOP_DOWN | IMGF_RIGHT_TO_LEFT | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    else if (orientation == 3)
        f |= IMGF_RIGHT_TO_LEFT | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    info->fi_width = width;
    info->fi_height = length;
    info->fi_originX = info->fi_originY = 0;
    // The status is ignored: a failed read leaves both resolutions 0 and the probe still succeeds.
    TiffReadResolution(io, TIFF_KIND_FULL, &info->fi_resolutionX, &info->fi_resolutionY);
    info->fi_bitsPerPixel = bpp > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)bpp;
    info->fi_typeFlags = f;
    return CODEC_OK;
}
