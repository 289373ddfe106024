// tgacodec.cpp - TGA header, colour map, stored rows and the writer.
//
// The reader checks everything a header announces against the file before
// it hands out a row: the image ID and colour map must lie in the file,
// and for uncompressed files so must every row. Run-length data is checked
// packet by packet as it is decoded (tgarle.cpp).
#include "imagefiles/tgacodec.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtprocs.h"
#include "shell/mem.h"
#include <cctype>
#include <cstring>

// {==== header

void TgaParseHeader(const u8 raw[TGA_HEADER_SIZE], TgaHeader *h)
{
    // Fields are picked out at fixed byte offsets because the compiler pads TgaHeader: after three
    // single bytes, th_mapOrigin sits at offset 4 in the struct but at byte 3 in the file. Copying
    // the 18 bytes straight over the struct would shift that field and those after it.
    h->th_idLength = raw[0];
    h->th_mapType = raw[1];
    h->th_imageType = raw[2];
    h->th_mapOrigin = GetLE16(raw + 3);
    h->th_mapLength = GetLE16(raw + 5);
    h->th_mapEntryBits = raw[7];
    h->th_xOrigin = GetLE16(raw + 8);
    h->th_yOrigin = GetLE16(raw + 10);
    h->th_width = GetLE16(raw + 12);
    h->th_height = GetLE16(raw + 14);
    h->th_pixelBits = raw[16];
    h->th_descriptor = raw[17];
}

// Mirrors the offsets of TgaParseHeader, so a change to one needs the same change in the other.
// The assignments cover each of the 18 bytes, which is why raw may arrive uninitialised.
void TgaFormatHeader(const TgaHeader *h, u8 raw[TGA_HEADER_SIZE])
{
    raw[0] = h->th_idLength;
    raw[1] = h->th_mapType;
    raw[2] = h->th_imageType;
    PutLE16(raw + 3, h->th_mapOrigin);
    PutLE16(raw + 5, h->th_mapLength);
    raw[7] = h->th_mapEntryBits;
    PutLE16(raw + 8, h->th_xOrigin);
    PutLE16(raw + 10, h->th_yOrigin);
    PutLE16(raw + 12, h->th_width);
    PutLE16(raw + 14, h->th_height);
    raw[16] = h->th_pixelBits;
    raw[17] = h->th_descriptor;
}

int TgaReadHeader(ImgIo *io, TgaHeader *h)
{
    u8 raw[TGA_HEADER_SIZE];
    i64 n = ImgIoReadAt(io, 0, raw, sizeof raw);
    // A negative count is a failed read, while a short one means a file too small to hold a
    // header; callers treat the second as "not a TGA" rather than as an I/O error.
    if (n < 0)
        return CODEC_ERR_IO;
    if (n != TGA_HEADER_SIZE)
        return CODEC_ERR_NOTFORMAT;
    TgaParseHeader(raw, h);
    return CODEC_OK;
}

static bool IsMappedType(u32 t) { return t == TGA_TYPE_MAPPED || t == TGA_TYPE_RLE_MAPPED; }
static bool IsGreyType(u32 t) { return t == TGA_TYPE_GREY || t == TGA_TYPE_RLE_GREY; }
// Open-ended at the top: a type of 12 would count as run-length too. TgaCheckHeader or the
// writer's own type test has to narrow the type first.
static bool IsRleType(u32 t) { return t >= TGA_TYPE_RLE_MAPPED; }

// Judges the type fields but not depth or size, apart from the 8 bits a mapped image needs. A
// 16-bit grey file therefore passes here and in TgaProbe, and is refused later by DepthSupported
// when TgaReaderOpen runs.
int TgaCheckHeader(const TgaHeader *h)
{
    if (h->th_mapType > 1)
        return -1;
    switch (h->th_imageType) {
    case TGA_TYPE_MAPPED: case TGA_TYPE_RLE_MAPPED:
        return h->th_mapType == 1 && h->th_pixelBits == 8 ? 0 : -1;
    case TGA_TYPE_TRUECOLOR: case TGA_TYPE_GREY:
    case TGA_TYPE_RLE_TRUECOLOR: case TGA_TYPE_RLE_GREY:
        return 0;
    default:
        return -1;
    }
}

