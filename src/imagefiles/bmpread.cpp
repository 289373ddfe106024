// bmpread.cpp - BMP files for the image-format library: every variant the
// library reads, so that no BMP goes to the platform's decoder.
//
// A file is the 14-byte file header ("BM", size, two reserved words, the
// offset of the pixel bits), an information header (12 bytes: the OS/2
// core header, 16-bit sizes and 3-byte colour entries; 40 bytes, or a
// longer version: 52 and 56 carry the colour masks, 64 is the OS/2 2.x
// header, 108 and 124 the version 4 and 5 headers), three or four colour
// masks after a 40-byte header with BI_BITFIELDS or BI_ALPHABITFIELDS, the
// colour table, and the rows, each padded to 4 bytes, bottom row first
// (top row first when the height is negative).
//
// Pictures come out as the library hands them on: 1, 2 (widened to 4), 4
// and 8 bits keep their indices and colour table, RLE4 and RLE8 are
// unpacked to 4 and 8-bit indices; 16, 24 and 32 bits become 24 bits, or
// 32 with alpha when an alpha mask is given and some pixel has alpha (a
// picture whose alpha is 0 everywhere carries none). Every size, offset
// and count of the file is checked against its bytes before it is used.
#include "imagefiles/libcodecs.h"
#include "imagefiles/imgio.h"
#include <cstring>
#include <new>

