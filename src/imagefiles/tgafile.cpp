// tgafile.cpp - the TGA driver: TgaState and the thirteen operations.
#include "imagefiles/tgafile.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/dither216.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "queue/queuetargets.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include <cstring>

// The driver state of a TGA image, a reader's or a writer's.
struct TgaState {
    // Must stay the first member: StateOf, ReaderOf and DeliverRow cast a pointer to this header
    // into a pointer to the whole TgaState.
    FmtStateHeader tg_h;
    // reader
    TgaReader tg_seq;            // sequential reads (StartRead, ReadNextRow)
    // Kept apart from tg_seq so that fetching a row by number doesn't move the sequential read.
    // For run-length files each of the two has its own decoder buffer and position.
    TgaReader tg_rand;           // reads by position; its own RLE cursor
    int tg_randStarted;
    u32 tg_fileLayout;           // ROW_LAYOUT_* of the stored pixels
    u32 tg_delivered;            // bytes per pixel handed out
    u32 tg_fileRowBytes;
    // Rows in tg_buffer lie this far apart, and it is also the size of the scratch and hook rows,
    // so that conversion can widen a row where it stands.
    u32 tg_stride;               // room for one row at any stage of its conversion
    u8 tg_map4[TGA_MAP_ENTRIES * 4];   // colour map as 4-byte pixels
    u8 *tg_buffer;               // rowsPerBuffer rows of tg_stride bytes
    u32 tg_rowsPerBuffer, tg_rowsInBuffer, tg_nextInBuffer;
    u32 tg_nextStored;           // next stored row of the sequential read
    u8 *tg_scratch;              // one row: reads by position and in-place writes
    u8 *tg_hookRow;              // one row: the image memory's row hooks
    // Belongs to TgaRewind and TgaReadRow, and is independent of tg_nextStored, which TgaStartRead
    // resets.
    u32 tg_readRowNext;          // Rewind / ReadRow position
    // writer
    TgaWriter tg_writer;
    // tg_supplied is the layout in which the caller fills rows, tg_wFileBpp the bytes a pixel
    // takes in the file, and tg_wStride has room for the larger of the two.
    u32 tg_supplied, tg_wFileBpp, tg_wStride;
    u8 *tg_wBuffer;
    u32 tg_wRowsPerBuffer, tg_wRows;
    int tg_dither;
    DitherTables *tg_tables;
    i16 *tg_errorRow;
};

static int TgaReopen(VirtualImage *vi);
static int HookReadRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y);
static int HookWriteRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y);
static void HookClose(VirtualImage *vi);
// Given to the record by TgaOpenRead and taken away by OpenFail, so the hooks are reachable for a
// record whose open succeeded.
static const VIFormatRowOps TgaRowOps = { TgaReopen, HookReadRow, HookWriteRow, HookClose };

// During a save the record's own state is the writer's, because TgaOpenWrite puts it in
// vi_formatState. Functions that need a reader must therefore also test fs_writing, or use
// ReaderOf.
static TgaState *StateOf(VirtualImage *vi)
{
    FmtStateHeader *h = FmtStateOfFormat(vi, FMT_TYPE_TGA);
    return h ? (TgaState *)h : nullptr;
}

// The reader serving the image's rows (also while the record is saved).
static TgaState *ReaderOf(VirtualImage *vi)
{
    FmtStateHeader *h = FmtReaderOf(vi);
    return h && h->fs_format == FMT_TYPE_TGA ? (TgaState *)h : nullptr;
}

// Lets callers pass on a state that may be null without taking the address of a member through a
// null pointer.
static FmtStateHeader *HeaderOf(TgaState *s)
{
    return s ? &s->tg_h : nullptr;
}

// {==== reading

static void FreeReadBuffers(TgaState *s)
{
    TgaReaderClose(&s->tg_seq);
    TgaReaderClose(&s->tg_rand);
    // Needed along with the closes above: with the flag still set, ReadStoredRow would skip
    // TgaReaderStart and TgaReaderNextRow would refuse to decode without a buffer.
    s->tg_randStarted = 0;
    MemFree(s->tg_buffer);
    MemFree(s->tg_scratch);
    MemFree(s->tg_hookRow);
    s->tg_buffer = s->tg_scratch = s->tg_hookRow = nullptr;
    s->tg_rowsPerBuffer = s->tg_rowsInBuffer = s->tg_nextInBuffer = 0;
}