u32 TgaTypeFlags(const TgaHeader *h)
{
    u32 f = 0;
    u32 t = h->th_imageType;
    if (h->th_descriptor & TGA_DESC_TOP_DOWN)
        f |= IMGF_TOP_DOWN;
    // Right-to-left, mapped, run-length and sub-byte files each add the sequential and no-rewrite
    // flags; the same flag may be set more than once, which changes nothing.
    if (h->th_descriptor & TGA_DESC_RIGHT_TO_LEFT)
        f |= IMGF_RIGHT_TO_LEFT | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    if (IsMappedType(t))
        f |= IMGF_COLORMAPPED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    if (IsGreyType(t))
        f |= IMGF_GREY8;
    if (IsRleType(t))
        f |= IMGF_COMPRESSED | IMGF_SEQUENTIAL | IMGF_NO_REWRITE;
    // Must come after the grey test, because it takes IMGF_GREY8 away again: a 1-bit image of type
    // 3 first gains that flag and ends up with IMGF_MONOCHROME in its place.
    if (h->th_pixelBits < 8)
        f = (f | IMGF_SEQUENTIAL | IMGF_NO_REWRITE | IMGF_MONOCHROME) & ~(u32)IMGF_GREY8;
    return f;
}

int TgaMapCountsByName(const char *path)
{
    if (!path)
        return 0;
    // Cuts the path at its last separator or drive colon, so that a dot in a directory name isn't
    // taken for the start of the extension.
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    // The first dot counts, not the last: "a.pix" gives "pix" and matches, while "a.b.pix" gives
    // "b.pix", which has five characters and fails the length test below.
    const char *dot = std::strchr(name, '.');
    if (!dot)
        return 0;
    char ext[4] = { 0, 0, 0, 0 };
    size_t n = std::strlen(dot + 1);
    if (n != 3)
        return 0;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can hold for accented letters.
    for (int i = 0; i < 3; i++)
        ext[i] = (char)std::tolower((unsigned char)dot[1 + i]);
    return std::strcmp(ext, "pix") == 0 || std::strcmp(ext, "bpx") == 0;
}

int TgaProbe(ImgIo *io, ImageFileInfo *info)
{
    TgaHeader h;
    int st = TgaReadHeader(io, &h);
    if (st != CODEC_OK)
        return st;
    if (TgaCheckHeader(&h) != 0)
        return CODEC_ERR_NOTFORMAT;
    info->fi_width = h.th_width;
    info->fi_height = h.th_height;
    info->fi_originX = h.th_xOrigin;
    info->fi_originY = h.th_yOrigin;
    info->fi_bitsPerPixel = h.th_pixelBits;
    info->fi_typeFlags = TgaTypeFlags(&h);
    return CODEC_OK;
}

// }==== header
// {==== reader

// Depths the reader decodes, per image kind. Anything else is a valid TGA
// that the program does not convert (16-bit grey is grey with alpha).
static bool DepthSupported(const TgaHeader *h)
{
    u32 bits = h->th_pixelBits;
    switch (h->th_imageType) {
    case TGA_TYPE_MAPPED: case TGA_TYPE_RLE_MAPPED:
        return bits == 8;
    case TGA_TYPE_TRUECOLOR: case TGA_TYPE_RLE_TRUECOLOR:
        return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    case TGA_TYPE_GREY:
        return bits == 1 || bits == 8;
    case TGA_TYPE_RLE_GREY:
        return bits == 8;
    }
    return false;
}

