// saveopts.cpp - how each format's save options are normalised and which
// dialog layout edits them.
#include "imagefiles/saveopts.h"
#include "imagefiles/filedlgids.h"
#include "imagefiles/fmtprocs.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"
#include "shell/settings.h"

// Forces a save-options record into values its format can take and picks the dialog that edits it,
// and derives starting options from an image. Both work in place on the record's words. Shaping
// switches on the format type, with the grey-only flag taking precedence, and leaves template 0
// where there is nothing to ask. The starting options come from the image's record or its pixels,
// depending on which format its file has.
void SaveOptionsShape(SaveOptions *o, int *templateId, int *layout)
{
    u32 *w = o->so_words;
    int kind = (w[SO_FLAGS] & SO_GREY_ONLY) ? SO_CASE_GREY : (int)w[SO_TYPE];
    int t = 0, l = 0;
    // The settings every format without grey or dithering choices takes.
    auto colour = [w](u32 bits) {
        w[SO_BITS] = bits;
        w[SO_PHOTOMETRIC] = 1;
        w[SO_COMPRESSION] = 0;
        w[SO_DITHER] = 0;
    };
    switch (kind) {
    case 0:
        // Drops the LZW bit and keeps the other: 3 becomes 1.
        w[SO_COMPRESSION] &= ~2u;
        t = l = IDD_SAVE_TGA;
        break;
    case 1:
        if (w[SO_PHOTOMETRIC] == 2) {
            // Raises the depth to at least 32: 24 becomes 32, while 40 stays.
            colour(w[SO_BITS] < 32 ? 32 : w[SO_BITS]);
            t = l = IDD_SAVE_CMYK;
        } else {
            if (w[SO_BITS] == 16)
                w[SO_BITS] = 24;
            t = l = IDD_SAVE_TIF;
        }
        break;
    case 2: case 3: case 7: case 8: case 19: case 20: case 25: case 26:
        if (w[SO_BITS] == 16 || w[SO_BITS] == 32)
            w[SO_BITS] = 24;
        t = l = IDD_SAVE_IMAGE;
        break;
    case 4:
        colour(24);
        t = l = IDD_SAVE_JPEG;
        break;
    case 5: case 6: case 15: case 23:
        w[SO_BITS] = 8;
        t = l = IDD_SAVE_PALETTE;
        break;
    case 9: case 10: case 29:
        colour(24);
        break;
    case 30:
        colour(w[SO_BITS] < 24 ? 24 : w[SO_BITS]);
        // Borrows the TGA template; the separate layout number lets the dialog procedure tell the
        // two apart.
        t = IDD_SAVE_TGA;
        l = IDD_SAVE_KRD;
        break;
    case SO_CASE_GREY:
        w[SO_BITS] = 8;
        w[SO_PHOTOMETRIC] = 0;
        w[SO_COMPRESSION] &= ~2u;
        t = l = IDD_SAVE_GREY;
        break;
    default:
        colour(32);
        break;
    }
    *templateId = t;
    *layout = l;
}

void SaveOptionsForImage(SaveOptions *o, u32 tableBits, bool kept, const VirtualImage *vi)
{
    u32 *w = o->so_words;
    const u32 flags = vi ? vi->vi_typeFlags : 0;
    const bool cmyk = vi && (vi->vi_colorModel == COLOR_MODEL_CMYK || (flags & IMGF_CMYK));
    if (kept) {
        if (cmyk)
            w[SO_PHOTOMETRIC] = 2;
        else if (w[SO_PHOTOMETRIC] == 2)
            w[SO_PHOTOMETRIC] = 1;
        return;
    }
    // With no image the record branch below runs on zero flags: table depth, colour, no
    // compression, no dithering.
    const bool ownFile = !vi || !(vi->vi_viewFlags & VIVIEW_HASFILE) || vi->vi_formatType == (i32)w[SO_TYPE];
    if (!ownFile) {
        u32 bits = 8 * vi->vi_bytesPerPixel;
        // A pixel size of 0 bytes gives 0 bits and falls back to the table's depth; 3 bytes give
        // 24.
        w[SO_BITS] = bits >= 8 ? bits : tableBits;
        w[SO_PHOTOMETRIC] = cmyk ? 2 : 1;
        return;
    }
    w[SO_BITS] = vi && vi->vi_bitsPerPixel >= 8 ? vi->vi_bitsPerPixel : tableBits;
    // Grey is tested first, so a grey or 1-bit flag wins over CMYK.
    w[SO_PHOTOMETRIC] = (flags & (IMGF_GREY8 | IMGF_MONOCHROME)) ? 0 : cmyk ? 2 : 1;
    // Builds the two compression bits: an LZW file flagged as compressed gives 1 + 2 = 3.
    w[SO_COMPRESSION] = ((flags & IMGF_COMPRESSED) ? 1u : 0u) + ((flags & IMGF_LZW) ? 2u : 0u);
    w[SO_DITHER] = (flags & IMGF_DITHER16) ? 1 : 0;
}