// Turns one stored row (at the start of row, tg_stride bytes of room)
// into the delivered layout in place.
static void ConvertStoredRow(TgaState *s, u8 *row)
{
    i32 w = (i32)s->tg_seq.tr_width;
    // Indices first become 4-byte pixels through tg_map4 and are then brought to the delivered
    // depth. Even a row delivered at 2 bytes a pixel thus needs 4 for a while, which tg_stride
    // allows for.
    if (s->tg_seq.tr_mapped) {
        ExpandIndexedRow(row, s->tg_map4, w, 4);
        ConvertRowDepth(row, w, ROW_LAYOUT_32BIT, (int)s->tg_delivered);
    } else {
        ConvertRowDepth(row, w, (int)s->tg_fileLayout, (int)s->tg_delivered);
    }
}

// Allocates the row on first use and keeps it in the slot. There are two slots because
// HookWriteRow still holds its pixels in tg_hookRow while WriteSegmentOf fills tg_scratch.
static u8 *ScratchRow(TgaState *s, u8 **slot)
{
    if (!*slot)
        *slot = (u8 *)MemAlloc(s->tg_stride);
    return *slot;
}

// Reads stored row `stored` as stored into out: by offset for
// uncompressed files, through the random reader's cursor for RLE data.
static int ReadStoredRow(TgaState *s, u32 stored, u8 *out)
{
    TgaReader *r = &s->tg_rand;
    if (!r->tr_rle) {
        u64 at = r->tr_dataOffset + (u64)stored * r->tr_rowBytes;
        i64 n = ImgIoReadAt(r->tr_io, at, out, r->tr_rowBytes);
        if (n < 0)
            return CODEC_ERR_IO;
        return (u64)n == r->tr_rowBytes ? CODEC_OK : CODEC_ERR_TRUNCATED;
    }
    int st;
    // Run-length data can only be decoded forwards. After row 10, a request for row 15 skips rows
    // 11 to 14, but a request for row 10 again restarts at the first packet and skips rows 0 to 9.
    // Reading such a file from the last row to the first is therefore very slow.
    if (!s->tg_randStarted || stored < r->tr_nextRow) {
        if ((st = TgaReaderStart(r)) != CODEC_OK)
            return st;
        s->tg_randStarted = 1;
    }
    while (r->tr_nextRow < stored)
        if ((st = TgaReaderNextRow(r, nullptr)) != CODEC_OK)
            return st;
    return TgaReaderNextRow(r, out);
}

static int RowError(VirtualImage *vi, int st)
{
    return CodecReportRows(CODEC_FORMAT_TGA, st, vi->vi_path);
}

// Undoes a partly finished open, frees the state and detaches it from the record, so the caller
// must not touch s afterwards. The code passed in is returned unchanged, which lets the failing
// line end with a single return.
static int OpenFail(VirtualImage *vi, TgaState *s, int code)
{
    FreeReadBuffers(s);
    if (s->tg_h.fs_file != PV_INVALID_FILE)
        FileClose(s->tg_h.fs_file);
    MemFree(s);
    vi->vi_formatState = nullptr;
    vi->vi_rowOps = nullptr;
    vi->vi_file = PV_INVALID_FILE;
    return code;
}

