// bmpwrite.cpp - BMP files for the image-format library: 1, 4, 8 and 24
// bits plain, 8 bits run-length packed (RLE8).
#include "imagefiles/libcodecs.h"
#include "imagefiles/imgio.h"
#include <cstring>
#include <new>

// Builds a complete BMP file in memory, appended to the caller's vector. BmpEncode reserves zeroed
// space for the headers and colour table, adds the rows in LibRow order, either as they are or
// through PackRowRle8, and fills in the headers last, when the total size is known.
enum { BMP_FILE_HEADER = 14, BMP_INFO_HEADER = 40, BMP_RLE8 = 1, BMP_RLE_MAX = 255 };

// One row in RLE8: runs of two or more, absolute stretches of three or
// more (padded to a word), single bytes as runs of one; then end of line
// or, after the last row, end of bitmap.
static void PackRowRle8(const u8 *row, u32 w, bool last, std::vector<u8> *out)
{
    // The bytes 5 5 5 1 2 3 9 9 become 3 5, then 0 3 1 2 3 and a padding 0, then 2 9, then the end
    // code.
    u32 i = 0;
    while (i < w) {
        u32 r = 1;
        while (i + r < w && r < BMP_RLE_MAX && row[i + r] == row[i])
            r++;
        if (r >= 2) {
            out->push_back((u8)r);
            out->push_back(row[i]);
            i += r;
            continue;
        }
        // A stretch of bytes that do not repeat.
        u32 n = 1;
        // The stretch stops before a byte that equals its successor, leaving that pair to be coded
        // as a run.
        while (i + n < w && n < BMP_RLE_MAX && !(i + n + 1 < w && row[i + n] == row[i + n + 1]))
            n++;
        // Shorter stretches cannot be absolute, since 0 followed by 0, 1 or 2 is an escape code.
        if (n >= 3) {
            out->push_back(0);
            out->push_back((u8)n);
            out->insert(out->end(), row + i, row + i + n);
            if (n & 1)
                out->push_back(0);
        } else
            for (u32 k = 0; k < n; k++) {
                out->push_back(1);
                out->push_back(row[i + k]);
            }
        i += n;
    }
    out->push_back(0);
    out->push_back(last ? 1 : 0);
}

int BmpEncode(const LibPicture &pic, bool rle8, std::vector<u8> *out)
{
    u32 w = pic.lp_width, h = pic.lp_height, bits = pic.lp_bits;
    if (!w || !h || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return LIB_ERR_DEPTH;
    u32 fileBits = bits == 32 ? 24 : bits;
    rle8 = rle8 && bits == 8;
    // The table is written in full: 8 bits give 256 entries and a head of 14 + 40 + 1024 = 1078
    // bytes.
    u32 colors = fileBits <= 8 ? (1u << fileBits) : 0;
    u32 stride = LibStride(w, fileBits);
    try {
        size_t start = out->size();
        size_t head = BMP_FILE_HEADER + BMP_INFO_HEADER + (size_t)colors * 4;
        out->resize(start + head, 0);
        std::vector<u8> row(stride);
        for (u32 y = 0; y < h; y++) {
            const u8 *src = LibRow(&pic, y);
            if (bits == 32) {
                std::fill(row.begin(), row.end(), 0);
                for (u32 x = 0; x < w; x++)
                    std::memcpy(row.data() + (size_t)x * 3, src + (size_t)x * 4, 3);
                src = row.data();
            }
            if (rle8)
                PackRowRle8(src, w, y == h - 1, out);
            else
                out->insert(out->end(), src, src + stride);
        }
        // The pointer is taken only now because growing the vector may move its storage. Offsets
        // count from start, so earlier contents of out stay untouched.
        u8 *p = out->data() + start;
        size_t total = out->size() - start;
        p[0] = 'B'; p[1] = 'M';
        PutLE32(p + 2, (u32)total);
        PutLE32(p + 10, (u32)head);
        u8 *bi = p + BMP_FILE_HEADER;
        PutLE32(bi, BMP_INFO_HEADER);
        PutLE32(bi + 4, w);
        PutLE32(bi + 8, h);
        PutLE16(bi + 12, 1);
        PutLE16(bi + 14, fileBits);
        PutLE32(bi + 16, rle8 ? BMP_RLE8 : 0);
        PutLE32(bi + 20, (u32)(total - head));
        PutLE32(bi + 24, pic.lp_xDpm);
        PutLE32(bi + 28, pic.lp_yDpm);
        PutLE32(bi + 32, colors);
        std::memcpy(bi + BMP_INFO_HEADER, pic.lp_palette, (size_t)colors * 4);
    } catch (const std::bad_alloc &) {
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}
