// tgacodec.h - TGA files at the byte level: header, colour map, stored
// rows (uncompressed or run-length encoded) and the writer.
//
// Rows travel in the file's own layout: 1-bit rows packed 8 pixels a byte
// (first pixel in the high bit), 8-bit grey or colour-map indices, 16-bit
// words (5-5-5 B-G-R, bit 15 attribute), 3 bytes B, G, R, or 4 bytes B, G,
// R, A. Row numbers here are stored rows: 0 is the first row in the file.
// Conversion to the image store's layouts belongs to the format module.
//
// Reading:
//   TgaReader r;  TgaReaderOpen(&r, &io, mapByName);   // checks the whole layout
//   TgaReaderStart(&r);  TgaReaderNextRow(&r, row) per stored row (null skips)
//   or TgaReaderReadAt(&r, storedRow, x0, count, out) for uncompressed files;
//   TgaReaderClose(&r);
// Writing:
//   TgaHeader h = TgaMakeHeader(...);  TgaWriter w;  TgaWriterOpen(&w, &io, &h);
//   TgaWriteRows(&w, rows, n) in stored order;  TgaWriterClose(&w);
// Every function returns a CodecStatus (codecstatus.h).
#pragma once
#include "imagefiles/imgio.h"
#include "platform/pvbase.h"

struct ImageFileInfo;

enum {
    TGA_HEADER_SIZE = 18,
    TGA_MAP_ENTRIES = 256,
    TGA_RLE_MAX_COUNT = 128,       // pixels in one packet
    TGA_RLE_CHUNK = 65520,         // bytes read at a time from RLE data
};

enum TgaImageType {
    TGA_TYPE_MAPPED = 1, TGA_TYPE_TRUECOLOR = 2, TGA_TYPE_GREY = 3,
    TGA_TYPE_RLE_MAPPED = 9, TGA_TYPE_RLE_TRUECOLOR = 10, TGA_TYPE_RLE_GREY = 11,
};

enum TgaDescriptorBits {
    TGA_DESC_ATTR_MASK = 0x0F,     // attribute (alpha) bits per pixel
    TGA_DESC_RIGHT_TO_LEFT = 0x10,
    TGA_DESC_TOP_DOWN = 0x20,      // first stored row is the top row
};

// The 18-byte header, field by field (never read or written whole).
struct TgaHeader {
    u8  th_idLength;
    u8  th_mapType;
    u8  th_imageType;
    u16 th_mapOrigin;
    u16 th_mapLength;
    u8  th_mapEntryBits;
    u16 th_xOrigin;
    u16 th_yOrigin;
    u16 th_width;
    u16 th_height;
    u8  th_pixelBits;
    u8  th_descriptor;
};

void TgaParseHeader(const u8 raw[TGA_HEADER_SIZE], TgaHeader *h);
void TgaFormatHeader(const TgaHeader *h, u8 raw[TGA_HEADER_SIZE]);
// Reads the header at offset 0: CODEC_ERR_NOTFORMAT when the data is shorter.
int  TgaReadHeader(ImgIo *io, TgaHeader *h);
// 0 when the header is acceptable (colour-map type 0 or 1; image type 1,
// 2, 3, 9, 10 or 11; types 1 and 9 with colour-map type 1 and 8 bits),
// -1 when not.
int  TgaCheckHeader(const TgaHeader *h);
// The image type flags a file with this header gets (fmtprocs.h).
u32  TgaTypeFlags(const TgaHeader *h);
// Whether the colour-map fields count: colour-map type 1, or a file whose
// extension (text after the first "." of its name) is pix or bpx.
int  TgaMapCountsByName(const char *path);

// Fills width, height, origins, bits per pixel and type flags from the
// header (the caller adds resolution, size and date). CODEC_ERR_NOTFORMAT
// for a header TgaCheckHeader refuses.
int  TgaProbe(ImgIo *io, ImageFileInfo *info);

// The reading state of run-length encoded data.
struct TgaRleReader {
    ImgIo *rr_io;
    u64 rr_filePos;          // next file offset to read into the buffer
    u64 rr_fileEnd;
    u32 rr_pixelBytes;
    u8 *rr_buffer;           // rr_chunk bytes + one largest packet (pixel bytes x 128 + 1)
    size_t rr_chunk;
    size_t rr_have;          // bytes in the buffer
    size_t rr_next;          // next unread byte
    u32 rr_owed;             // pixels a packet still owes to the next row
    u32 rr_owedRun;          // 1: the owed pixels repeat rr_value
    u8 rr_value[4];
};

