// tifflib.cpp - TIFF files for the image-format library: one little-endian
// directory, grey, palette colour or RGB, uncompressed or with the
// program's LZW coder.
#include "imagefiles/libcodecs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/lzw.h"
#include <cstring>
#include <memory>
#include <new>

// Turns a LibPicture into a complete TIFF appended to a byte vector. TiffLibEncode picks the
// sample layout from the depth and palette, with IsGreyRamp deciding whether an 8-bit palette can
// be dropped as plain grey. It appends the header, the strips, the values too large for a
// directory entry and finally the directory, whose position is then patched into the header.
// Offsets count from where the TIFF starts in the vector, so bytes already there do not disturb
// them.
enum {
    TIFF_LIB_STRIP_BYTES = 8192,
    TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5,
    TIFF_NONE = 1, TIFF_LZW = 5,
    TIFF_MIN_IS_BLACK = 1, TIFF_RGB = 2, TIFF_PALETTE = 3,
};

struct TiffLibTag { u16 tag, type; u32 count, value; };

// True only when each of the 256 entries has its first three bytes equal to its index: the pixel
// byte is then the grey value itself and needs no ColorMap.
static bool IsGreyRamp(const LibPicture &pic)
{
    if (pic.lp_bits != 8)
        return false;
    for (u32 i = 0; i < 256; i++) {
        const u8 *c = pic.lp_palette + i * 4;
        if (c[0] != i || c[1] != i || c[2] != i)
            return false;
    }
    return true;
}