namespace {

enum {
    BMP_FILE_HEADER = 14,
    BMP_CORE_HEADER = 12,
    BMP_INFO_HEADER = 40,
    BMP_V2_HEADER = 52,          // + red, green and blue masks
    BMP_V3_HEADER = 56,          // + alpha mask
    BMP_OS2_HEADER = 64,
    BMP_V4_HEADER = 108,
    BMP_V5_HEADER = 124,
    BMP_MAX_HEADER = 0x10000,    // longer headers are not bitmaps
};

enum BmpCompression : u32 {
    BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3, BMP_JPEG = 4, BMP_PNG = 5,
    BMP_ALPHABITFIELDS = 6,
};

struct BmpLayout {
    u32 bl_headerSize;
    bool bl_core;
    u32 bl_width, bl_height;
    bool bl_topDown;
    u32 bl_bits, bl_compression;
    u32 bl_masks[4];               // red, green, blue, alpha (0: none)
    u32 bl_colors;                 // colour-table entries read
    size_t bl_tableOffset;
    u32 bl_entryBytes;             // 3 after a core header, else 4
    size_t bl_pixelOffset;
    u32 bl_xDpm, bl_yDpm;
};

u32 LowestBit(u32 m)
{
    u32 s = 0;
    while (s < 32 && !(m & (1u << s)))
        s++;
    return s;
}

// One colour channel of a pixel through its mask, scaled to 0..255.
struct Channel {
    u32 ch_mask, ch_shift, ch_max;
    void Set(u32 mask) {
        ch_mask = mask;
        ch_shift = mask ? LowestBit(mask) : 0;
        ch_max = mask >> ch_shift;
    }
    u8 Of(u32 v) const {
        if (!ch_max)
            return 0;
        u64 x = (v & ch_mask) >> ch_shift;
        return (u8)((x * 255 + ch_max / 2) / ch_max);
    }
};

// Reads and checks the headers, the masks and where the colour table and
// the rows lie. LIB_OK, LIB_ERR_CORRUPT or LIB_ERR_FORMAT.
int ReadLayout(const u8 *d, size_t size, BmpLayout *l)
{
    std::memset(l, 0, sizeof *l);
    if (!d || size < BMP_FILE_HEADER + 4 || d[0] != 'B' || d[1] != 'M')
        return LIB_ERR_CORRUPT;
    const u32 hs = GetLE32(d + BMP_FILE_HEADER);
    const size_t h0 = BMP_FILE_HEADER;
    if (hs < BMP_CORE_HEADER || hs > BMP_MAX_HEADER || (hs > BMP_CORE_HEADER && hs < 16))
        return LIB_ERR_CORRUPT;
    if (hs > size - h0)
        return LIB_ERR_CORRUPT;
    const u8 *h = d + h0;
    l->bl_headerSize = hs;
    i64 w, ht;
    u32 planes, bits, comp = BMP_RGB, used = 0;
    if (hs == BMP_CORE_HEADER) {
        l->bl_core = true;
        w = GetLE16(h + 4);
        ht = GetLE16(h + 6);
        planes = GetLE16(h + 8);
        bits = GetLE16(h + 10);
    } else {
        // OS/2 2.x headers may stop after 16 bytes: the missing fields are 0.
        u8 f[BMP_INFO_HEADER] = {};
        std::memcpy(f, h, hs < (u32)BMP_INFO_HEADER ? hs : (u32)BMP_INFO_HEADER);
        w = (i32)GetLE32(f + 4);
        ht = (i32)GetLE32(f + 8);
        planes = GetLE16(f + 12);
        bits = GetLE16(f + 14);
        comp = GetLE32(f + 16);
        l->bl_xDpm = (i32)GetLE32(f + 24) > 0 ? GetLE32(f + 24) : 0;
        l->bl_yDpm = (i32)GetLE32(f + 28) > 0 ? GetLE32(f + 28) : 0;
        used = GetLE32(f + 32);
    }
    (void)planes;   // some writers put 0 here; nothing depends on it
    if (w <= 0 || ht == 0 || ht == INT32_MIN)
        return LIB_ERR_CORRUPT;
    l->bl_topDown = ht < 0;
    if (ht < 0)
        ht = -ht;
    if ((u64)w * (u64)ht > LIB_MAX_PIXELS)
        return LIB_ERR_MEMORY;
    l->bl_width = (u32)w;
    l->bl_height = (u32)ht;
    l->bl_bits = bits;

    // The OS/2 2.x header gives 3 and 4 other meanings (Huffman, RLE24).
    bool os2 = hs == BMP_OS2_HEADER || (hs > BMP_CORE_HEADER && hs < BMP_INFO_HEADER);
    if (os2 && comp > BMP_RLE4)
        return LIB_ERR_FORMAT;
    switch (comp) {
    case BMP_RGB:
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return LIB_ERR_DEPTH;
        break;
    case BMP_RLE8:
        if (bits != 8)
            return LIB_ERR_CORRUPT;
        break;
    case BMP_RLE4:
        if (bits != 4)
            return LIB_ERR_CORRUPT;
        break;
    case BMP_BITFIELDS: case BMP_ALPHABITFIELDS:
        if (bits != 16 && bits != 32)
            return LIB_ERR_CORRUPT;
        break;
    default:
        return LIB_ERR_FORMAT;     // embedded JPEG or PNG, or unknown
    }
    l->bl_compression = comp;

    size_t after = h0 + hs;        // where the masks or the colour table start
    if (comp == BMP_BITFIELDS || comp == BMP_ALPHABITFIELDS) {
        u32 n = comp == BMP_ALPHABITFIELDS ? 4 : 3;
        const u8 *m;
        if (hs >= BMP_V2_HEADER) {
            // The masks the header holds: an alpha mask from 56 bytes on.
            m = h + BMP_INFO_HEADER;
            n = hs >= BMP_V3_HEADER ? 4 : 3;
        } else {
            if (n * 4 > size - after)
                return LIB_ERR_CORRUPT;
            m = d + after;
            after += n * 4;
        }
        for (u32 i = 0; i < n; i++)
            l->bl_masks[i] = GetLE32(m + i * 4);
    } else if (bits == 16) {
        l->bl_masks[0] = 0x7C00; l->bl_masks[1] = 0x03E0; l->bl_masks[2] = 0x001F;
    } else if (bits >= 24) {
        l->bl_masks[0] = 0xFF0000; l->bl_masks[1] = 0xFF00; l->bl_masks[2] = 0xFF;
    }

    // The colour table: the entries used (all the depth allows when 0),
    // never more than the depth can index, nor more than lie between the
    // headers and the rows, and only what the file holds.
    l->bl_entryBytes = l->bl_core ? 3 : 4;
    l->bl_tableOffset = after;
    const u32 off = GetLE32(d + 10);
    if (bits <= 8) {
        u32 most = 1u << bits;
        u32 n = used && used < most ? used : most;
        if (off > after && off <= size && n > (off - after) / l->bl_entryBytes)
            n = (u32)((off - after) / l->bl_entryBytes);
        if (n > (size - after) / l->bl_entryBytes)
            return LIB_ERR_CORRUPT;
        l->bl_colors = n;
        after += (size_t)n * l->bl_entryBytes;
    }

    // The rows: at the offset the file header gives; a writer that left it
    // 0 or pointing into the headers means "right after the table".
    l->bl_pixelOffset = off >= after ? off : after;
    if (l->bl_pixelOffset >= size)
        return LIB_ERR_CORRUPT;
    if (comp == BMP_RGB || comp == BMP_BITFIELDS || comp == BMP_ALPHABITFIELDS) {
        // Rows stored as they are must all be there; the last row's
        // padding may be missing.
        const u64 stride = ((u64)bits * l->bl_width + 31) / 32 * 4;
        const u64 packed = ((u64)bits * l->bl_width + 7) / 8;
        if (stride * (l->bl_height - 1) + packed > size - l->bl_pixelOffset)
            return LIB_ERR_CORRUPT;
    }
    return LIB_OK;
}

void ReadTable(const u8 *d, const BmpLayout &l, LibPicture *pic)
{
    pic->lp_colors = l.bl_colors;
    for (u32 i = 0; i < l.bl_colors; i++) {
        const u8 *e = d + l.bl_tableOffset + (size_t)i * l.bl_entryBytes;
        u8 *p = pic->lp_palette + i * 4;
        p[0] = e[0]; p[1] = e[1]; p[2] = e[2]; p[3] = 0;
    }
}

// Rows stored plainly: indices copied (2 bits widened to 4), deeper pixels
// through their masks.
void ReadPlainRows(const u8 *d, const BmpLayout &l, LibPicture *pic)
{
    const u32 w = l.bl_width, h = l.bl_height, bits = l.bl_bits;
    const u64 stride = ((u64)bits * w + 31) / 32 * 4;
    const u64 packed = ((u64)bits * w + 7) / 8;
    const u8 *rows = d + l.bl_pixelOffset;
    const u32 out = pic->lp_bits;
    Channel ch[4];
    for (int i = 0; i < 4; i++)
        ch[i].Set(l.bl_masks[i]);
    for (u32 r = 0; r < h; r++) {
        const u8 *src = rows + (size_t)(stride * r);
        u8 *dst = LibRow(pic, l.bl_topDown ? h - 1 - r : r);
        if (bits <= 8 && bits != 2) {
            std::memcpy(dst, src, (size_t)packed);
        } else if (bits == 2) {
            for (u32 x = 0; x < w; x++)
                dst[x >> 1] |= (u8)(LibIndexAt(src, x, 2) << ((x & 1) ? 0 : 4));
        } else {
            const u32 bpp = bits / 8, obpp = out / 8;
            for (u32 x = 0; x < w; x++) {
                const u8 *s = src + (size_t)x * bpp;
                u32 v = bits == 16 ? GetLE16(s) : bits == 24 ? (u32)s[0] | (u32)s[1] << 8 | (u32)s[2] << 16
                                                             : GetLE32(s);
                u8 *o = dst + (size_t)x * obpp;
                if (bits == 24) {
                    o[0] = s[0]; o[1] = s[1]; o[2] = s[2];
                } else {
                    o[0] = ch[2].Of(v); o[1] = ch[1].Of(v); o[2] = ch[0].Of(v);
                }
                if (obpp == 4)
                    o[3] = ch[3].Of(v);
            }
        }
    }
}

// Whether some pixel of rows stored with an alpha mask has alpha.
bool AnyAlpha(const u8 *d, const BmpLayout &l)
{
    if (!l.bl_masks[3] || (l.bl_bits != 16 && l.bl_bits != 32))
        return false;
    const u32 bpp = l.bl_bits / 8;
    const u64 stride = ((u64)l.bl_bits * l.bl_width + 31) / 32 * 4;
    const u8 *rows = d + l.bl_pixelOffset;
    for (u32 r = 0; r < l.bl_height; r++)
        for (u32 x = 0; x < l.bl_width; x++) {
            const u8 *s = rows + (size_t)(stride * r) + (size_t)x * bpp;
            u32 v = bpp == 2 ? GetLE16(s) : GetLE32(s);
            if (v & l.bl_masks[3])
                return true;
        }
    return false;
}

// RLE8 and RLE4 rows, bottom row first as the file codes them (a top-down
// file's rows run the other way). Pixels outside the picture are dropped;
// pixels the codes skip keep index 0. A file that ends before its
// end-of-bitmap code keeps the rows it gave.
void ReadRleRows(const u8 *d, size_t size, const BmpLayout &l, LibPicture *pic)
{
    const bool four = l.bl_compression == BMP_RLE4;
    const u32 w = l.bl_width, h = l.bl_height;
    size_t p = l.bl_pixelOffset;
    u32 x = 0, y = 0;
    auto put = [&](u32 v) {
        if (x >= w)
            return;                // past the row's end: dropped
        u8 *row = LibRow(pic, l.bl_topDown ? h - 1 - y : y);
        if (four)
            row[x >> 1] |= (u8)((v & 15) << ((x & 1) ? 0 : 4));
        else
            row[x] = (u8)v;
        x++;
    };
    while (y < h && size - p >= 2) {
        u32 n = d[p], c = d[p + 1];
        p += 2;
        if (n) {
            // A run: n pixels of one byte (RLE4: its two nibbles in turn).
            for (u32 i = 0; i < n; i++)
                put(four ? ((i & 1) ? c : c >> 4) : c);
            continue;
        }
        if (c == 0) {              // end of line
            x = 0;
            y++;
        } else if (c == 1) {       // end of bitmap
            break;
        } else if (c == 2) {       // delta: right and up
            if (size - p < 2)
                break;
            x = x + d[p] < w ? x + d[p] : w;
            y += d[p + 1];
            p += 2;
        } else {                   // c pixels stored as they are, padded to 2 bytes
            size_t bytes = four ? (c + 1) / 2 : c;
            size_t padded = (bytes + 1) & ~(size_t)1;
            if (bytes > size - p)
                break;
            for (u32 i = 0; i < c; i++)
                put(four ? ((i & 1) ? d[p + i / 2] : d[p + i / 2] >> 4) : d[p + i]);
            p += padded < size - p ? padded : size - p;
        }
    }
}

} // namespace