int TgaOpenRead(const char *path, VirtualImage *vi, u32 wanted, u32 openFlags)
{
    if (!FmtTakeState(vi, FMT_TYPE_TGA))
        return PV_ERR_BADTYPE;
    TgaState *s = StateOf(vi);
    if (s) {
        // The old buffers must go before TgaReaderOpen, which clears the reader and would lose the
        // pointer to its RLE buffer.
        FreeReadBuffers(s);
        FmtCloseFile(vi);
    } else {
        s = (TgaState *)FmtNewState(sizeof(TgaState), FMT_TYPE_TGA);
        if (!s)
            return PV_ERR_NOMEM;
    }
    s->tg_readRowNext = 0;
    int e = FmtOpenReaderFile(vi, &s->tg_h, path, openFlags);
    if (e)
        return OpenFail(vi, s, e);

    int st = TgaReaderOpen(&s->tg_seq, &s->tg_h.fs_io, TgaMapCountsByName(path));
    if (st != CODEC_OK) {
        // The file is closed before the failure is reported, and the handle is then marked invalid
        // so that OpenFail doesn't close it a second time.
        FileClose(s->tg_h.fs_file);
        s->tg_h.fs_file = PV_INVALID_FILE;
        return OpenFail(vi, s, CodecReport(CODEC_FORMAT_TGA, st, path, 0));
    }
    TgaReader &r = s->tg_seq;
    const TgaHeader &h = r.tr_header;
    vi->vi_width = r.tr_width;
    vi->vi_height = r.tr_height;
    vi->vi_offsetX = h.th_xOrigin;
    vi->vi_offsetY = h.th_yOrigin;
    vi->vi_xResolution = (u32)DefaultResolution[0];
    vi->vi_yResolution = (u32)DefaultResolution[1];
    // Clamped to 50..200 and stored over 100, so the ratio stays between 0.5 and 2: a setting of
    // 250 becomes 200/100.
    i32 aspect = TgaAspect < 50 ? 50 : TgaAspect > 200 ? 200 : TgaAspect;
    vi->vi_pixelAspect.num = (u16)aspect;
    vi->vi_pixelAspect.den = 100;
    vi->vi_bitsPerPixel = r.tr_pixelBits;
    vi->vi_typeFlags |= r.tr_typeFlags;
    s->tg_h.fs_fileFlags = r.tr_typeFlags;
    vi->vi_formatType = FMT_TYPE_TGA;

    // 1-bit files need a layout of their own, since tr_pixelBytes is 1 for them just as it is for
    // 8-bit files.
    s->tg_fileLayout = r.tr_pixelBits < 8 ? (u32)ROW_LAYOUT_BITS : r.tr_pixelBytes;
    u32 natural = r.tr_pixelBytes;
    if (r.tr_mapped) {
        // With wanted at 0 a mapped image is delivered at the depth of its map entries, except
        // that 3-byte entries become 4-byte pixels.
        natural = r.tr_mapEntryBytes == 3 ? 4 : r.tr_mapEntryBytes;
        // The map as 4-byte pixels: entries as stored widened in place.
        u8 entries[TGA_MAP_ENTRIES * 4];
        std::memcpy(entries, r.tr_map, sizeof entries);
        ConvertRowDepth(entries, TGA_MAP_ENTRIES, (int)r.tr_mapEntryBytes, ROW_LAYOUT_32BIT);
        std::memcpy(s->tg_map4, entries, sizeof entries);
    }
    s->tg_delivered = wanted ? wanted : natural;
    // The pair is tested from the layout the conversion really starts with: for mapped files that
    // is the expanded 4-byte pixel, not the 1-byte index.
    int source = r.tr_mapped ? ROW_LAYOUT_32BIT : (int)s->tg_fileLayout;
    if (s->tg_delivered > 5 || !FmtPairConverts(source, (int)s->tg_delivered))
        return OpenFail(vi, s, PV_ERR_BADTYPE);
    vi->vi_bytesPerPixel = s->tg_delivered;
    s->tg_fileRowBytes = r.tr_rowBytes;
    // Every stage of a row's conversion takes at most 5 bytes a pixel.
    s->tg_stride = r.tr_width * 5 + 8;
    // Both readers are closed by FreeReadBuffers. A copy made after TgaReaderStart would hold the
    // same RLE buffer pointer, and it would be freed twice.
    s->tg_rand = s->tg_seq;      // no buffers are held yet: nothing is shared

    if (openFlags & FMT_OPEN_BUFFERS) {
        // Run-length rows are decoded one at a time, so one row of room is enough. Uncompressed
        // rows are read in runs, and when memory is short the size is halved as long as one row
        // still fits, so tg_rowsPerBuffer is at least 1.
        size_t size = r.tr_rle ? s->tg_stride : ((u32)FMT_IO_BUFFER > s->tg_stride ? (u32)FMT_IO_BUFFER : s->tg_stride);
        while (!s->tg_buffer && size >= s->tg_stride) {
            s->tg_buffer = (u8 *)MemAlloc(size);
            if (!s->tg_buffer)
                size /= 2;
        }
        if (!s->tg_buffer)
            return OpenFail(vi, s, PV_ERR_NOMEM);
        s->tg_rowsPerBuffer = (u32)(size / s->tg_stride);
    }
    vi->vi_rowOps = &TgaRowOps;
    return PV_OK;
}

// The state outlives TgaCloseRead with its checked header and offsets, and both readers point to
// the fs_io inside it, so the layout isn't worked out again here.
static int TgaReopen(VirtualImage *vi)
{
    return FmtReopenFile(vi);
}