static bool MapEntrySupported(u32 bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

int TgaReaderOpen(TgaReader *r, ImgIo *io, int mapByName)
{
    // Clears the RLE buffer pointer without freeing it, so a reader that has been started must go
    // through TgaReaderClose before it is opened again.
    std::memset(r, 0, sizeof *r);
    r->tr_io = io;
    int st = TgaReadHeader(io, &r->tr_header);
    if (st != CODEC_OK)
        return st;
    const TgaHeader &h = r->tr_header;
    if (TgaCheckHeader(&h) != 0)
        return CODEC_ERR_NOTFORMAT;
    i64 size = ImgIoSize(io);
    if (size < 0)
        return CODEC_ERR_IO;
    r->tr_fileSize = (u64)size;
    if (h.th_width == 0 || h.th_height == 0)
        return CODEC_ERR_DAMAGED;
    if (!DepthSupported(&h))
        return CODEC_ERR_UNSUPPORTED;

    r->tr_width = h.th_width;
    r->tr_height = h.th_height;
    r->tr_pixelBits = h.th_pixelBits;
    // Rounds up to whole bytes: 15 bits take 2 bytes a pixel. For 1-bit files this gives 1, which
    // is not their real size; their row length comes from the packed formula below, where a width
    // of 10 gives (10 + 7) / 8 = 2 bytes.
    r->tr_pixelBytes = (h.th_pixelBits + 7) / 8;
    r->tr_rle = IsRleType(h.th_imageType);
    r->tr_mapped = IsMappedType(h.th_imageType);
    r->tr_typeFlags = TgaTypeFlags(&h);
    // 1-bit rows are padded to whole bytes.
    r->tr_rowBytes = h.th_pixelBits < 8 ? (r->tr_width * h.th_pixelBits + 7) / 8
                                        : r->tr_width * r->tr_pixelBytes;

    // Walks past the parts that precede the pixels. With no ID and a map of 256 entries of 24
    // bits, the map takes 768 bytes and the first row starts at 18 + 768 = 786.
    u64 pos = TGA_HEADER_SIZE + (u64)h.th_idLength;
    bool mapCounts = h.th_mapType == 1 || mapByName;
    if (mapCounts && h.th_mapLength > 0) {
        if (h.th_mapEntryBits == 0 || h.th_mapEntryBits > 32)
            return CODEC_ERR_DAMAGED;
        u32 entryBytes = (h.th_mapEntryBits + 7) / 8;
        u64 mapBytes = (u64)h.th_mapLength * entryBytes;
        if (pos + mapBytes > r->tr_fileSize)
            return CODEC_ERR_TRUNCATED;
        // Other image types may carry a map as well. Theirs is stepped over by size without being
        // read, so an entry depth that TgaReadColorMap refuses, such as 8 bits, doesn't stop them
        // from opening.
        if (r->tr_mapped) {
            st = TgaReadColorMap(io, &h, r->tr_map, &r->tr_mapEntryBytes, &r->tr_mapFirst, &r->tr_mapEnd);
            if (st != CODEC_OK)
                return st;
        }
        pos += mapBytes;
    } else if (r->tr_mapped) {
        return CODEC_ERR_DAMAGED;    // indices without a map
    }
    r->tr_dataOffset = pos;
    // Uncompressed rows have a known total, which is computed in 64 bits so that it can't wrap.
    // The length of run-length data is unknown before decoding, so the test below asks for no more
    // than one byte of it.
    if (!r->tr_rle && pos + (u64)r->tr_rowBytes * r->tr_height > r->tr_fileSize)
        return CODEC_ERR_TRUNCATED;
    if (r->tr_rle && pos >= r->tr_fileSize)
        return CODEC_ERR_TRUNCATED;
    return CODEC_OK;
}

// Puts the decoder back at the first packet. The buffer from an earlier start is kept, so
// rewinding costs no allocation; the position, the buffered bytes and the pixels owed by an
// unfinished packet must all be reset, or the first row would begin with leftovers.
static int RleReaderInit(TgaReader *r)
{
    TgaRleReader &rr = r->tr_rleState;
    if (!rr.rr_buffer) {
        // Room for one largest packet beyond the chunk: at 3 bytes a pixel, 3 x 128 + 1 = 385
        // bytes.
        size_t extra = (size_t)r->tr_pixelBytes * TGA_RLE_MAX_COUNT + 1;
        size_t chunk = TGA_RLE_CHUNK;
        // When memory is short the chunk is halved, but not below the size of one packet. At 3
        // bytes a pixel the last size tried is 511, since the next, 255, is less than 385.
        while (!rr.rr_buffer && chunk >= extra) {
            rr.rr_buffer = (u8 *)MemAlloc(chunk + extra);
            if (!rr.rr_buffer)
                chunk /= 2;
        }
        if (!rr.rr_buffer)
            return CODEC_ERR_NOMEM;
        rr.rr_chunk = chunk;
    }
    rr.rr_io = r->tr_io;
    rr.rr_filePos = r->tr_dataOffset;
    rr.rr_fileEnd = r->tr_fileSize;
    rr.rr_pixelBytes = r->tr_pixelBytes;
    rr.rr_have = rr.rr_next = 0;
    rr.rr_owed = rr.rr_owedRun = 0;
    return CODEC_OK;
}

// Begins or restarts the sequential read. Run-length files need this call before the first row, as
// it creates the decoder's buffer; for uncompressed files it just resets the row number.
int TgaReaderStart(TgaReader *r)
{
    r->tr_nextRow = 0;
    if (r->tr_rle)
        return RleReaderInit(r);
    return CODEC_OK;
}

// A null row in an uncompressed file moves the counter without touching the file, since each row's
// offset follows from its number. In run-length data the row must still be decoded to find where
// the next one begins.
int TgaReaderNextRow(TgaReader *r, u8 *row)
{
    if (r->tr_nextRow >= r->tr_height)
        return CODEC_ERR_ARGUMENT;
    int st = CODEC_OK;
    if (r->tr_rle) {
        if (!r->tr_rleState.rr_buffer)
            return CODEC_ERR_ARGUMENT;   // TgaReaderStart first
        st = TgaRleDecodeRow(&r->tr_rleState, row, r->tr_width);
    } else if (row) {
        u64 at = r->tr_dataOffset + (u64)r->tr_nextRow * r->tr_rowBytes;
        i64 n = ImgIoReadAt(r->tr_io, at, row, r->tr_rowBytes);
        if (n < 0)
            st = CODEC_ERR_IO;
        else if ((u64)n != r->tr_rowBytes)
            st = CODEC_ERR_TRUNCATED;
    }
    // The counter moves on success alone, so after a failure tr_nextRow still names the row that
    // could not be had.
    if (st == CODEC_OK)
        r->tr_nextRow++;
    return st;
}

// Leaves tr_nextRow alone, so it can be mixed with a sequential read. x0 is tested before tr_width
// - x0 is formed, which keeps the subtraction from wrapping, and comparing count with the
// difference avoids an overflow in x0 + count.
int TgaReaderReadAt(TgaReader *r, u32 storedRow, u32 x0, u32 count, u8 *out)
{
    if (r->tr_rle || r->tr_pixelBits < 8 || storedRow >= r->tr_height
        || x0 >= r->tr_width || count > r->tr_width - x0)
        return CODEC_ERR_ARGUMENT;
    u64 at = r->tr_dataOffset + (u64)storedRow * r->tr_rowBytes + (u64)x0 * r->tr_pixelBytes;
    size_t want = (size_t)count * r->tr_pixelBytes;
    i64 n = ImgIoReadAt(r->tr_io, at, out, want);
    if (n < 0)
        return CODEC_ERR_IO;
    return (size_t)n == want ? CODEC_OK : CODEC_ERR_TRUNCATED;
}

int TgaReadColorMap(ImgIo *io, const TgaHeader *h, u8 map[TGA_MAP_ENTRIES * 4],
                    u32 *entryBytes, u32 *first, u32 *end)
{
    std::memset(map, 0, TGA_MAP_ENTRIES * 4);
    *entryBytes = *first = *end = 0;
    // Splits impossible entry sizes (0, or above 32 bits) from ones that could exist but aren't
    // converted, such as 8 bits.
    if (!MapEntrySupported(h->th_mapEntryBits))
        return h->th_mapEntryBits == 0 || h->th_mapEntryBits > 32 ? CODEC_ERR_DAMAGED : CODEC_ERR_UNSUPPORTED;
    i64 size = ImgIoSize(io);
    if (size < 0)
        return CODEC_ERR_IO;
    u32 eb = (h->th_mapEntryBits + 7) / 8;
    u64 pos = TGA_HEADER_SIZE + (u64)h->th_idLength;
    if (pos + (u64)h->th_mapLength * eb > (u64)size)
        return CODEC_ERR_TRUNCATED;
    // Entries at 256 and beyond can never be indexed by 8-bit pixels: they
    // are skipped, not read over the end of the map.
    u32 lo = h->th_mapOrigin < TGA_MAP_ENTRIES ? (u32)h->th_mapOrigin : (u32)TGA_MAP_ENTRIES;
    // Clips the range to the 256 slots. Origin 250 with length 10 gives lo 250 and hi 256, so 6
    // entries are read; origin 300 gives 256 for both and nothing is read. hi is never below lo,
    // so the subtraction that follows can't wrap.
    u32 hi = (u32)h->th_mapOrigin + h->th_mapLength;
    if (hi > TGA_MAP_ENTRIES)
        hi = TGA_MAP_ENTRIES;
    size_t take = (size_t)(hi - lo) * eb;
    if (take) {
        // The first entry in the file belongs to index th_mapOrigin, so reading starts at pos
        // while storing starts at slot lo. Slots are eb bytes apart, not 4.
        i64 n = ImgIoReadAt(io, pos, map + (size_t)lo * eb, take);
        if (n < 0)
            return CODEC_ERR_IO;
        if ((size_t)n != take)
            return CODEC_ERR_TRUNCATED;
    }
    *entryBytes = eb;
    *first = lo;
    *end = hi;
    return CODEC_OK;
}

int TgaReadImageId(ImgIo *io, const TgaHeader *h, char *id)
{
    id[0] = 0;
    if (!h->th_idLength)
        return CODEC_OK;
    i64 n = ImgIoReadAt(io, TGA_HEADER_SIZE, id, h->th_idLength);
    if (n < 0)
        return CODEC_ERR_IO;
    if (n != h->th_idLength)
        return CODEC_ERR_TRUNCATED;
    // th_idLength is at most 255, so the closing zero lands at index 255 at the furthest, the last
    // byte of the 256 that id must have.
    id[h->th_idLength] = 0;
    return CODEC_OK;
}

// The counterpart of TgaReaderReadAt, with the same limits and offsets. The pixels must already be
// in the file's own depth, and a short write counts as an I/O error.
int TgaReaderWriteAt(TgaReader *r, u32 storedRow, u32 x0, u32 count, const u8 *pixels)
{
    if (r->tr_rle || r->tr_pixelBits < 8 || storedRow >= r->tr_height
        || x0 >= r->tr_width || count > r->tr_width - x0)
        return CODEC_ERR_ARGUMENT;
    u64 at = r->tr_dataOffset + (u64)storedRow * r->tr_rowBytes + (u64)x0 * r->tr_pixelBytes;
    size_t bytes = (size_t)count * r->tr_pixelBytes;
    return ImgIoWriteAt(r->tr_io, at, pixels, bytes) == (i64)bytes ? CODEC_OK : CODEC_ERR_IO;
}

void TgaReaderClose(TgaReader *r)
{
    MemFree(r->tr_rleState.rr_buffer);
    // The null pointer makes the next TgaReaderStart allocate a buffer again, so a closed reader
    // keeps its header and layout and can be restarted.
    r->tr_rleState.rr_buffer = nullptr;
}

// }==== reader
// {==== writer

TgaHeader TgaMakeHeader(u32 width, u32 height, u32 pixelBits, int rle, int topDown,
                        int rightToLeft, u32 xOrigin, u32 yOrigin)
{
    TgaHeader h;
    std::memset(&h, 0, sizeof h);
    if (pixelBits == 8)
        h.th_imageType = rle ? TGA_TYPE_RLE_GREY : TGA_TYPE_GREY;
    else
        h.th_imageType = rle ? TGA_TYPE_RLE_TRUECOLOR : TGA_TYPE_TRUECOLOR;
    // These casts keep the low 16 bits and report nothing. Callers must limit width and height to
    // 65535 beforehand, as TgaOpenWrite does; an origin of -1 is stored as 65535.
    h.th_xOrigin = (u16)xOrigin;
    h.th_yOrigin = (u16)yOrigin;
    h.th_width = (u16)width;
    h.th_height = (u16)height;
    h.th_pixelBits = (u8)pixelBits;
    h.th_descriptor = (u8)((pixelBits == 32 ? 8 : 0) | (topDown ? TGA_DESC_TOP_DOWN : 0)
                           | (rightToLeft ? TGA_DESC_RIGHT_TO_LEFT : 0));
    return h;
}

int TgaWriterOpen(TgaWriter *w, ImgIo *io, const TgaHeader *h)
{
    std::memset(w, 0, sizeof *w);
    u32 bits = h->th_pixelBits;
    bool grey = IsGreyType(h->th_imageType);
    bool truecolor = h->th_imageType == TGA_TYPE_TRUECOLOR || h->th_imageType == TGA_TYPE_RLE_TRUECOLOR;
    if (!(grey && bits == 8) && !(truecolor && (bits == 16 || bits == 24 || bits == 32)))
        return CODEC_ERR_UNSUPPORTED;
    if (h->th_width == 0 || h->th_height == 0 || h->th_idLength || h->th_mapType)
        return CODEC_ERR_UNSUPPORTED;
    u8 raw[TGA_HEADER_SIZE];
    TgaFormatHeader(h, raw);
    if (ImgIoWriteAt(io, 0, raw, sizeof raw) != TGA_HEADER_SIZE)
        return CODEC_ERR_IO;
    // Set after the header is on disk. Until then tw_io stays null from the memset, which makes
    // TgaWriteRows and TgaWriterClose answer CODEC_ERR_ARGUMENT for a writer whose open failed.
    w->tw_io = io;
    w->tw_pos = TGA_HEADER_SIZE;
    w->tw_width = h->th_width;
    w->tw_height = h->th_height;
    w->tw_pixelBytes = bits / 8;
    w->tw_rowBytes = w->tw_width * w->tw_pixelBytes;
    w->tw_rle = IsRleType(h->th_imageType);
    return CODEC_OK;
}

int TgaWriteRows(TgaWriter *w, const u8 *rows, u32 count)
{
    // tw_rows never passes tw_height, because this test comes before each advance; the difference
    // therefore can't wrap.
    if (!w->tw_io || count > w->tw_height - w->tw_rows)
        return CODEC_ERR_ARGUMENT;
    if (!count)
        return CODEC_OK;
    const u8 *out = rows;
    size_t bytes = (size_t)count * w->tw_rowBytes;
    if (w->tw_rle) {
        // Each row is encoded on its own, so that packets end at row ends;
        // the output is sized for the worst case of every row.
        size_t need = (size_t)count * TgaRleBound(w->tw_width, w->tw_pixelBytes);
        // The packet buffer grows and is kept between calls. Its old contents are finished with,
        // so it is freed before the larger one is requested. A row of 100 pixels at 3 bytes needs
        // 100 x 4 = 400 bytes.
        if (need > w->tw_packetsSize) {
            MemFree(w->tw_packets);
            w->tw_packets = (u8 *)MemAlloc(need);
            w->tw_packetsSize = w->tw_packets ? need : 0;
            if (!w->tw_packets)
                return CODEC_ERR_NOMEM;
        }
        bytes = 0;
        for (u32 i = 0; i < count; i++)
            bytes += TgaRleEncodeRow(rows + (size_t)i * w->tw_rowBytes, w->tw_packets + bytes,
                                     w->tw_width, w->tw_pixelBytes, w->tw_pixelBytes);
        out = w->tw_packets;
    }
    if (ImgIoWriteAt(w->tw_io, w->tw_pos, out, bytes) != (i64)bytes)
        return CODEC_ERR_IO;
    // Position and row count advance together after a full write. A failed call leaves both as
    // they were, so the file counts as incomplete at the close.
    w->tw_pos += bytes;
    w->tw_rows += count;
    return CODEC_OK;
}

int TgaWriterClose(TgaWriter *w)
{
    MemFree(w->tw_packets);
    w->tw_packets = nullptr;
    w->tw_packetsSize = 0;
    // Worked out before tw_io is cleared, since an open writer is part of the condition. A second
    // close, or one after a failed open, gives CODEC_ERR_ARGUMENT.
    int st = w->tw_io && w->tw_rows == w->tw_height ? CODEC_OK : CODEC_ERR_ARGUMENT;
    w->tw_io = nullptr;
    return st;
}

// }==== writer