int BmpProbe(const u8 *data, size_t size)
{
    return data && size >= 2 && data[0] == 'B' && (data[1] == 'M' || data[1] == 'A');
}

static int BmpRead(const u8 *data, size_t size, LibPicture *pic, bool pixels)
{
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'A')
        return LIB_ERR_FORMAT;     // an OS/2 bitmap array
    BmpLayout l;
    int e = ReadLayout(data, size, &l);
    if (e)
        return e;
    const bool rle = l.bl_compression == BMP_RLE8 || l.bl_compression == BMP_RLE4;
    u32 outBits = l.bl_bits <= 8 ? (l.bl_bits == 2 ? 4 : l.bl_bits) : AnyAlpha(data, l) ? 32 : 24;
    if (pixels) {
        e = LibPictureAlloc(pic, l.bl_width, l.bl_height, outBits);
        if (e)
            return e;
    } else {
        pic->lp_width = l.bl_width;
        pic->lp_height = l.bl_height;
        pic->lp_bits = outBits;
        pic->lp_stride = LibStride(l.bl_width, outBits);
    }
    pic->lp_xDpm = l.bl_xDpm;
    pic->lp_yDpm = l.bl_yDpm;
    pic->lp_compression = rle ? l.bl_compression : 0;
    if (outBits <= 8)
        ReadTable(data, l, pic);
    if (pixels) {
        if (rle)
            ReadRleRows(data, size, l, pic);
        else
            ReadPlainRows(data, l, pic);
    }
    return LIB_OK;
}

int BmpDecode(const u8 *data, size_t size, LibPicture *pic)
{
    return BmpRead(data, size, pic, true);
}

int BmpReadFacts(const u8 *data, size_t size, LibPicture *pic)
{
    return BmpRead(data, size, pic, false);
}
