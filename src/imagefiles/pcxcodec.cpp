// pcxcodec.cpp - PCX files for the image-format library: run-length
// scan lines of one to four planes, the 16-colour header palette and the
// 256-colour table at the end of the file.
#include "imagefiles/libcodecs.h"
#include "imagefiles/imgio.h"
#include <cstring>
#include <new>

// Reads and writes run-length picture files whose scan lines hold one to four planes one after
// another. Decoding checks the header with PcxProbe and the promised sizes against the data,
// unpacks the whole body into one buffer, and then builds the palette and the rows. That order
// matters, because the number of bytes Unpack used decides whether a colour table can follow.
// Encoding fills a header, sends each plane line through PackLine and adds a colour table for
// 8-bit indexed output. Files run top first and pictures bottom first, so both directions flip the
// rows.
enum {
    PCX_HEADER = 128,
    PCX_MAGIC = 0x0A,
    PCX_RLE = 1,
    PCX_TABLE_MARK = 0x0C,
    PCX_TABLE_BYTES = 769,         // the mark and 256 x R, G, B
    PCX_RUN_FLAG = 0xC0,
    PCX_RUN_MAX = 63,
};

// The size test comes first, so the later reads of header bytes, here and in PcxDecode, stay
// inside the data.
int PcxProbe(const u8 *data, size_t size)
{
    if (!data || size < PCX_HEADER || data[0] != PCX_MAGIC || data[2] > PCX_RLE)
        return 0;
    u8 v = data[1];
    if (v != 0 && v != 2 && v != 3 && v != 4 && v != 5)
        return 0;
    u8 bits = data[3], planes = data[65];
    return (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && planes <= 4;
}

// Decodes the run-length stream into `out` (exactly its size); runs may
// cross scan lines. LIB_ERR_CORRUPT when the data ends first.
static int Unpack(const u8 *src, size_t srcLen, bool rle, u8 *out, size_t outLen, size_t *used)
{
    size_t s = 0, o = 0;
    if (!rle) {
        if (srcLen < outLen)
            return LIB_ERR_CORRUPT;
        std::memcpy(out, src, outLen);
        *used = outLen;
        return LIB_OK;
    }
    while (o < outLen) {
        if (s >= srcLen)
            return LIB_ERR_CORRUPT;
        u8 c = src[s++];
        size_t n = 1;
        // Both top bits set mark a run whose length is in the low six bits: C5 10 gives five bytes
        // of 10. A length of zero consumes its two bytes and writes nothing.
        if ((c & PCX_RUN_FLAG) == PCX_RUN_FLAG) {
            n = c & PCX_RUN_MAX;
            if (s >= srcLen)
                return LIB_ERR_CORRUPT;
            c = src[s++];
        }
        if (n > outLen - o)
            n = outLen - o;      // a run past the last line: the rest is padding
        std::memset(out + o, c, n);
        o += n;
    }
    *used = s;
    return LIB_OK;
}

int PcxDecode(const u8 *data, size_t size, LibPicture *pic)
{
    if (!PcxProbe(data, size))
        return LIB_ERR_CORRUPT;
    // The corners are inclusive: columns 0 to 319 make a width of 320.
    u32 x0 = GetLE16(data + 4), y0 = GetLE16(data + 6), x1 = GetLE16(data + 8), y1 = GetLE16(data + 10);
    if (x1 < x0 || y1 < y0)
        return LIB_ERR_CORRUPT;
    u32 w = x1 - x0 + 1, h = y1 - y0 + 1;
    u32 bits = data[3], planes = data[65], bpl = GetLE16(data + 66);
    // A plane line must hold at least w pixels, or the row loops below would read past it. Ten
    // pixels at 1 bit need 2 bytes.
    if (bpl < ((u64)w * bits + 7) / 8)
        return LIB_ERR_CORRUPT;
    u32 outBits;
    if (planes == 1 && bits <= 8) outBits = bits == 2 ? 4 : bits;   // 2 bits widen to 4
    else if (planes == 4 && bits == 1) outBits = 4;
    else if (planes == 3 && bits == 8) outBits = 24;
    else if (planes == 4 && bits == 8) outBits = 32;
    else return LIB_ERR_DEPTH;
    // The product is taken in 64 bits so that large sides cannot wrap below the limit.
    if ((u64)w * h > LIB_MAX_PIXELS)
        return LIB_ERR_MEMORY;
    size_t line = (size_t)bpl * planes;
    // Every decoded byte comes from the data: stored as is, or at most
    // PCX_RUN_MAX bytes out of each two-byte run. A header that promises
    // more than the file can hold is damage, found before anything is
    // allocated for it.
    const u64 stored = size - PCX_HEADER;
    // With 101 stored bytes the limit is 50 * 63 + 1 = 3151 decoded bytes.
    const u64 most = data[2] == PCX_RLE ? stored / 2 * PCX_RUN_MAX + (stored & 1) : stored;
    if ((u64)line * h > most)
        return LIB_ERR_CORRUPT;
    // From here on the picture has its storage, and the later error returns do not release it.
    int e = LibPictureAlloc(pic, w, h, outBits);
    if (e)
        return e;
    std::vector<u8> raw;
    try {
        raw.resize(line * h);
    } catch (const std::bad_alloc &) {
        return LIB_ERR_MEMORY;
    }
    size_t used = 0;
    e = Unpack(data + PCX_HEADER, size - PCX_HEADER, data[2] == PCX_RLE, raw.data(), raw.size(), &used);
    if (e)
        return e;

    // Palette.
    if (outBits <= 8) {
        if (outBits == 1 && planes == 1) {
            pic->lp_colors = 2;
            std::memset(pic->lp_palette + 4, 255, 3);
        } else if (outBits == 8) {
            pic->lp_colors = 256;
            const u8 *t = size >= PCX_HEADER + PCX_TABLE_BYTES ? data + size - PCX_TABLE_BYTES : nullptr;
            // The mark alone is not enough: the table must also start at or after the last byte
            // Unpack consumed, or picture data that happens to hold the mark in that place would
            // be taken for colours. Without a table the palette is a grey ramp.
            bool table = t && t[0] == PCX_TABLE_MARK && size - PCX_TABLE_BYTES >= PCX_HEADER + used;
            for (u32 i = 0; i < 256; i++) {
                u8 *p = pic->lp_palette + i * 4;
                if (table) {
                    // The file stores R, G, B, the palette B, G, R in four-byte entries, so the
                    // outer two bytes change places.
                    p[0] = t[1 + i * 3 + 2]; p[1] = t[1 + i * 3 + 1]; p[2] = t[1 + i * 3];
                } else
                    p[0] = p[1] = p[2] = (u8)i;
            }
        } else {
            // The 4-bit, 2-bit and four-plane 1-bit forms all take their colours from the header,
            // three bytes each from offset 16. Widened 2-bit pixels can use only entries 0 to 3.
            pic->lp_colors = 16;
            for (u32 i = 0; i < 16; i++) {
                u8 *p = pic->lp_palette + i * 4;
                const u8 *c = data + 16 + i * 3;
                p[0] = c[2]; p[1] = c[1]; p[2] = c[0];
            }
        }
    }

    // Scan lines, top first, into DIB rows, bottom first.
    for (u32 y = 0; y < h; y++) {
        const u8 *src = raw.data() + (size_t)y * line;
        u8 *dst = LibRow(pic, h - 1 - y);
        if (planes == 1 && bits != 2) {
            std::memcpy(dst, src, (w * bits + 7) / 8);
        } else if (planes == 1) {
            for (u32 x = 0; x < w; x++) {
                u32 v = LibIndexAt(src, x, 2);
                // Two pixels share a byte, the even column in the high half.
                dst[x >> 1] |= (u8)(v << ((x & 1) ? 0 : 4));
            }
        } else if (bits == 1) {
            for (u32 x = 0; x < w; x++) {
                u32 v = 0;
                // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 only gets 1 +
                // 4 = 5.
                for (u32 p = 0; p < 4; p++)
                    v |= LibIndexAt(src + (size_t)p * bpl, x, 1) << p;
                dst[x >> 1] |= (u8)(v << ((x & 1) ? 0 : 4));
            }
        } else {
            for (u32 x = 0; x < w; x++) {
                u8 *px = dst + (size_t)x * planes;
                // The planes come as red, green, blue, while the pixel wants blue first. A fourth
                // plane goes unchanged into byte 3.
                px[0] = src[2 * (size_t)bpl + x];
                px[1] = src[bpl + x];
                px[2] = src[x];
                if (planes == 4)
                    px[3] = src[3 * (size_t)bpl + x];
            }
        }
    }
    u32 dpiX = GetLE16(data + 12), dpiY = GetLE16(data + 14);
    pic->lp_xDpm = LibDpiToDpm(dpiX);
    pic->lp_yDpm = LibDpiToDpm(dpiY);
    return LIB_OK;
}

// Appends one plane line packed with runs; lines never share a run.
static void PackLine(const u8 *src, u32 n, std::vector<u8> *out)
{
    for (u32 i = 0; i < n;) {
        u8 c = src[i];
        u32 r = 1;
        while (i + r < n && r < PCX_RUN_MAX && src[i + r] == c)
            r++;
        // A lone byte with both top bits set would read back as a run header, so it is written as
        // a run of one: C5 becomes C1 C5. Other single bytes go out bare, and 100 equal bytes
        // become runs of 63 and 37.
        if (r > 1 || (c & PCX_RUN_FLAG) == PCX_RUN_FLAG)
            out->push_back((u8)(PCX_RUN_FLAG | r));
        out->push_back(c);
        i += r;
    }
}

int PcxEncode(const LibPicture &pic, std::vector<u8> *out)
{
    u32 w = pic.lp_width, h = pic.lp_height;
    // The header keeps the last column and row in 16-bit fields, and an empty picture has no last
    // column or row.
    if (!w || !h || w > 0xFFFF || h > 0xFFFF)
        return LIB_ERR_DEPTH;
    u32 bits, planes;
    // 4-bit pixels are widened to one byte each and saved as 8-bit indexes with a full table. For
    // 32-bit pixels the fourth byte is dropped.
    switch (pic.lp_bits) {
    case 1: bits = 1; planes = 1; break;
    case 4: case 8: bits = 8; planes = 1; break;
    case 24: case 32: bits = 8; planes = 3; break;
    default: return LIB_ERR_DEPTH;
    }
    u32 bpl = (w * bits + 7) / 8;
    // Line lengths are rounded up to an even count: 17 pixels at 1 bit need 3 bytes and take 4.
    bpl += bpl & 1;
    try {
        size_t start = out->size();
        // The file is appended to whatever the vector already holds. The zero fill also sets the
        // fields not written below, among them the first column and row.
        out->resize(start + PCX_HEADER, 0);
        // This pointer is good only until the vector grows again, so the header must be complete
        // before the first PackLine.
        u8 *hd = out->data() + start;
        hd[0] = PCX_MAGIC; hd[1] = 5; hd[2] = PCX_RLE; hd[3] = (u8)bits;
        PutLE16(hd + 8, w - 1);
        PutLE16(hd + 10, h - 1);
        PutLE16(hd + 12, LibDpmToDpi(pic.lp_xDpm));
        PutLE16(hd + 14, LibDpmToDpi(pic.lp_yDpm));
        if (bits == 1) {
            std::memset(hd + 16 + 3, 255, 3);    // entry 1 white
        }
        hd[65] = (u8)planes;
        PutLE16(hd + 66, bpl);
        PutLE16(hd + 68, 1);
        std::vector<u8> line((size_t)bpl * planes);
        for (u32 y = 0; y < h; y++) {
            const u8 *row = LibRow(&pic, h - 1 - y);
            // Clears the bytes left from the previous row, so the padding after the last pixel
            // packs as zeros.
            std::fill(line.begin(), line.end(), 0);
            if (pic.lp_bits == 1)
                std::memcpy(line.data(), row, (w + 7) / 8);
            else if (pic.lp_bits <= 8)
                for (u32 x = 0; x < w; x++)
                    line[x] = (u8)LibIndexAt(row, x, pic.lp_bits);
            else {
                u32 bpp = pic.lp_bits / 8;
                for (u32 x = 0; x < w; x++) {
                    const u8 *px = row + (size_t)x * bpp;
                    line[x] = px[2];
                    line[bpl + x] = px[1];
                    line[2 * (size_t)bpl + x] = px[0];
                }
            }
            for (u32 p = 0; p < planes; p++)
                PackLine(line.data() + (size_t)p * bpl, bpl, out);
        }
        // PcxDecode looks for the table exactly 769 bytes before the end, so the mark and all 256
        // entries are written, even for a 16-colour picture, and nothing may be added after them.
        if (bits == 8 && planes == 1) {
            out->push_back(PCX_TABLE_MARK);
            for (u32 i = 0; i < 256; i++) {
                const u8 *c = pic.lp_palette + i * 4;
                out->push_back(c[2]);
                out->push_back(c[1]);
                out->push_back(c[0]);
            }
        }
    } catch (const std::bad_alloc &) {
        // The vector may keep a partly written file here; the caller has to discard it.
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}