// Frees the row memory but not the TgaState, so that the record can be reopened. ReaderOf is used
// so that the reader is found even while a save has put its own state on the record.
static int TgaCloseRead(VirtualImage *vi)
{
    TgaState *s = ReaderOf(vi);
    if (s && !s->tg_h.fs_writing)
        FreeReadBuffers(s);
    FmtCloseFile(vi);
    return PV_OK;
}

// Covers an open without FMT_OPEN_BUFFERS and a reopen after TgaCloseRead, which freed the buffer.
static int EnsureBuffer(TgaState *s)
{
    if (s->tg_buffer)
        return PV_OK;
    size_t size = s->tg_seq.tr_rle ? s->tg_stride : ((u32)FMT_IO_BUFFER > s->tg_stride ? (u32)FMT_IO_BUFFER : s->tg_stride);
    s->tg_buffer = (u8 *)MemAlloc(size);
    if (!s->tg_buffer)
        return PV_ERR_NOMEM;
    s->tg_rowsPerBuffer = (u32)(size / s->tg_stride);
    return PV_OK;
}

// Reads the next run of stored rows into the buffer and converts them.
static int Refill(VirtualImage *vi, TgaState *s)
{
    TgaReader &r = s->tg_seq;
    // Serves uncompressed files, for which rows have fixed offsets. tg_nextStored never exceeds
    // the height, so the difference can't wrap, and zero left is the normal end of the image.
    u32 left = r.tr_height - s->tg_nextStored;
    if (!left)
        return PV_ERR_EOF;
    u32 n = s->tg_rowsPerBuffer < left ? s->tg_rowsPerBuffer : left;
    size_t bytes = (size_t)n * r.tr_rowBytes;
    i64 got = ImgIoReadAt(r.tr_io, r.tr_dataOffset + (u64)s->tg_nextStored * r.tr_rowBytes, s->tg_buffer, bytes);
    if (got < 0)
        return PV_ERR_SYSTEM;
    if ((size_t)got != bytes)
        return RowError(vi, CODEC_ERR_TRUNCATED);
    // Rows move to their places from the last, so none is overwritten
    // before it has moved.
    for (u32 i = n; i-- > 0;) {
        u8 *dst = s->tg_buffer + (size_t)i * s->tg_stride;
        std::memmove(dst, s->tg_buffer + (size_t)i * r.tr_rowBytes, r.tr_rowBytes);
        ConvertStoredRow(s, dst);
    }
    // Advanced after the read has succeeded, so a failed refill leaves the position at the first
    // row it could not deliver.
    s->tg_nextStored += n;
    s->tg_rowsInBuffer = n;
    s->tg_nextInBuffer = 0;
    return PV_OK;
}

