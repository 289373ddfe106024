// dibfile.cpp - reading Windows bitmap files into the packed form; the
// header fields, colour count, depth and row stride come from the
// packed-DIB reader (imagestore/dib.h).
#include "shell/dibfile.h"
#include <cstring>
#include "imagestore/dib.h"

// Turns a bitmap file, read through an ImgIo at explicit offsets, into one block of 40-byte
// header, 4-byte colour entries and pixel rows. DibReadHeader decides whether the file is
// acceptable and records everything later steps need in a DibFileInfo. DibPackedSize and
// DibReadPacked trust that record without checking it again, so they may run only after
// DIB_FILE_OK. The pixel offset is kept as an absolute position, so the rows can be fetched later
// without parsing the headers again.
u32 DibNumColors(const DibHeader *header)
{
    // The colours-used field exists only in the 40-byte header; a core header goes straight to the
    // bit count.
    if (header->dh_size == DIB_INFO_HEADER_BYTES && header->dh_clrUsed != 0)
        return header->dh_clrUsed;
    switch (header->dh_bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

u32 DibPaletteSize(const DibHeader *header)
{
    u32 entry = header->dh_size == DIB_CORE_HEADER_BYTES ? 3 : DIB_COLOR_ENTRY_BYTES;
    return DibNumColors(header) * entry;
}

u64 DibRowStride(i64 width, u32 bitCount)
{
    if (width <= 0)
        return 0;
    // Adding 31 bits before dividing rounds up to whole 32-bit words: 5 pixels of 24 bits give
    // (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
    return ((u64)bitCount * (u64)width + 31) / 32 * 4;
}

void DibHeaderPut(const DibHeader *h, u8 out[DIB_INFO_HEADER_BYTES])
{
    // Each field is stored at its file offset, so the result does not depend on the padding or
    // byte order of DibHeader in memory.
    PutLE32(out + 0, h->dh_size);
    PutLE32(out + 4, (u32)h->dh_width);
    PutLE32(out + 8, (u32)h->dh_height);
    PutLE16(out + 12, h->dh_planes);
    PutLE16(out + 14, h->dh_bitCount);
    PutLE32(out + 16, h->dh_compression);
    PutLE32(out + 20, h->dh_sizeImage);
    PutLE32(out + 24, (u32)h->dh_xPelsPerMeter);
    PutLE32(out + 28, (u32)h->dh_yPelsPerMeter);
    PutLE32(out + 32, h->dh_clrUsed);
    PutLE32(out + 36, h->dh_clrImportant);
}

void DibHeaderGet(const u8 in[DIB_INFO_HEADER_BYTES], DibHeader *h)
{
    h->dh_size = GetLE32(in + 0);
    h->dh_width = (i32)GetLE32(in + 4);
    h->dh_height = (i32)GetLE32(in + 8);
    h->dh_planes = GetLE16(in + 12);
    h->dh_bitCount = GetLE16(in + 14);
    h->dh_compression = GetLE32(in + 16);
    h->dh_sizeImage = GetLE32(in + 20);
    h->dh_xPelsPerMeter = (i32)GetLE32(in + 24);
    h->dh_yPelsPerMeter = (i32)GetLE32(in + 28);
    h->dh_clrUsed = GetLE32(in + 32);
    h->dh_clrImportant = GetLE32(in + 36);
}

static bool ReadExactly(ImgIo *io, u64 offset, void *buffer, size_t count)
{
    // The comparison is signed, so a negative result from the read fails just as a short count
    // does.
    return ImgIoReadAt(io, offset, buffer, count) == (i64)count;
}

int DibReadHeader(ImgIo *io, u64 p0, DibFileInfo *info)
{
    std::memset(info, 0, sizeof *info);
    u8 fileHeader[DIB_FILE_HEADER_BYTES];
    if (!ReadExactly(io, p0, fileHeader, sizeof fileHeader))
        return DIB_ERR_SHORT;
    // Without "BM" the file starts with the information header and its
    // bits follow the colour table.
    bool hasFileHeader = fileHeader[0] == 'B' && fileHeader[1] == 'M';
    // An offset of 0 means unknown here; the end of the colour table then takes its place below.
    u64 bitsOffset = hasFileHeader ? GetLE32(fileHeader + 10) : 0;
    u64 pos = hasFileHeader ? p0 + DIB_FILE_HEADER_BYTES : p0;

    u8 raw[DIB_INFO_HEADER_BYTES];
    u32 size;
    // The size field is read alone first, because it decides how many bytes may go into raw, which
    // holds 40 at most.
    if (!ReadExactly(io, pos, raw, 4))
        return DIB_ERR_SHORT;
    size = GetLE32(raw);
    // Only the two header sizes of bitmap files; the packed-DIB reader
    // decodes their fields.
    if (size != DIB_CORE_HEADER_BYTES && size != DIB_INFO_HEADER_BYTES)
        return DIB_ERR_HEADER;
    if (!ReadExactly(io, pos, raw, size))
        return DIB_ERR_SHORT;
    DibFields f;
    DibReadFields(raw, size, &f);
    DibHeader &h = info->di_header;
    if (size == DIB_CORE_HEADER_BYTES) {
        h.dh_size = DIB_CORE_HEADER_BYTES;
        h.dh_width = f.df_width;
        h.dh_height = f.df_height;
        h.dh_planes = f.df_planes;
        h.dh_bitCount = (u16)f.df_bitCount;
    } else {
        DibHeaderGet(raw, &h);
    }
    pos += size;

    u32 colors = f.df_colors;
    // This limit must come before the table is read: table and di_table hold exactly 256 entries.
    if (colors > DIB_MAX_COLORS)
        return DIB_ERR_COLORS;
    if (!DibDepthValid(f.df_bitCount))
        return DIB_ERR_SIZE;
    // Run-length rows have no fixed size and bit-field masks sit where
    // this reader expects the colour table: neither is read.
    if (f.df_compression != DIB_RGB)
        return DIB_ERR_COMPRESSED;
    if (f.df_width <= 0 || f.df_height == 0)
        return DIB_ERR_SIZE;
    // Widening before the negation matters for a height of -2147483648, whose positive value does
    // not fit in an i32.
    u64 rows = f.df_height < 0 ? (u64)(-(i64)f.df_height) : (u64)f.df_height;
    u64 rowBytes = (u64)DibStride(f.df_width, (i32)f.df_bitCount) * rows;
    if (rowBytes > DIB_MAX_ROW_BYTES_TOTAL)
        return DIB_ERR_SIZE;

    // The colour table, widened to 4-byte entries after a core header.
    u32 entry = size == DIB_CORE_HEADER_BYTES ? 3 : DIB_COLOR_ENTRY_BYTES;
    u8 table[DIB_MAX_COLORS * DIB_COLOR_ENTRY_BYTES];
    if (colors && !ReadExactly(io, pos, table, (size_t)colors * entry))
        return DIB_ERR_SHORT;
    // With 3-byte source entries, entry 2 is read from byte 6 and written to byte 8; the fourth
    // byte is zeroed for both header kinds.
    for (u32 i = 0; i < colors; ++i) {
        const u8 *s = table + (size_t)i * entry;
        u8 *d = info->di_table + (size_t)i * DIB_COLOR_ENTRY_BYTES;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
    pos += (u64)colors * entry;

    // From here the header describes the packed form and not the file, so a 12-byte core header is
    // also announced as 40 bytes.
    h.dh_size = DIB_INFO_HEADER_BYTES;
    h.dh_compression = 0;
    h.dh_sizeImage = (u32)rowBytes;
    h.dh_clrUsed = colors;
    if (size == DIB_CORE_HEADER_BYTES)
        h.dh_clrImportant = colors;
    info->di_colors = colors;
    info->di_rowBytes = rowBytes;
    // The offset in the file header counts from the start of the bitmap, so p0 is added for one
    // that lies inside a larger source.
    info->di_bitsOffset = bitsOffset ? p0 + bitsOffset : pos;
    return DIB_FILE_OK;
}

u64 DibPackedSize(const DibFileInfo *info)
{
    return DIB_INFO_HEADER_BYTES + (u64)info->di_colors * DIB_COLOR_ENTRY_BYTES + info->di_rowBytes;
}

int DibReadPacked(ImgIo *io, const DibFileInfo *info, u8 *block, u64 blockSize)
{
    if (blockSize < DibPackedSize(info))
        return DIB_ERR_SIZE;
    DibHeaderPut(&info->di_header, block);
    size_t table = (size_t)info->di_colors * DIB_COLOR_ENTRY_BYTES;
    std::memcpy(block + DIB_INFO_HEADER_BYTES, info->di_table, table);
    u8 *bits = block + DIB_INFO_HEADER_BYTES + table;
    i64 got = ImgIoReadAt(io, info->di_bitsOffset, bits, (size_t)info->di_rowBytes);
    // A failed read counts as zero bytes, so all rows are cleared and the call still succeeds.
    if (got < 0)
        got = 0;
    if ((u64)got < info->di_rowBytes)
        std::memset(bits + got, 0, (size_t)(info->di_rowBytes - (u64)got));
    return DIB_FILE_OK;
}
