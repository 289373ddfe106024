// tgamapped.cpp - TGA files for the image-format library: 8-bit
// colour-mapped pictures with a 24-bit map, and true colour.
#include "imagefiles/libcodecs.h"
#include "imagefiles/imgio.h"
#include <cstring>
#include <new>

// Turns a picture into an uncompressed TGA in memory: an 18-byte header, a 256-entry colour map
// for 4- and 8-bit pictures, then the rows in the order LibRow numbers them. Everything is
// appended to the caller's vector, whose earlier contents stay.
enum { TGA_LIB_HEADER = 18, TGA_LIB_MAPPED = 1, TGA_LIB_TRUECOLOR = 2, TGA_LIB_ALPHA_BITS = 8 };

int TgaMappedEncode(const LibPicture &pic, std::vector<u8> *out)
{
    u32 w = pic.lp_width, h = pic.lp_height, bits = pic.lp_bits;
    if (!w || !h || w > 0xFFFF || h > 0xFFFF || (bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return LIB_ERR_DEPTH;
    bool mapped = bits <= 8;
    u32 fileBits = mapped ? 8 : bits;
    try {
        u8 hd[TGA_LIB_HEADER] = {};
        hd[1] = mapped ? 1 : 0;
        hd[2] = mapped ? TGA_LIB_MAPPED : TGA_LIB_TRUECOLOR;
        if (mapped) {
            PutLE16(hd + 5, 256);
            hd[7] = 24;
        }
        PutLE16(hd + 12, w);
        PutLE16(hd + 14, h);
        hd[16] = (u8)fileBits;
        hd[17] = bits == 32 ? TGA_LIB_ALPHA_BITS : 0;    // bottom row first
        out->insert(out->end(), hd, hd + TGA_LIB_HEADER);
        // The map length in the header is fixed at 256, so lp_palette must hold 256 four-byte
        // entries even for a 4-bit picture; the fourth byte of each is dropped.
        if (mapped)
            for (u32 i = 0; i < 256; i++)
                out->insert(out->end(), pic.lp_palette + i * 4, pic.lp_palette + i * 4 + 3);
        // Rows are stored unpadded: 3 pixels of 24 bits take 9 bytes, whatever follows them in the
        // source row.
        u32 rowBytes = w * (fileBits / 8);
        for (u32 y = 0; y < h; y++) {
            const u8 *row = LibRow(&pic, y);
            if (bits == 4)
                for (u32 x = 0; x < w; x++)
                    out->push_back((u8)LibIndexAt(row, x, 4));
            else
                out->insert(out->end(), row, row + rowBytes);
        }
    } catch (const std::bad_alloc &) {
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}