static int TgaStartRead(VirtualImage *vi)
{
    TgaState *s = StateOf(vi);
    if (!s || s->tg_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    int e = EnsureBuffer(s);
    if (e)
        return e;
    int st = TgaReaderStart(&s->tg_seq);
    if (st != CODEC_OK)
        return RowError(vi, st);
    s->tg_nextStored = 0;
    s->tg_rowsInBuffer = s->tg_nextInBuffer = 0;
    // The first run of an uncompressed file is read here already, so a read error or a truncated
    // file shows up at the start and not at the first row. Run-length files decode nothing until
    // TgaReadNextRow.
    return s->tg_seq.tr_rle ? PV_OK : Refill(vi, s);
}

// Hands out a pointer into tg_buffer, not a copy. For run-length files the next decoded row
// overwrites it, for uncompressed files the next Refill does, so the caller must be done with a
// row before asking for another. A null row skips one.
static int TgaReadNextRow(VirtualImage *vi, u8 **row)
{
    TgaState *s = StateOf(vi);
    if (!s || !s->tg_buffer)
        return PV_ERR_NOFILEINFO;
    TgaReader &r = s->tg_seq;
    if (r.tr_rle) {
        if (r.tr_nextRow >= r.tr_height)
            return PV_ERR_EOF;
        int st = TgaReaderNextRow(&r, row ? s->tg_buffer : nullptr);
        if (st != CODEC_OK)
            return RowError(vi, st);
        if (row) {
            ConvertStoredRow(s, s->tg_buffer);
            *row = s->tg_buffer;
        }
        return PV_OK;
    }
    if (s->tg_nextInBuffer >= s->tg_rowsInBuffer) {
        // With the buffer used up, a skip just raises the number of the row at which the next
        // Refill starts. While buffered rows remain, it steps over one of them instead.
        if (!row && s->tg_nextStored < r.tr_height) {
            s->tg_nextStored++;      // skipped without reading
            return PV_OK;
        }
        int e = Refill(vi, s);
        if (e)
            return e;
    }
    u32 i = s->tg_nextInBuffer++;
    if (row)
        *row = s->tg_buffer + (size_t)i * s->tg_stride;
    return PV_OK;
}


// The stored row of image row y, by the order the file gave at its open
// (a save of the record may change the record's flags meanwhile).

// Stored row `stored`, delivered, in the scratch row.
static int DeliverRow(VirtualImage *vi, FmtStateHeader *h, u32 stored, u8 **out)
{
    // The whole row is read and converted even if the caller wants a few pixels. The result lies
    // in tg_scratch and lasts until the next DeliverRow or WriteSegmentOf on this state.
    TgaState *s = (TgaState *)h;
    u8 *row = ScratchRow(s, &s->tg_scratch);
    if (!row)
        return PV_ERR_NOMEM;
    int st = ReadStoredRow(s, stored, row);
    if (st != CODEC_OK)
        return RowError(vi, st);
    ConvertStoredRow(s, row);
    *out = row;
    return PV_OK;
}

// DeliverRow is passed along as the source of the row. A missing state goes in as a null header
// with 0 bytes a pixel, and the refusal is left to FmtReadSpan.
static int TgaReadSegment(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TgaState *s = StateOf(vi);
    return FmtReadSpan(vi, HeaderOf(s), DeliverRow, s ? s->tg_delivered : 0, false, buffer, x0, x1, y);
}

static int TgaRewind(VirtualImage *vi)
{
    TgaState *s = StateOf(vi);
    if (s)
        s->tg_readRowNext = 0;
    return PV_OK;
}

static int TgaReadRow(VirtualImage *vi, u8 **row)
{
    TgaState *s = StateOf(vi);
    return FmtReadRowAt(vi, HeaderOf(s), DeliverRow, s ? &s->tg_readRowNext : nullptr, row);
}

static int WriteSegmentOf(VirtualImage *vi, TgaState *s, const u8 *row, u32 x0, u32 x1, u32 y);

static int TgaWriteSegment(VirtualImage *vi, u8 *row, u32 x0, u32 x1, u32 y)
{
    return WriteSegmentOf(vi, StateOf(vi), row, x0, x1, y);
}

// Writes a span straight into the open file, for TgaWriteSegment and HookWriteRow. It refuses
// run-length, mapped and 1-bit files, where a span can't be replaced at a fixed offset in the
// file's own pixels.
static int WriteSegmentOf(VirtualImage *vi, TgaState *s, const u8 *row, u32 x0, u32 x1, u32 y)
{
    if (!s || s->tg_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    if (!row)
        return PV_OK;            // rows are written at once: nothing is cached
    TgaReader &r = s->tg_seq;
    if (r.tr_rle || r.tr_mapped || r.tr_pixelBits < 8 || !FmtSpanOk(vi, x0, x1, y))
        return PV_ERR_BADTYPE;
    u8 *tmp = ScratchRow(s, &s->tg_scratch);
    if (!tmp)
        return PV_ERR_NOMEM;
    // x1 is the last column, not one past it: 10 to 19 is 10 pixels.
    u32 count = x1 - x0 + 1;
    // Conversion works in place, so the caller's const row is copied first. The copy fits because
    // tg_delivered is at most 5 bytes a pixel, the figure behind tg_stride.
    std::memcpy(tmp, row, (size_t)count * s->tg_delivered);
    ConvertRowDepth(tmp, (i32)count, (int)s->tg_delivered, (int)s->tg_fileLayout);
    int st = TgaReaderWriteAt(&r, FmtStoredRowOf(&s->tg_h, vi, y), x0, count, tmp);
    return st == CODEC_OK ? PV_OK : st == CODEC_ERR_IO ? SaveLastError(PV_ERR_SYSTEM) : PV_ERR_BADTYPE;
}

// }==== reading
// {==== the image memory's row hooks: image columns in the store's layout


static int HookReadRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TgaState *s = ReaderOf(vi);
    return FmtReadSpan(vi, HeaderOf(s), DeliverRow, s ? s->tg_delivered : 0, true, buffer, x0, x1, y);
}

static int HookWriteRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TgaState *s = ReaderOf(vi);
    if (!s || s->tg_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    if (!FmtSpanOk(vi, x0, x1, y))
        return PV_ERR_BADTYPE;
    u8 *tmp = ScratchRow(s, &s->tg_hookRow);
    if (!tmp)
        return PV_ERR_NOMEM;
    // The columns are passed by address because the span in the file may differ from the one in
    // the image; the values left in x0 and x1 are the ones to write. The bounds were tested above,
    // before pixels are put into tmp.
    FmtSpanForFile(vi, &s->tg_h, buffer, tmp, s->tg_delivered, &x0, &x1);
    return WriteSegmentOf(vi, s, tmp, x0, x1, y);
}

static void HookClose(VirtualImage *vi)
{
    TgaCloseRead(vi);
}

// }==== the image memory's row hooks
// {==== writing

static void FreeWriter(TgaState *s)
{
    // The result is ignored on purpose: after a failed save it is an error by nature, and
    // TgaCloseWrite has already compared the row counts. The call is here for the packet buffer.
    TgaWriterClose(&s->tg_writer);
    MemFree(s->tg_wBuffer);
    MemFree(s->tg_tables);
    MemFree(s->tg_errorRow);
    s->tg_wBuffer = nullptr;
    s->tg_tables = nullptr;
    s->tg_errorRow = nullptr;
}

// Puts the record's previous state back and frees the writer's.
static void EndWriter(VirtualImage *vi, TgaState *s)
{
    // The previous state is taken out of s before s is freed. The record then has its reader
    // again, if it had one, and s must not be used after this call.
    FreeWriter(s);
    vi->vi_formatState = s->tg_h.fs_prevState;
    MemFree(s);
}

static int WriteFail(VirtualImage *vi, TgaState *s, int code)
{
    // Finishing with false marks the file as not to be kept. This path is also taken before
    // FmtCreateBeside has run, when there is no output file yet.
    FmtFinishWrite(&s->tg_h, false);
    EndWriter(vi, s);
    return code;
}

// Depth of the file for an image's bits per pixel; 0 when TGA has none.
static u32 FileBitsFor(u32 bits)
{
    // Depths from 1 to 8 are all written as 8-bit grey, and 15 is raised to 16. Others, such as
    // 12, give 0, which TgaOpenWrite turns into PV_ERR_BADTYPE.
    if (bits >= 1 && bits <= 8) return 8;
    if (bits >= 15 && bits <= 16) return 16;
    if (bits == 24) return 24;
    if (bits == 32) return 32;
    return 0;
}

int TgaOpenWrite(const char *path, VirtualImage *vi, u32 supplied)
{
    u32 bits = FileBitsFor(vi->vi_bitsPerPixel);
    u32 fileBpp = bits / 8;
    // These tests come before anything on the record is changed. The limit of 0xFFFF is that of
    // the header's 16-bit width and height, which TgaMakeHeader would otherwise cut short.
    if (!bits || supplied < 1 || supplied > 5 || !FmtPairConverts((int)supplied, (int)fileBpp)
        || vi->vi_width == 0 || vi->vi_height == 0 || vi->vi_width > 0xFFFF || vi->vi_height > 0xFFFF)
        return PV_ERR_BADTYPE;
    TgaState *s = (TgaState *)FmtNewState(sizeof(TgaState), FMT_TYPE_TGA);
    if (!s)
        return PV_ERR_NOMEM;
    // Remembered before vi_formatState is replaced, so that the image being saved can still be
    // read through its old state and EndWriter can put it back.
    s->tg_h.fs_prevState = vi->vi_formatState;
    vi->vi_formatType = FMT_TYPE_TGA;
    vi->vi_formatState = s;
    s->tg_supplied = supplied;
    s->tg_wFileBpp = fileBpp;
    u32 w = vi->vi_width;
    // Whether the file is run-length encoded follows from the record's flags. Compressed and
    // right-to-left files are marked sequential, matching what TgaTypeFlags reports when such a
    // file is read.
    bool rle = (vi->vi_typeFlags & IMGF_COMPRESSED) != 0;
    if (rle || (vi->vi_typeFlags & IMGF_RIGHT_TO_LEFT))
        vi->vi_typeFlags |= IMGF_SEQUENTIAL;

    if ((vi->vi_typeFlags & IMGF_DITHER16) && bits == 16) {
        s->tg_tables = (DitherTables *)MemAlloc(sizeof(DitherTables));
        if (!s->tg_tables)
            return WriteFail(vi, s, PV_ERR_NOMEM);
        // 32 levels, the number that 5 bits per colour can hold in a 16-bit pixel.
        int e = CubeLevelTable(s->tg_tables, &s->tg_errorRow, (i32)w, 32);
        if (e)
            return WriteFail(vi, s, e);
        s->tg_dither = 1;
    }
    int e = FmtCreateBeside(&s->tg_h, path, FSHARE_WRITE);
    if (e)
        return WriteFail(vi, s, e);
    TgaHeader h = TgaMakeHeader(w, vi->vi_height, bits, rle, (vi->vi_typeFlags & IMGF_TOP_DOWN) != 0,
                                (vi->vi_typeFlags & IMGF_RIGHT_TO_LEFT) != 0, (u32)vi->vi_offsetX, (u32)vi->vi_offsetY);
    int st = TgaWriterOpen(&s->tg_writer, &s->tg_h.fs_io, &h);
    if (st != CODEC_OK)
        return WriteFail(vi, s, st == CODEC_ERR_IO ? PV_ERR_SYSTEM : PV_ERR_BADTYPE);

    u32 widest = supplied > fileBpp ? supplied : fileBpp;
    // Sized for the wider layout because FlushRows converts in place: for 100 pixels supplied at 2
    // bytes and stored at 3, each row gets 300 bytes.
    s->tg_wStride = w * widest;
    size_t size = (u32)FMT_IO_BUFFER > s->tg_wStride ? (u32)FMT_IO_BUFFER : s->tg_wStride;
    while (!s->tg_wBuffer && size >= s->tg_wStride) {
        s->tg_wBuffer = (u8 *)MemCalloc(1, size);
        if (!s->tg_wBuffer)
            size = (size + 1) / 2;
    }
    if (!s->tg_wBuffer)
        return WriteFail(vi, s, PV_ERR_NOMEM);
    s->tg_wRowsPerBuffer = (u32)(size / s->tg_wStride);

    // The size of uncompressed pixels is known in advance, for example 100 x 50 x 3 = 15000 bytes,
    // so a full disk can be noticed before the first row. It excludes the header, hence the move
    // past it. Run-length output has no known size until it is encoded.
    if (!rle) {
        u64 bytes = (u64)vi->vi_height * w * fileBpp;
        if (FileSeek(s->tg_h.fs_file, TGA_HEADER_SIZE, FSEEK_SET) != TGA_HEADER_SIZE)
            return WriteFail(vi, s, SaveLastError(PV_ERR_SYSTEM));
        e = EnsureDiskSpace(path, s->tg_h.fs_file, bytes);
        if (e)
            return WriteFail(vi, s, e);
    }
    return PV_OK;
}

// Gives the caller the place for the first row. The caller fills it and calls TgaWriteNextRow,
// which takes that row and returns the place for the next one.
static int TgaStartWrite(VirtualImage *vi, u8 **buffer)
{
    TgaState *s = StateOf(vi);
    if (!s || !s->tg_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    s->tg_wRows = 0;
    *buffer = s->tg_wBuffer;
    return PV_OK;
}

// Converts the buffered rows to the file's depth and writes them.
static int FlushRows(TgaState *s)
{
    u32 n = s->tg_wRows;
    if (!n)
        return PV_OK;
    u32 w = s->tg_writer.tw_width, fileRow = s->tg_writer.tw_rowBytes;
    // Rows close up from the first one on, the reverse of Refill, because here they move towards
    // the start. With 4 bytes supplied and 3 stored, row 1 of a 100-pixel image goes from 400 to
    // 300 and doesn't touch row 2 at 800.
    for (u32 i = 0; i < n; i++) {
        u8 *row = s->tg_wBuffer + (size_t)i * s->tg_wStride;
        ConvertRowDepth(row, (i32)w, (int)s->tg_supplied, (int)s->tg_wFileBpp);
        std::memmove(s->tg_wBuffer + (size_t)i * fileRow, row, fileRow);
    }
    // Cleared before the write, so rows that fail are not sent again when TgaCloseWrite flushes.
    // They are missing from tw_rows instead, which makes the file incomplete.
    s->tg_wRows = 0;
    int st = TgaWriteRows(&s->tg_writer, s->tg_wBuffer, n);
    if (st == CODEC_OK)
        return PV_OK;
    return st == CODEC_ERR_IO ? PV_ERR_SYSTEM : st == CODEC_ERR_NOMEM ? PV_ERR_NOMEM : PV_ERR_BADTYPE;
}

static int TgaWriteNextRow(VirtualImage *vi, u8 **buffer)
{
    TgaState *s = StateOf(vi);
    if (!s || !s->tg_h.fs_writing || !s->tg_wBuffer)
        return PV_ERR_NOFILEINFO;
    u8 *row = s->tg_wBuffer + (size_t)s->tg_wRows * s->tg_wStride;
    // Dithering is done on the supplied pixels before their conversion to 16 bits. The same
    // tg_errorRow goes into each call, so rows must come in order and each just once.
    if (s->tg_dither)
        DitherRowDiffuse(s->tg_tables, row, s->tg_errorRow, (i32)s->tg_writer.tw_width,
                         (int)(s->tg_supplied < 4 ? s->tg_supplied : 4));
    s->tg_wRows++;
    int e = PV_OK;
    // Flushing as soon as the buffer is full brings tg_wRows back to 0, so the address handed out
    // below stays inside the buffer.
    if (s->tg_wRows == s->tg_wRowsPerBuffer)
        e = FlushRows(s);
    *buffer = s->tg_wBuffer + (size_t)s->tg_wRows * s->tg_wStride;
    return e;
}

static int TgaCloseWrite(VirtualImage *vi)
{
    TgaState *s = StateOf(vi);
    if (!s || !s->tg_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    int e = FlushRows(s);
    // Judged after the flush, which may write the last rows, and before EndWriter frees the state.
    // A flush error takes precedence over the result of finishing the file.
    bool complete = e == PV_OK && s->tg_writer.tw_rows == s->tg_writer.tw_height;
    int f = FmtFinishWrite(&s->tg_h, complete);
    EndWriter(vi, s);
    if (e)
        return e;
    // Fewer rows than the height: the row loop failed and said why; the
    // incomplete file is gone.
    return complete ? f : PV_ERR_REPORTED;
}

// }==== writing
// {==== probe and driver

int TgaGetFileInfo(const char *path, ImageFileInfo *info)
{
    // FmtProbeFile is given TgaProbe to fill in what the header holds. The header has no
    // resolution field, so the program's defaults are used below.
    if (!FmtProbeFile(path, TgaProbe, info))
        return -1;
    info->fi_resolutionX = (u32)DefaultResolution[0];
    info->fi_resolutionY = (u32)DefaultResolution[1];
    FmtFileFacts(path, info);
    return 0;
}

// On success the caller owns the open file and must close it, and the position is just after the
// image ID: with 10 bytes of ID, at 28. Pass null for id if the text isn't wanted. On failure the
// file is closed here.
PvFile TgaOpenReadHeader(const char *path, TgaHeader *header, char *id)
{
    PvFile f = path ? FileOpen(path, FOPEN_READ, FSHARE_READ) : PV_INVALID_FILE;
    if (f == PV_INVALID_FILE)
        return f;
    ImgIo io;
    ImgIoFromFile(&io, f);
    if (TgaReadHeader(&io, header) != CODEC_OK
        || (id && TgaReadImageId(&io, header, id) != CODEC_OK)) {
        FileClose(f);
        return PV_INVALID_FILE;
    }
    if (FileSeek(f, TGA_HEADER_SIZE + (i64)header->th_idLength, FSEEK_SET) < 0) {
        FileClose(f);
        return PV_INVALID_FILE;
    }
    return f;
}

void TgaInstallDriver(void)
{
    // Static because the installer receives its address, which must not refer to a local that ends
    // with this call. The entries are matched to the fields of FmtDriver by position, so their
    // order matters.
    static const FmtDriver driver = {
        TgaOpenRead, TgaReopen, TgaCloseRead, TgaStartRead, TgaReadNextRow,
        TgaOpenWrite, TgaStartWrite, TgaWriteNextRow, TgaCloseWrite,
        TgaReadSegment, TgaWriteSegment, TgaRewind, TgaReadRow,
    };
    FmtInstallDriver(FMT_TYPE_TGA, &driver);
}

// }==== probe and driver