// A zero size or unlisted depth is refused before out is touched. After LIB_ERR_MEMORY out may
// already hold part of a file past its old end.
int TiffLibEncode(const LibPicture &pic, bool lzw, std::vector<u8> *out)
{
    u32 w = pic.lp_width, h = pic.lp_height, bits = pic.lp_bits;
    if (!w || !h || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return LIB_ERR_DEPTH;
    bool rgb = bits > 8;
    u32 spp = rgb ? 3 : 1;
    u32 fileBits = rgb ? 8 : bits;
    u32 photometric = rgb ? TIFF_RGB : (bits == 1 || IsGreyRamp(pic)) ? TIFF_MIN_IS_BLACK : TIFF_PALETTE;
    // One-bit data counts as plain grey only if index 0 is dark and index 1 bright; otherwise the
    // two colours go into a ColorMap.
    if (bits == 1 && !(pic.lp_palette[0] == 0 && pic.lp_palette[4] == 255))
        photometric = TIFF_PALETTE;
    u32 rowBytes = rgb ? w * 3 : (w * bits + 7) / 8;
    // Whole rows only: 1000 RGB pixels make 3000 bytes, so a strip takes 2 rows, and 5 rows need 3
    // strips. A row longer than the limit gets a strip of its own.
    u32 rowsPerStrip = TIFF_LIB_STRIP_BYTES / rowBytes;
    if (rowsPerStrip < 1) rowsPerStrip = 1;
    if (rowsPerStrip > h) rowsPerStrip = h;
    u32 strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    try {
        size_t start = out->size();
        out->resize(start + 8, 0);
        // This pointer holds only until out grows, so the directory offset is patched at the end
        // through a fresh out->data().
        u8 *hd = out->data() + start;
        hd[0] = 'I'; hd[1] = 'I';
        PutLE16(hd + 2, 42);
        std::vector<u32> offsets(strips), counts(strips);
        std::vector<u8> strip((size_t)rowBytes * rowsPerStrip);
        std::vector<u8> packed(lzw ? LzwEncodeBound(strip.size()) : 0);
        std::unique_ptr<LzwEncoder> table(lzw ? new LzwEncoder : nullptr);
        for (u32 s = 0; s < strips; s++) {
            u32 first = s * rowsPerStrip, n = h - first < rowsPerStrip ? h - first : rowsPerStrip;
            for (u32 r = 0; r < n; r++) {
                // Rows are taken from h - 1 down to 0, turning the picture's row order over for
                // the file.
                const u8 *src = LibRow(&pic, h - 1 - (first + r));
                u8 *dst = strip.data() + (size_t)r * rowBytes;
                if (rgb)
                    for (u32 x = 0; x < w; x++) {
                        const u8 *px = src + (size_t)x * (bits / 8);
                        dst[x * 3] = px[2]; dst[x * 3 + 1] = px[1]; dst[x * 3 + 2] = px[0];
                    }
                else
                    std::memcpy(dst, src, rowBytes);
            }
            size_t bytes = (size_t)n * rowBytes;
            offsets[s] = (u32)(out->size() - start);
            if (lzw) {
                i64 m = LzwEncode(strip.data(), bytes, packed.data(), packed.size(), table.get());
                if (m < 0)
                    return LIB_ERR_MEMORY;
                out->insert(out->end(), packed.data(), packed.data() + m);
                counts[s] = (u32)m;
            } else {
                out->insert(out->end(), strip.data(), strip.data() + bytes);
                counts[s] = (u32)bytes;
            }
            // Keeps the next strip or value on an even offset. The pad byte is not part of
            // counts[s].
            if ((out->size() - start) & 1)
                out->push_back(0);
        }
        // Values that do not fit in an entry: after the strips.
        auto here = [&]() { return (u32)(out->size() - start); };
        auto put32 = [&](u32 v) { u8 b[4]; PutLE32(b, v); out->insert(out->end(), b, b + 4); };
        auto put16 = [&](u32 v) { u8 b[2]; PutLE16(b, v); out->insert(out->end(), b, b + 2); };
        // With a single strip its offset and count fit in the entries themselves, so no arrays are
        // written.
        u32 bitsAt = 0, offAt = offsets[0], cntAt = counts[0], xresAt, yresAt, mapAt = 0;
        if (spp == 3) { bitsAt = here(); put16(8); put16(8); put16(8); put16(0); }
        if (strips > 1) {
            offAt = here(); for (u32 v : offsets) put32(v);
            cntAt = here(); for (u32 v : counts) put32(v);
        }
        u32 dpiX = pic.lp_xDpm ? LibDpmToDpi(pic.lp_xDpm) : 72, dpiY = pic.lp_yDpm ? LibDpmToDpi(pic.lp_yDpm) : 72;
        xresAt = here(); put32(dpiX); put32(1);
        yresAt = here(); put32(dpiY); put32(1);
        if (photometric == TIFF_PALETTE) {
            u32 n = 1u << fileBits;
            mapAt = here();
            // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 0x12
            // becomes 0x1212.
            for (u32 c = 3; c-- > 0;)          // red, green, blue planes of 16-bit values
                for (u32 i = 0; i < n; i++)
                    put16(pic.lp_palette[i * 4 + c] * 257u);
        }
        // TIFF wants entries in ascending tag order. The ColorMap has the highest tag, so leaving
        // it out only takes a smaller ntags.
        TiffLibTag tags[] = {
            { 256, TIFF_LONG, 1, w },
            { 257, TIFF_LONG, 1, h },
            { 258, TIFF_SHORT, spp, spp == 3 ? bitsAt : fileBits },
            { 259, TIFF_SHORT, 1, lzw ? (u32)TIFF_LZW : (u32)TIFF_NONE },
            { 262, TIFF_SHORT, 1, photometric },
            { 273, TIFF_LONG, strips, offAt },
            { 277, TIFF_SHORT, 1, spp },
            { 278, TIFF_LONG, 1, rowsPerStrip },
            { 279, TIFF_LONG, strips, cntAt },
            { 282, TIFF_RATIONAL, 1, xresAt },
            { 283, TIFF_RATIONAL, 1, yresAt },
            { 296, TIFF_SHORT, 1, 2 },
            { 320, TIFF_SHORT, 3u << fileBits, mapAt },
        };
        u32 ntags = photometric == TIFF_PALETTE ? 13 : 12;
        u32 ifd = here();
        put16(ntags);
        for (u32 i = 0; i < ntags; i++) {
            put16(tags[i].tag);
            put16(tags[i].type);
            put32(tags[i].count);
            // A lone SHORT sits in the first two bytes of the value field; longer SHORT arrays
            // store their offset there as 32 bits.
            if (tags[i].type == TIFF_SHORT && tags[i].count == 1) { put16(tags[i].value); put16(0); }
            else put32(tags[i].value);
        }
        put32(0);
        PutLE32(out->data() + start + 4, ifd);
    } catch (const std::bad_alloc &) {
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}