struct TgaReader {
    ImgIo *tr_io;
    TgaHeader tr_header;
    u32 tr_width, tr_height;
    u32 tr_pixelBits;        // as stored
    u32 tr_pixelBytes;       // (bits + 7) / 8
    u32 tr_rowBytes;         // one stored row
    u64 tr_dataOffset;       // first stored row
    u64 tr_fileSize;
    u32 tr_rle, tr_mapped, tr_typeFlags;
    u32 tr_mapEntryBytes;    // colour-map entries as stored: 2, 3 or 4 bytes
    u32 tr_mapFirst, tr_mapEnd;   // entries read: indices mapFirst..mapEnd-1
    u8  tr_map[TGA_MAP_ENTRIES * 4];   // entry i at i x mapEntryBytes, rest zero
    u32 tr_nextRow;          // next stored row of the sequential read
    TgaRleReader tr_rleState;
};

// Reads and checks the header, the colour map and the layout: every size
// and the uncompressed pixel data are checked against the file. mapByName
// is TgaMapCountsByName of the file's path.
int  TgaReaderOpen(TgaReader *r, ImgIo *io, int mapByName);
int  TgaReaderStart(TgaReader *r);
// The next stored row into row (tr_rowBytes bytes), or skipped for null.
int  TgaReaderNextRow(TgaReader *r, u8 *row);
// count pixels from x0 of one stored row of an uncompressed file of 8 or
// more bits per pixel (CODEC_ERR_ARGUMENT otherwise).
int  TgaReaderReadAt(TgaReader *r, u32 storedRow, u32 x0, u32 count, u8 *out);
// Writes count pixels from x0 of one stored row of an uncompressed file
// opened on a writable ImgIo (in-place saving); same limits as ReadAt.
int  TgaReaderWriteAt(TgaReader *r, u32 storedRow, u32 x0, u32 count, const u8 *pixels);
void TgaReaderClose(TgaReader *r);

// The colour map of a header: entries as stored (2, 3 or 4 bytes) put at
// their index in map (256 entries x 4 bytes); entries at 256 and beyond
// are skipped. *first/*end give the indices read. Checked against the
// file. For the palette files, which are colour maps without pixels.
int  TgaReadColorMap(ImgIo *io, const TgaHeader *h, u8 map[TGA_MAP_ENTRIES * 4],
                     u32 *entryBytes, u32 *first, u32 *end);
// The image ID (idLength bytes) into id (at least 256 bytes), zero-ended.
int  TgaReadImageId(ImgIo *io, const TgaHeader *h, char *id);

// Run-length encodes count pixels of pixelBytes bytes, taken stride bytes
// apart, into dst; returns the bytes written, never more than
// TgaRleBound(count, pixelBytes).
size_t TgaRleEncodeRow(const u8 *src, u8 *dst, u32 count, u32 stride, u32 pixelBytes);
// Worst case of TgaRleEncodeRow: one header byte per pixel.
inline size_t TgaRleBound(u32 count, u32 pixelBytes) { return (size_t)count * (pixelBytes + 1); }

// Decodes the next stored row (out null: skipped). Packets may cross rows.
int  TgaRleDecodeRow(TgaRleReader *rr, u8 *out, u32 width);

// The header of a file the program writes: no ID, no colour map; image
// type 2 (10 with rle), or 3 (11) for 8 bits; attribute bits 8 for 32 bits.
TgaHeader TgaMakeHeader(u32 width, u32 height, u32 pixelBits, int rle, int topDown,
                        int rightToLeft, u32 xOrigin, u32 yOrigin);

struct TgaWriter {
    ImgIo *tw_io;
    u64 tw_pos;              // where the next bytes go
    u32 tw_width, tw_height;
    u32 tw_pixelBytes, tw_rowBytes;
    u32 tw_rle;
    u32 tw_rows;             // rows written so far
    u8 *tw_packets;          // RLE output of one call
    size_t tw_packetsSize;
};

// Writes the header at offset 0. Depths written: 8 (grey), 16, 24, 32;
// width and height 1..65535. CODEC_ERR_UNSUPPORTED otherwise.
int  TgaWriterOpen(TgaWriter *w, ImgIo *io, const TgaHeader *h);
// count stored rows, tw_rowBytes each, back to back. RLE packets end at
// row ends. More rows than the height: CODEC_ERR_ARGUMENT.
int  TgaWriteRows(TgaWriter *w, const u8 *rows, u32 count);
// Frees the writer; CODEC_ERR_ARGUMENT when fewer rows than the height
// were written.
int  TgaWriterClose(TgaWriter *w);
